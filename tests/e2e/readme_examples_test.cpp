// Every worked example of README.md, run against the built program and
// compared with the output the README prints, byte for byte. The README is
// read when the test runs, so that an edited example is checked as it now
// stands.
//
// What counts as an example:
// - in a block indented by four blanks, a line that starts with
//   `build/pctdiff ` (continued over lines ending in `\`) and has no `[`
//   and no ` | ` (the synopses have); the lines after it, up to the next command or the
//   end of the block, are what it prints: standard output, then the lines
//   marked `(stderr) ` as standard error. A command without printed lines
//   (the plots) must exit 0. The command runs in a scratch folder holding
//   copies of the repository files it names, so that what it writes lands
//   there;
// - the dialogue session of "### Worked example" (in "## The console
//   dialogue and its engine"): the first block of the subsection is the
//   answers (and must be the answers file the subsection names), the
//   second what the program prints on the data file the subsection names.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_pctdiff.h"
#include "support/test_support.h"

namespace pctdiff {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = fs::path(PCTDIFF_README).parent_path();

struct Block {
  int firstLine = 0;  // 1-based line of the README
  std::vector<std::string> lines;
};

// README text split into lines, without their line ends.
std::vector<std::string> readmeLines() {
  std::istringstream text(testing::readFile(PCTDIFF_README));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(text, line)) lines.push_back(line);
  return lines;
}

bool indented(const std::string& line) {
  return line.rfind("    ", 0) == 0;
}
bool blank(const std::string& line) {
  return line.find_first_not_of(' ') == std::string::npos;
}

// The blocks indented by four blanks from line FROM to line TO (0-based,
// TO excluded), with the indentation removed. Blank lines inside a block
// belong to it; blank lines at its end do not.
std::vector<Block> indentedBlocks(const std::vector<std::string>& lines,
                                  std::size_t from,
                                  std::size_t to) {
  std::vector<Block> blocks;
  bool fenced = false;
  bool inBlock = false;  // the last line that is not blank was indented
  for (std::size_t i = from; i < to; ++i) {
    const std::string& line = lines[i];
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    if (blank(line)) continue;
    if (fenced || !indented(line)) {
      inBlock = false;
      continue;
    }
    if (!inBlock) blocks.push_back(Block{static_cast<int>(i) + 1, {}});
    inBlock = true;
    // Blank lines between this line and the block's last one belong to it.
    Block& block = blocks.back();
    const std::size_t next = static_cast<std::size_t>(block.firstLine - 1) + block.lines.size();
    for (std::size_t j = next; j < i; ++j)
      block.lines.push_back(lines[j].size() > 4 ? lines[j].substr(4) : "");
    block.lines.push_back(line.substr(4));
  }
  return blocks;
}

struct CommandExample {
  int line = 0;
  std::string command;  // without the leading "build/pctdiff"
  std::string expectedOut;
  std::string expectedErr;
  bool printsSomething = false;
};

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<CommandExample> commandExamples(const std::vector<Block>& blocks) {
  const std::string program = "build/pctdiff ";
  std::vector<CommandExample> examples;
  for (const Block& block : blocks) {
    std::size_t i = 0;
    while (i < block.lines.size()) {
      const std::string& line = block.lines[i];
      // A synopsis shows options in brackets and alternatives between bars.
      if (line.rfind(program, 0) != 0 || line.find('[') != std::string::npos ||
          line.find(" | ") != std::string::npos) {
        ++i;
        continue;
      }
      CommandExample example;
      example.line = block.firstLine + static_cast<int>(i);
      std::string command = line.substr(program.size());
      while (!command.empty() && command.back() == '\\' && i + 1 < block.lines.size()) {
        command.pop_back();
        command += " " + block.lines[++i];
      }
      example.command = command;
      ++i;
      std::vector<std::string> out;
      std::vector<std::string> err;
      while (i < block.lines.size() && block.lines[i].rfind(program, 0) != 0) {
        const std::string& printed = block.lines[i++];
        if (printed.rfind("(stderr) ", 0) == 0) {
          err.push_back(printed.substr(9));
        } else {
          out.push_back(printed);
        }
      }
      // The blank line between a command and its output, and those before
      // the next command, are the README's layout.
      while (!out.empty() && out.front().empty()) out.erase(out.begin());
      while (!out.empty() && out.back().empty()) out.pop_back();
      example.printsSomething = !out.empty() || !err.empty();
      example.expectedOut = joined(out);
      example.expectedErr = joined(err);
      examples.push_back(example);
    }
  }
  return examples;
}

struct ShellRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string quoted(const std::string& text) {
  std::string result = "'";
  for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// Runs SHELL_COMMAND with sh in FOLDER, with INPUT on standard input.
ShellRun runIn(const fs::path& folder, const std::string& shellCommand, const std::string& input) {
  const fs::path inputPath = folder / ".readme-input";
  const fs::path errPath = folder / ".readme-stderr";
  std::ofstream(inputPath, std::ios::binary) << input;
  const std::string command = "cd " + quoted(folder.string()) + " && " + shellCommand + " <" +
                              quoted(inputPath.string()) + " 2>" + quoted(errPath.string());
  ShellRun run;
  run.status = e2e::runShellCommand(command, run.out);
  run.err = testing::readFile(errPath.string());
  return run;
}

// A fresh scratch folder with copies of the repository files that the
// command's words name, at the same relative paths: copies, not links, so
// that a command writing one of them (a plot the README shows) leaves the
// repository's file alone.
fs::path scratchFolderFor(const std::string& command, int line) {
  const fs::path folder =
      fs::path(::testing::TempDir()) /
      ("pctdiff_readme_" + std::to_string(::getpid()) + "_" + std::to_string(line));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::istringstream words(command);
  std::string word;
  while (words >> word) {
    if (word.empty() || word[0] == '-' || word[0] == '/') continue;
    const fs::path source = kSourceDir / word;
    std::error_code error;
    if (!fs::is_regular_file(source, error)) continue;
    fs::create_directories((folder / word).parent_path());
    fs::copy_file(source, folder / word, error);
  }
  return folder;
}

TEST(ReadmeExamples, EveryAnalyseCommandPrintsWhatTheReadmeShows) {
  const std::vector<std::string> lines = readmeLines();
  const std::vector<CommandExample> examples =
      commandExamples(indentedBlocks(lines, 0, lines.size()));
  int withOutput = 0;
  for (const CommandExample& example : examples) {
    SCOPED_TRACE("README.md:" + std::to_string(example.line) + ": build/pctdiff " +
                 example.command);
    const fs::path folder = scratchFolderFor(example.command, example.line);
    const ShellRun run = runIn(folder, quoted(PCTDIFF_BINARY) + " " + example.command, "");
    EXPECT_EQ(run.status, 0) << run.err;
    if (example.printsSomething) {
      ++withOutput;
      EXPECT_EQ(run.out, example.expectedOut);
      EXPECT_EQ(run.err, example.expectedErr);
    }
    fs::remove_all(folder);
  }
  // The README's examples are found: a change of its layout that hid them
  // would otherwise pass unnoticed.
  EXPECT_GE(examples.size(), 8u);
  EXPECT_GE(withOutput, 6);
}

TEST(ReadmeExamples, TheDialogueSessionPrintsWhatTheReadmeShows) {
  const std::vector<std::string> lines = readmeLines();
  std::size_t begin = 0;
  while (begin < lines.size() && lines[begin] != "### Worked example") ++begin;
  ASSERT_LT(begin, lines.size()) << "README.md has no section \"### Worked example\"";
  std::size_t end = begin + 1;
  while (end < lines.size() && lines[end].rfind("## ", 0) != 0 &&
         lines[end].rfind("### ", 0) != 0) {
    ++end;
  }
  // The data and answers files the section's text names.
  std::string dataFile;
  std::string answersFile;
  for (std::size_t i = begin; i < end; ++i) {
    if (indented(lines[i])) continue;
    for (std::size_t at = lines[i].find("`examples/"); at != std::string::npos;
         at = lines[i].find("`examples/", at + 1)) {
      const std::size_t close = lines[i].find('`', at + 1);
      const std::string name = lines[i].substr(at + 1, close - at - 1);
      if (name.ends_with(".txt") && dataFile.empty()) dataFile = name;
      if (name.ends_with(".answers") && answersFile.empty()) answersFile = name;
    }
  }
  ASSERT_FALSE(dataFile.empty());
  ASSERT_FALSE(answersFile.empty());
  const std::vector<Block> blocks = indentedBlocks(lines, begin, end);
  ASSERT_GE(blocks.size(), 2u);
  const std::string answers = joined(blocks[0].lines);
  EXPECT_EQ(answers, testing::readFile((kSourceDir / answersFile).string()))
      << "README.md:" << blocks[0].firstLine << " shows other answers than " << answersFile;
  const std::string command = quoted(PCTDIFF_BINARY) + " " + dataFile;
  const fs::path folder = scratchFolderFor(dataFile, blocks[1].firstLine);
  const ShellRun run = runIn(folder, command, answers);
  fs::remove_all(folder);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, joined(blocks[1].lines)) << "README.md:" << blocks[1].firstLine;
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace pctdiff
