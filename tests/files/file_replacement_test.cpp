// Writing an output in place of what its path names: new and regular files
// renamed over with their permissions, links followed to their target, a
// FIFO written through, and the paths refused before any work.

#include "files/file_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/scratch_folder.h"
#include "support/test_support.h"

namespace pctdiff::files {
namespace {

namespace fs = std::filesystem;

// A fresh, empty folder for each test, removed afterwards.
class FileReplacementTest : public pctdiff::testing::ScratchFolderTest {
 protected:
  // The names in the folder (and one level of sub-folders).
  std::set<std::string> entries() const {
    // Paths are kept relative to the folder, so an entry one level down reads "links/first". The
    // iterator does not descend through symbolic links: a link to a folder is listed under its own
    // name and its contents are not counted twice.
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      names.insert(entry.path().lexically_relative(folder_).string());
    }
    return names;
  }
};

// A failed ASSERT_TRUE returns from this helper alone: commit() is then skipped, and the calling
// test goes on to its own checks.
void replace(const std::string& path, const std::string& content) {
  ReplacementFile file(path);
  ASSERT_TRUE(file.write(content.data(), content.size()));
  file.commit();
}

// lstat describes the path itself, so a link passed here would report its own mode and not its
// target's. The mask drops the file type and keeps the permission, set-id and sticky bits.
mode_t permissions(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

mode_t newFileMode() {
  // The mask can be read only by setting it, so it is cleared and put back at once. With a mask of
  // 022 the result is 0666 & ~022 = 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

TEST_F(FileReplacementTest, ANewFileGetsTheModeOfAnyNewFileAndNothingIsLeftBeside) {
  replace(at("results.csv"), "a,b\n");
  EXPECT_EQ(pctdiff::testing::readFile(at("results.csv")), "a,b\n");
  // Had the temporary file been made with a private mode such as 0600, that mode would survive the
  // rename and show here under a usual mask.
  EXPECT_EQ(permissions(at("results.csv")), newFileMode());
  EXPECT_EQ(entries(), std::set<std::string>{"results.csv"});
}

TEST_F(FileReplacementTest, ARegularFileIsRenamedOverAndKeepsItsPermissions) {
  // The unnamed stream is destroyed at the end of the statement, so the text is on file before the
  // mode is set. It is longer than the new content, so overwriting without truncating would leave
  // a tail behind.
  std::ofstream(at("results.csv")) << "earlier results, longer than the new ones\n";
  ::chmod(at("results.csv").c_str(), 0640);
  struct stat before {};
  ::stat(at("results.csv").c_str(), &before);
  replace(at("results.csv"), "new\n");
  EXPECT_EQ(pctdiff::testing::readFile(at("results.csv")), "new\n");
  EXPECT_EQ(permissions(at("results.csv")), 0640u);
  struct stat after {};
  ::stat(at("results.csv").c_str(), &after);
  // Before the commit the old file and the temporary exist side by side, so their inode numbers
  // must differ; the same number afterwards would mean the old file itself had been written.
  EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not renamed over";
  EXPECT_EQ(entries(), std::set<std::string>{"results.csv"});
}

TEST_F(FileReplacementTest, UntilCommittedTheOldFileStaysAndTheTemporaryGoes) {
  std::ofstream(at("results.csv")) << "earlier\n";
  {
    // The inner block ends the object's life without a commit(), so its destructor alone has to
    // clear up. finish() must not touch the target either: the two entries counted below are the
    // old file and the temporary.
    ReplacementFile file(at("results.csv"));
    file.write("new\n", 4);
    file.finish();
    EXPECT_EQ(entries().size(), 2u) << "no temporary file beside the target";
  }
  EXPECT_EQ(pctdiff::testing::readFile(at("results.csv")), "earlier\n");
  EXPECT_EQ(entries(), std::set<std::string>{"results.csv"});
}

TEST_F(FileReplacementTest, LinksAreFollowedAndTheirFinalTargetReplaced) {
  fs::create_directory(at("store"));
  std::ofstream(at("store/t.csv")) << "earlier\n";
  ::chmod(at("store/t.csv").c_str(), 0600);
  fs::create_directory(at("links"));
  // A relative target is taken from the link's folder; a chain is followed
  // to its end.
  fs::create_symlink("../store/t.csv", at("links/first"));
  // The stored text "first" means links/first, which leads on to ../store/t.csv and so to
  // store/t.csv. Resolved against the working directory instead, neither step would find its file.
  fs::create_symlink("first", at("links/second"));
  replace(at("links/second"), "new\n");
  EXPECT_TRUE(fs::is_symlink(at("links/first")));
  EXPECT_TRUE(fs::is_symlink(at("links/second")));
  // read_symlink returns the stored text unresolved, which shows that the link was not rewritten
  // to point straight at the final target.
  EXPECT_EQ(fs::read_symlink(at("links/second")), "first");
  EXPECT_EQ(pctdiff::testing::readFile(at("store/t.csv")), "new\n");
  EXPECT_EQ(permissions(at("store/t.csv")), 0600u);
  EXPECT_EQ(
      entries(),
      (std::set<std::string>{"links", "links/first", "links/second", "store", "store/t.csv"}));
}

TEST_F(FileReplacementTest, ADanglingLinkGetsItsTargetMade) {
  fs::create_symlink("made.csv", at("link"));
  replace(at("link"), "new\n");
  EXPECT_TRUE(fs::is_symlink(at("link")));
  EXPECT_EQ(pctdiff::testing::readFile(at("made.csv")), "new\n");
}

TEST_F(FileReplacementTest, AFifoIsWrittenThroughAndStaysAFifo) {
  ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
  // The reader is opened first, so that opening for writing does not wait.
  const int reader = ::open(at("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(replacementProblem(at("pipe")), std::nullopt);
  {
    ReplacementFile file(at("pipe"));
    EXPECT_TRUE(file.writtenThrough());
    file.write("through\n", 8);
    file.commit();
  }
  // The buffer is zeroed and larger than the message, so the 8 bytes read are followed by a
  // terminator for the string comparison. Since 64 bytes are asked for, anything extra in the pipe
  // would raise the count above 8.
  char buffer[64] = {};
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 8);
  ::close(reader);
  EXPECT_EQ(std::string(buffer), "through\n");
  EXPECT_TRUE(fs::is_fifo(at("pipe")));
  EXPECT_EQ(entries(), std::set<std::string>{"pipe"});
}

TEST_F(FileReplacementTest, AWriteThatFailsIsReportedWithItsReason) {
  // /dev/full takes no byte: a device, written through a link to it.
  fs::create_symlink("/dev/full", at("full.csv"));
  ReplacementFile file(at("full.csv"));
  EXPECT_TRUE(file.writtenThrough());
  // A failed write returns false and does not throw. Its reason has to be remembered until
  // commit(), which raises it as a FileError.
  EXPECT_FALSE(file.write("x\n", 2));
  try {
    file.commit();
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    // The message names the path as the caller gave it, the link, and not the device it leads to.
    EXPECT_EQ(std::string(error.what()),
              "cannot write \"" + at("full.csv") + "\": " + std::strerror(ENOSPC));
  }
  EXPECT_TRUE(fs::is_symlink(at("full.csv")));
}

TEST_F(FileReplacementTest, SameFileSeesThroughLinksAndDotsWhetherOrNotTheFileExists) {
  std::ofstream(at("data.csv")) << "time\n";
  fs::create_symlink("data.csv", at("link.csv"));
  EXPECT_TRUE(sameFile(at("data.csv"), at("link.csv")));
  EXPECT_TRUE(sameFile(at("data.csv"), folder_.string() + "/./data.csv"));
  // Nothing named "sub" is made in this test, so the system could not resolve this path; the ".."
  // has to be cancelled against the missing folder by name to arrive at new.csv.
  EXPECT_TRUE(sameFile(at("new.csv"), at("sub/../new.csv")));
  EXPECT_FALSE(sameFile(at("data.csv"), at("new.csv")));
  EXPECT_FALSE(sameFile(at("new.csv"), at("other.csv")));
  // A dangling link names the file it would make; a hard link its file.
  fs::create_symlink("made.csv", at("dangling.csv"));
  EXPECT_TRUE(sameFile(at("dangling.csv"), at("made.csv")));
  fs::create_hard_link(at("data.csv"), at("hard.csv"));
  // No link can be followed from one hard link to another, so equal resolved paths are not enough
  // here: the identity of the existing file has to be compared.
  EXPECT_TRUE(sameFile(at("hard.csv"), at("link.csv")));
}

// A dangling chain of links names the file it would make as long as the
// kernel follows it; one link more, and it names no file at all.
TEST_F(FileReplacementTest, AChainOfTooManyLinksNamesNoFile) {
  // chain-0 -> chain-1 -> ... -> chain-N -> made.csv, which does not exist.
  const int links = kMaxLinkHops + 1;
  // The last link made points to made.csv, each earlier one to its successor. If kMaxLinkHops were
  // 2, three links would be made: chain-0 passes through all three, one too many, while chain-1
  // passes through two and is still followed.
  for (int k = 0; k < links; ++k) {
    const std::string next = k + 1 < links ? "chain-" + std::to_string(k + 1) : "made.csv";
    fs::create_symlink(next, at("chain-" + std::to_string(k)));
  }
  const std::string longest = at("chain-0");
  const std::string followed = at("chain-1");  // kMaxLinkHops links
  EXPECT_TRUE(sameFile(followed, at("made.csv")));
  EXPECT_EQ(replacementProblem(followed), std::nullopt);
  // Even a path compared with itself gives false, so equal text must not be taken as a shortcut
  // before the path is resolved.
  EXPECT_FALSE(sameFile(longest, longest));
  EXPECT_FALSE(sameFile(longest, at("made.csv")));
  EXPECT_EQ(firstSameFiles({longest, longest}), std::nullopt);
  EXPECT_EQ(replacementProblem(longest), "it leads through too many symbolic links");
}

TEST_F(FileReplacementTest, FirstSameFilesFindsTheFirstPairAmongManyPaths) {
  std::ofstream(at("data.csv")) << "time\n";
  fs::create_symlink("data.csv", at("link.csv"));
  fs::create_symlink("page-3.png", at("page-7.png"));
  std::vector<std::string> pages;
  for (int page = 1; page <= 9; ++page)
    pages.push_back(at("page-" + std::to_string(page) + ".png"));
  // The indices count from zero: page-3.png is at 2 and page-7.png, a link to it, at 6. Neither
  // leads to an existing file, so the match rests on the name that would be made.
  EXPECT_EQ(firstSameFiles(pages), std::make_pair(std::size_t{2}, std::size_t{6}));
  pages[7] = at("link.csv");
  pages[8] = at("data.csv");
  // The list now holds a second pair, at 7 and 8, yet the earlier one is still the answer.
  // Replacing entry 6 below breaks that pair and brings the later one forward.
  EXPECT_EQ(firstSameFiles(pages), std::make_pair(std::size_t{2}, std::size_t{6}));
  pages[6] = at("other.png");
  EXPECT_EQ(firstSameFiles(pages), std::make_pair(std::size_t{7}, std::size_t{8}));
  // This drops data.csv at index 8, which leaves link.csv without a partner.
  pages.resize(8);
  EXPECT_EQ(firstSameFiles(pages), std::nullopt);
  EXPECT_EQ(firstSameFiles({}), std::nullopt);
}

TEST_F(FileReplacementTest, ThisProcesssDescriptorsAreWrittenThroughAndNeverReplaced) {
  // As a shell's `>> log` and `> log` open a file for a program.
  const struct {
    const char* name;
    int flags;
    std::string path;  // DESCRIPTOR stands for the descriptor's number
    std::string expected;
  } cases[] = {
      {"appended by /dev/fd", O_APPEND, "/dev/fd/DESCRIPTOR", "earlier line\nresults\n"},
      {"appended by /proc/self/fd",
       O_APPEND,
       "/proc/self/fd/DESCRIPTOR",
       "earlier line\nresults\n"},
      {"appended by /proc/PID/fd",
       O_APPEND,
       "/proc/" + std::to_string(::getpid()) + "/fd/DESCRIPTOR",
       "earlier line\nresults\n"},
      {"appended through a link", O_APPEND, "LINK", "earlier line\nresults\n"},
      {"truncated by /dev/fd", O_TRUNC, "/dev/fd/DESCRIPTOR", "results\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case creates log.txt afresh, and one also link.txt; leftovers would make the symlink
    // creation or the entry counts fail.
    emptyFolder();
    std::ofstream(at("log.txt")) << "earlier line\n";
    const int descriptor = ::open(at("log.txt").c_str(), O_WRONLY | O_CLOEXEC | c.flags);
    ASSERT_GE(descriptor, 0);
    std::string path = c.path;
    // 10 is the length of the word DESCRIPTOR; with descriptor 5, "/dev/fd/DESCRIPTOR" becomes
    // "/dev/fd/5".
    if (const std::size_t mark = path.find("DESCRIPTOR"); mark != std::string::npos) {
      path.replace(mark, 10, std::to_string(descriptor));
    }
    if (path == "LINK") {
      fs::create_symlink("/dev/fd/" + std::to_string(descriptor), at("link.txt"));
      path = at("link.txt");
    }
    EXPECT_EQ(replacementProblem(path), std::nullopt);
    {
      ReplacementFile file(path);
      EXPECT_TRUE(file.writtenThrough());
      const std::string text = "results\n";
      ASSERT_TRUE(file.write(text.data(), text.size()));
      file.commit();
    }
    // Still open, and still the file the descriptor writes to.
    EXPECT_EQ(::write(descriptor, "more\n", 5), 5);
    ::close(descriptor);
    // Reading by name shows that the name still belongs to the descriptor's file. In the truncated
    // case the writes must also share one file position: with a separate one, "more\n" would start
    // at byte 0 and leave "more\nts\n".
    EXPECT_EQ(pctdiff::testing::readFile(at("log.txt")), c.expected + "more\n");
    EXPECT_EQ(entries().count("log.txt"), 1u);
    EXPECT_EQ(entries().size(), path == at("link.txt") ? 2u : 1u);
  }

  // A descriptor that is not open, or not for writing, is refused.
  const int reading = ::open(at("log.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reading, 0);
  // Duplicating and closing at once yields a number known to be free. Opening another file before
  // the checks below could take that number and spoil the case.
  const int closed = ::dup(reading);
  ::close(closed);
  const struct {
    std::string path;
    std::string reason;
  } refusals[] = {
      {"/dev/fd/" + std::to_string(closed),
       "it names descriptor " + std::to_string(closed) + ", which is not open"},
      {"/proc/self/fd/" + std::to_string(reading),
       "it names descriptor " + std::to_string(reading) + ", which is not open for writing"},
      // The most digits a descriptor's number can have.
      {"/dev/fd/123456789", "it names descriptor 123456789, which is not open"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(replacementProblem(c.path), c.reason);
    EXPECT_THROW(ReplacementFile{c.path}, FileError);
  }
  ::close(reading);
  // The file is the one left by the last case above, the truncated one, and the refusals have not
  // changed it.
  EXPECT_EQ(pctdiff::testing::readFile(at("log.txt")), "results\nmore\n");
}

// A program started with standard input closed gets descriptor 0 for the
// first file it opens: a file written under that number is written all
// the same, by either way.
TEST_F(FileReplacementTest, DescriptorZeroIsAFileLikeAnyOther) {
  std::ofstream(at("log.txt")) << "earlier line\n";
  const int log = ::open(at("log.txt").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(log, 0);
  // The copy of standard input is placed at 3 or above, which keeps it clear of the standard
  // descriptors. It is taken before 0 is closed, as nothing could be restored otherwise.
  const int savedInput = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  ASSERT_GE(savedInput, 0);
  for (const bool throughDescriptor : {true, false}) {
    SCOPED_TRACE(throughDescriptor ? "through a descriptor" : "renamed into place");
    ::close(0);
    const std::string path = throughDescriptor ? "/dev/fd/" + std::to_string(log) : at("new.txt");
    // The result is only noted here and checked after descriptor 0 is restored: an ASSERT inside
    // the block would leave the test with standard input still closed.
    bool written = false;
    try {
      ReplacementFile file(path);
      const std::string text = "results\n";
      written = file.write(text.data(), text.size());
      file.commit();
    } catch (const FileError& error) {
      ADD_FAILURE() << error.what();
    }
    ASSERT_EQ(::dup2(savedInput, 0), 0);
    EXPECT_TRUE(written);
  }
  ::close(savedInput);
  ::close(log);
  EXPECT_EQ(pctdiff::testing::readFile(at("log.txt")), "earlier line\nresults\n");
  EXPECT_EQ(pctdiff::testing::readFile(at("new.txt")), "results\n");
}

TEST_F(FileReplacementTest, PathsThatCannotTakeAnOutputAreRefusedWithTheirReason) {
  std::ofstream(at("plain.txt")) << "not a folder\n";
  fs::create_directory(at("folder"));
  fs::create_symlink("loop", at("loop"));
  fs::create_symlink("folder", at("to-folder"));
  const std::string socketPath = at("socket");
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  // The length is tested first, so a path too long for the address is not bound under its cut-off
  // name. Without a socket, the last case below repeats the folder case.
  const bool bound =
      socketPath.size() < sizeof address.sun_path &&
      ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {at("folder"), "it is a folder"},
      {at("to-folder"), "it is a folder"},
      {at("missing/results.csv"), "the folder \"" + at("missing") + "\" does not exist"},
      {at("plain.txt/results.csv"), "\"" + at("plain.txt") + "\" is not a folder"},
      {at("loop"), "it leads through too many symbolic links"},
      {"", "the path is empty"},
      // No file can be made in /proc, not even by the super-user.
      {"/proc/version", "it cannot be replaced: cannot create a file in the folder \"/proc\": "},
      {bound ? socketPath : at("folder"), bound ? "it is a socket" : "it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<std::string> problem = replacementProblem(c.path);
    ASSERT_TRUE(problem);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The /proc reason needs it, since further text follows its final colon.
    EXPECT_EQ(problem->rfind(c.reason, 0), 0u) << *problem;
    try {
      const ReplacementFile file(c.path);
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      // The constructor must refuse for exactly the reason that replacementProblem() gave, so both
      // have to reach the same verdict.
      EXPECT_EQ(std::string(error.what()), "cannot write \"" + c.path + "\": " + *problem);
    }
  }
  ::close(socket);
  // Nothing was made or removed, the probes included.
  EXPECT_EQ(entries().count("plain.txt"), 1u);
  // The four are plain.txt, folder, loop and to-folder; a bound socket is the fifth, as closing it
  // does not remove its name.
  EXPECT_EQ(entries().size(), bound ? 5u : 4u);
  EXPECT_EQ(replacementProblem(at("new.csv")), std::nullopt);
  EXPECT_EQ(replacementProblem(at("plain.txt")), std::nullopt);
  // The count is repeated because the two accepted paths could leave something behind too, such as
  // a trial file or new.csv itself.
  EXPECT_EQ(entries().size(), bound ? 5u : 4u);
}

}  // namespace
}  // namespace pctdiff::files
