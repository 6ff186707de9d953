/*
 * Turns a path or an open stream into a source of bytes that callers drain block by block until a
 * read returns 0. openSource picks the reader: standard input and paths ending in .gz go through
 * zlib, other paths straight to read(2), while streamSource wraps a stream the caller already has.
 * Failures to open or read are thrown as InputProblem with the input's name in the message. The
 * sources over a descriptor own it and close it when destroyed.
 */
#include "batch/byte_source.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "batch/batch_error.h"

namespace pctdiff::batch {

namespace {

// zlib's buffer for a compressed file: large reads decompress faster.
constexpr unsigned kCompressedBuffer = 1u << 18;
constexpr const char* kGzipSuffix = ".gz";

class StreamSource : public ByteSource {
 public:
  // Keeps a reference, so the stream must outlive the source.
  StreamSource(std::istream& in, std::string name) : in_(in), name_(std::move(name)) {}
  std::size_t read(char* into, std::size_t size) override {
    // A read that meets the end sets eofbit and failbit but still delivers its last bytes; the
    // call after it stops here and returns 0.
    if (!in_) return 0;
    in_.read(into, static_cast<std::streamsize>(size));
    if (in_.bad()) throw InputProblem(name_ + ": the file cannot be read");
    return static_cast<std::size_t>(in_.gcount());
  }

 private:
  std::istream& in_;
  std::string name_;
};

// A plain file read with read(2): no copy through a stream's buffer.
class FileSource : public ByteSource {
 public:
  FileSource(int descriptor, std::string name) : descriptor_(descriptor), name_(std::move(name)) {}
  ~FileSource() override { ::close(descriptor_); }
  // A copy would close the same descriptor twice.
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;
  std::size_t read(char* into, std::size_t size) override {
    for (;;) {
      const ssize_t count = ::read(descriptor_, into, size);
      if (count >= 0) return static_cast<std::size_t>(count);
      // A signal arrived before any byte was read; nothing is lost by trying again.
      if (errno == EINTR) continue;
      throw InputProblem(name_ + ": the file cannot be read");
    }
  }

 private:
  int descriptor_;
  std::string name_;
};

// A gzip file (or, for standard input, a stream that may be one) read
// through zlib.
class CompressedSource : public ByteSource {
 public:
  CompressedSource(gzFile file, std::string name) : file_(file), name_(std::move(name)) {
    // zlib accepts a buffer size only before the first read from the file.
    gzbuffer(file_, kCompressedBuffer);
  }
  ~CompressedSource() override { gzclose(file_); }
  CompressedSource(const CompressedSource&) = delete;
  CompressedSource& operator=(const CompressedSource&) = delete;
  std::size_t read(char* into, std::size_t size) override {
    // gzread returns its count as an int, so a larger request is cut to INT_MAX; the caller gets
    // fewer bytes and asks again.
    const auto largest = static_cast<std::size_t>(std::numeric_limits<int>::max());
    const int count = gzread(file_, into, static_cast<unsigned>(std::min(size, largest)));
    // The count alone does not reveal a truncated file, since gzread can return the bytes it did
    // decompress; the error state is therefore asked for after each read.
    int error = Z_OK;
    gzerror(file_, &error);
    // zlib tells a stream that stops before its end as Z_BUF_ERROR.
    if (error == Z_BUF_ERROR) {
      throw InputProblem(name_ +
                         ": the compressed file is truncated: it ends before its last "
                         "block (was it copied or downloaded in full?)");
    }
    if (count < 0 || (error != Z_OK && error != Z_BUF_ERROR)) {
      if (error == Z_ERRNO) throw InputProblem(name_ + ": the file cannot be read");
      throw InputProblem(name_ + ": the compressed file is corrupt (" +
                         (error == Z_DATA_ERROR ? std::string("its data do not decompress")
                          : error == Z_MEM_ERROR
                              ? std::string("out of memory")
                              : std::string("zlib error ") + std::to_string(error)) +
                         ")");
    }
    return static_cast<std::size_t>(count);
  }

 private:
  gzFile file_;
  std::string name_;
};

bool endsWith(const std::string& text, const std::string& suffix) {
  // The size test comes first because the subtraction would wrap around for a text shorter than
  // the suffix.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::unique_ptr<ByteSource> streamSource(std::istream& in, const std::string& name) {
  return std::make_unique<StreamSource>(in, name);
}

std::unique_ptr<ByteSource> openSource(const std::string& path, const std::string& option) {
  const std::string prefix = option.empty() ? "" : option + ": ";
  const bool standardInput = path == kStandardInput;
  // Standard input is duplicated so that destroying the source closes the copy and leaves the
  // process's own descriptor open.
  const int descriptor = standardInput ? ::dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY);
  if (descriptor < 0) {
    throw InputProblem(prefix + "cannot open " + path + ": " + std::strerror(errno));
  }
  if (!standardInput && !endsWith(path, kGzipSuffix)) {
    return std::make_unique<FileSource>(descriptor, path);
  }
  // On success the gzFile takes over the descriptor and gzclose closes it; on failure it is still
  // ours to close.
  gzFile file = gzdopen(descriptor, "rb");
  if (file == nullptr) {
    ::close(descriptor);
    throw InputProblem(prefix + "cannot open " + path + ": out of memory");
  }
  return std::make_unique<CompressedSource>(file, path);
}

}  // namespace pctdiff::batch
