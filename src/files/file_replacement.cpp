#include "files/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "files/temporary_files.h"
#include "text/message_text.h"

namespace pctdiff::files {

namespace {

namespace fs = std::filesystem;

// A new file is made with this mode, less the umask, as any program makes
// one.
constexpr mode_t kNewFileMode = 0666;
// The permission bits of a mode, set-id and sticky bits included.
constexpr mode_t kPermissionBits = 07777;
// Attempts at a temporary name before giving up: each name is new to this
// process, so only other processes' files can be in the way.
constexpr int kTemporaryAttempts = 1000;
// A descriptor's number in a path has at most this many digits (more would
// not fit an int).
constexpr std::size_t kMaxDescriptorDigits = 9;

enum class Way { kRename, kThrough, kDescriptor, kRefused };

// How an output reaches what `path` names: renamed over `target` (the end of
// its links) in `folder`, keeping `mode` when `replacesFile`; or written
// through `path` itself, or through this process's `descriptor`; or refused
// for `reason`.
struct Plan {
  Way way = Way::kRefused;
  int descriptor = -1;
  std::string reason;
  std::string target;
  std::string folder;
  bool replacesFile = false;
  mode_t mode = 0;
};

std::string folderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path().string() : std::string(".");
}

std::string systemReason(int error) {
  return std::strerror(error);
}

// The symbolic links from `path` on: `path` itself, then each link's
// target (a relative one taken from the link's folder), up to the first
// path that is not a link (or does not exist). Sets `error` when the chain
// is longer than kMaxLinkHops or a link cannot be read.
std::vector<std::string> linkChain(const std::string& path, int& error) {
  fs::path current(path);
  std::vector<std::string> chain;
  for (int hop = 0;; ++hop) {
    chain.push_back(current.string());
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return chain;
    if (hop == kMaxLinkHops) {
      error = ELOOP;
      return chain;
    }
    std::error_code failure;
    const fs::path link = fs::read_symlink(current, failure);
    if (failure) {
      error = failure.value();
      return chain;
    }
    current =
        link.is_absolute() || !current.has_parent_path() ? link : current.parent_path() / link;
  }
}

// The first path that is not a link on the chain from `path`.
std::string endOfLinks(const std::string& path, int& error) {
  return linkChain(path, error).back();
}

// The descriptor that `path` names by its spelling: /dev/stdin,
// /dev/stdout, /dev/stderr, or N in /dev/fd/N, /proc/self/fd/N,
// /proc/thread-self/fd/N and /proc/PID/fd/N with this process's PID.
std::optional<int> spelledDescriptor(const std::string& path) {
  std::error_code error;
  const std::string spelled = fs::absolute(path, error).lexically_normal().string();
  if (error) return std::nullopt;
  if (spelled == "/dev/stdin") return 0;
  if (spelled == "/dev/stdout") return 1;
  if (spelled == "/dev/stderr") return 2;
  const std::string ownProcess = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (const std::string& folder : {std::string("/dev/fd/"),
                                    std::string("/proc/self/fd/"),
                                    std::string("/proc/thread-self/fd/"),
                                    ownProcess}) {
    if (spelled.rfind(folder, 0) != 0) continue;
    const std::string number = spelled.substr(folder.size());
    if (number.empty() || number.size() > kMaxDescriptorDigits ||
        number.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    return std::stoi(number);
  }
  return std::nullopt;
}

// The descriptor of this process that an output to `path` must be written
// through: the one a path of the link chain spells, or standard output or
// standard error when `path` is the file it is open on.
std::optional<int> processDescriptor(const std::string& path) {
  int linkError = 0;
  for (const std::string& hop : linkChain(path, linkError)) {
    if (std::optional<int> descriptor = spelledDescriptor(hop)) return descriptor;
  }
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) return std::nullopt;
  for (const int standard : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat open {};
    if (::fstat(standard, &open) == 0 && open.st_dev == named.st_dev &&
        open.st_ino == named.st_ino) {
      return standard;
    }
  }
  return std::nullopt;
}

// Why descriptor `descriptor` cannot take an output, or an empty text.
std::string descriptorProblem(int descriptor) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  const std::string named = "it names descriptor " + std::to_string(descriptor);
  if (flags < 0) return named + ", which is not open";
  if ((flags & O_ACCMODE) == O_RDONLY) return named + ", which is not open for writing";
  return {};
}

Plan refused(std::string reason) {
  Plan plan;
  plan.reason = std::move(reason);
  return plan;
}

// The reason a folder cannot hold a new file, or an empty text.
std::string folderProblem(const std::string& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    if (errno == ENOENT) return "the folder " + text::quoted(folder) + " does not exist";
    if (errno == ENOTDIR) return "a part of " + text::quoted(folder) + " is not a folder";
    return "the folder " + text::quoted(folder) + " cannot be reached: " + systemReason(errno);
  }
  if (!S_ISDIR(status.st_mode)) return text::quoted(folder) + " is not a folder";
  return {};
}

Plan planFor(const std::string& path) {
  if (path.empty()) return refused("the path is empty");
  if (const std::optional<int> descriptor = processDescriptor(path)) {
    Plan plan;
    plan.way = Way::kDescriptor;
    plan.descriptor = *descriptor;
    return plan;
  }
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  const int statError = exists ? 0 : errno;
  if (exists) {
    if (S_ISDIR(status.st_mode)) return refused("it is a folder");
    if (S_ISSOCK(status.st_mode)) return refused("it is a socket, which cannot be written");
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
      Plan plan;
      plan.way = Way::kThrough;
      return plan;
    }
    if (!S_ISREG(status.st_mode)) return refused("it is not a file that can be written");
  } else if (statError == ELOOP) {
    return refused("it leads through too many symbolic links");
  } else if (statError != ENOENT && statError != ENOTDIR) {
    return refused("it cannot be reached: " + systemReason(statError));
  }
  // A regular file, or nothing yet (a dangling link included): a new file
  // goes beside the end of the links.
  Plan plan;
  int linkError = 0;
  plan.target = endOfLinks(path, linkError);
  if (linkError == ELOOP) return refused("it leads through too many symbolic links");
  if (linkError != 0) return refused("its link cannot be read: " + systemReason(linkError));
  plan.folder = folderOf(plan.target);
  if (!exists) {
    std::string problem = folderProblem(plan.folder);
    if (!problem.empty()) return refused(std::move(problem));
  }
  plan.way = Way::kRename;
  plan.replacesFile = exists;
  plan.mode = status.st_mode & kPermissionBits;
  return plan;
}

// Creates a new file under a temporary name in `folder` and returns its
// descriptor, or -1 with errno set. The name does not grow with the final
// name, so that it stays within the length a folder allows; the process's
// counter keeps its files apart, and O_EXCL those of other processes.
//
// The name is registered before the file is made, so that a stop signal
// from then on removes it (files::TemporaryRegistration); the caller keeps
// the registration until the file is removed or renamed.
int createTemporary(const std::string& folder,
                    std::string& name,
                    TemporaryRegistration& registration) {
  static std::atomic<unsigned long> counter{0};
  for (int attempt = 0;; ++attempt) {
    name = (fs::path(folder) /
            (".pctdiff-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp"))
               .string();
    registration = TemporaryRegistration(name);
    const int descriptor =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
    if (descriptor >= 0 || errno != EEXIST || attempt == kTemporaryAttempts) return descriptor;
  }
}

std::string creationProblem(const std::string& folder, int error) {
  return "it cannot be replaced: cannot create a file in the folder " + text::quoted(folder) +
         ": " + systemReason(error);
}

}  // namespace

std::optional<std::string> replacementProblem(const std::string& path) {
  const Plan plan = planFor(path);
  switch (plan.way) {
    case Way::kRefused:
      return plan.reason;
    case Way::kThrough:
      if (::access(path.c_str(), W_OK) != 0) {
        return "it cannot be written: " + systemReason(errno);
      }
      return std::nullopt;
    case Way::kDescriptor:
      if (std::string problem = descriptorProblem(plan.descriptor); !problem.empty()) {
        return problem;
      }
      return std::nullopt;
    case Way::kRename:
      break;
  }
  std::string probe;
  TemporaryRegistration registration;
  const int descriptor = createTemporary(plan.folder, probe, registration);
  if (descriptor < 0) return creationProblem(plan.folder, errno);
  ::close(descriptor);
  ::unlink(probe.c_str());
  return std::nullopt;
}

namespace {

// What sameFile compares: the device and file number of a file that exists,
// else the path that a new file would take (a dangling link followed to its
// target) with its links and "." and ".." resolved; nothing when neither
// can be found.
std::optional<std::string> fileIdentity(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    return "file " + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
  }
  int linkError = 0;
  const std::string target = endOfLinks(path, linkError);
  if (linkError != 0) return std::nullopt;
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(target, error);
  if (error) return std::nullopt;
  return "path " + resolved.string();
}

}  // namespace

bool sameFile(const std::string& first, const std::string& second) {
  const std::optional<std::string> one = fileIdentity(first);
  return one && one == fileIdentity(second);
}

std::optional<std::pair<std::size_t, std::size_t>> firstSameFiles(
    const std::vector<std::string>& paths) {
  std::unordered_map<std::string, std::size_t> seen;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::optional<std::string> identity = fileIdentity(paths[i]);
    if (!identity) continue;
    const auto [earlier, added] = seen.emplace(std::move(*identity), i);
    if (!added) return std::make_pair(earlier->second, i);
  }
  return std::nullopt;
}

ReplacementFile::ReplacementFile(const std::string& path) : path_(path) {
  const Plan plan = planFor(path);
  switch (plan.way) {
    case Way::kRefused:
      throw FileError("cannot write " + text::quoted(path_) + ": " + plan.reason);
    case Way::kThrough:
      descriptor_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (descriptor_ < 0) fail(errno);
      return;
    case Way::kDescriptor:
      if (std::string problem = descriptorProblem(plan.descriptor); !problem.empty()) {
        throw FileError("cannot write " + text::quoted(path_) + ": " + problem);
      }
      // A copy of the descriptor shares its file position and its append
      // mode, so the output lands where the program's own writes would.
      descriptor_ = ::fcntl(plan.descriptor, F_DUPFD_CLOEXEC, 0);
      if (descriptor_ < 0) fail(errno);
      return;
    case Way::kRename:
      break;
  }
  target_ = plan.target;
  descriptor_ = createTemporary(plan.folder, temporary_, registration_);
  if (descriptor_ < 0) {
    const int error = errno;
    temporary_.clear();
    throw FileError("cannot write " + text::quoted(path_) + ": " +
                    creationProblem(plan.folder, error));
  }
  if (plan.replacesFile && ::fchmod(descriptor_, plan.mode) != 0) fail(errno);
}

ReplacementFile::~ReplacementFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
}

void ReplacementFile::fail(int error) const {
  throw FileError("cannot write " + text::quoted(path_) + ": " + systemReason(error));
}

bool ReplacementFile::write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (writeError_ == 0 && size > 0) {
    const ssize_t count = ::write(descriptor_, bytes, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      writeError_ = count < 0 ? errno : EIO;
      break;
    }
    bytes += count;
    size -= static_cast<std::size_t>(count);
  }
  return writeError_ == 0;
}

void ReplacementFile::finish() {
  if (!finished_) {
    finished_ = true;
    const bool closed = ::close(descriptor_) == 0;
    if (!closed && writeError_ == 0) writeError_ = errno;
    descriptor_ = -1;
  }
  if (writeError_ != 0) fail(writeError_);
}

void ReplacementFile::commit() {
  finish();
  if (committed_ || writtenThrough()) {
    committed_ = true;
    return;
  }
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
  registration_.release();
  committed_ = true;
}

}  // namespace pctdiff::files
