#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "files/temporary_files.h"

namespace pctdiff::files {

// How an output replaces what its path names, so that nothing is destroyed
// and a reader never sees a partial file:
//
// - A symbolic link is followed (through every link of a chain, a relative
//   target taken from the link's folder) and its final target replaced; the
//   link stays, as `sort -o` treats it.
// - A regular file, or a path where nothing exists yet, gets a new file
//   written under a temporary name in the same folder and renamed over it
//   once complete. The new file keeps the permissions of the file it
//   replaces; a file made where none was gets those of any new file
//   (0666 less the umask).
// - A FIFO or a device (character or block) is written through, in place:
//   renaming over it would replace the FIFO or the device node by a
//   regular file.
// - A descriptor of this process is written through a copy of it, sharing
//   its file position and append mode, never replaced: /dev/stdin,
//   /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N,
//   /proc/thread-self/fd/N and /proc/PID/fd/N (this process's PID), as the
//   path or a link on its way, and the file that standard output or
//   standard error is open on. So `--output /dev/stdout >> log.txt` appends
//   to the log as the program's own output would, and `> log.txt` writes it
//   as `tee /dev/stdout` does.
// - A folder, a socket, or anything else is refused.

// An output that cannot be written; the message says why and names the path
// as given.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Symbolic links are followed through at most this many links (as the
// kernel does); a longer chain, a loop, is refused.
inline constexpr int kMaxLinkHops = 40;

// Why `path` cannot take an output, checked before any work, or nothing
// when it can. The reason does not name the path; it is one of "it is a
// folder", "the folder \"F\" does not exist", "\"F\" is not a folder", "it
// is a socket, which cannot be written", "it cannot be written: REASON"
// (a FIFO or device that may not be opened for writing), "it names
// descriptor N, which is not open" (or "... not open for writing"), "it
// cannot be replaced: cannot create a file in the folder \"F\": REASON",
// "it leads through too many symbolic links", or another failure to reach
// it. For a path that is renamed
// over, a file is created in its folder and removed again, because permission bits do not tell the
// whole story (read-only file systems, the super-user); a FIFO or device is only checked, not
// opened.
std::optional<std::string> replacementProblem(const std::string& path);

// Whether two paths name the same file: the same file of the same device
// when both exist, else the same path once links (a dangling one to the
// target it would create) and "." and ".." are resolved. For refusing an output that would replace
// an input or another output.
bool sameFile(const std::string& first, const std::string& second);

// The positions (first < second) of the first two of `paths` that name the
// same file by the rule of sameFile, or nothing when no two do. Each path
// is looked at once, so that thousands of paths cost no more than thousands
// of stat() calls.
std::optional<std::pair<std::size_t, std::size_t>> firstSameFiles(
    const std::vector<std::string>& paths);

// One output being written in place of `path` by the rules above.
//
// The constructor opens it: for a path that is renamed over, it creates the
// temporary file; a FIFO or device is opened for writing (a FIFO waits for
// its reader), a descriptor of this process copied. write() appends, finish() closes and reports
// whether every byte arrived, and commit() renames the finished temporary file over the target
// (nothing to do for a FIFO, device or descriptor). Several outputs may be finished first and
// committed together, so that a failure while any is written leaves every target that is renamed
// over as it was. Until committed, the destructor removes the temporary file, and so
// does SIGINT, SIGTERM or SIGHUP (files::TemporaryRegistration); what was written
// through a FIFO, device or descriptor stays written.
//
// Throws FileError ("cannot write \"PATH\": REASON", or PATH's
// replacementProblem) from the constructor, finish() and commit().
class ReplacementFile {
 public:
  explicit ReplacementFile(const std::string& path);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Appends `size` bytes. Returns false when this or an earlier write
  // failed; the reason is reported by finish().
  bool write(const void* data, std::size_t size);
  void finish();
  void commit();

  // The path as given, and whether it is written through in place.
  const std::string& path() const { return path_; }
  bool writtenThrough() const { return temporary_.empty(); }

 private:
  [[noreturn]] void fail(int error) const;

  std::string path_;
  std::string target_;
  std::string temporary_;
  TemporaryRegistration registration_;  // of temporary_, until renamed or removed
  int descriptor_ = -1;
  int writeError_ = 0;
  bool finished_ = false;
  bool committed_ = false;
};

}  // namespace pctdiff::files
