#pragma once

// A folder of its own for each test that writes files.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace pctdiff::testing {

// A test whose files go in a fresh, empty folder named after its suite and
// itself (not after the process, so that a death test's child, a fresh run
// of the program, writes where its parent looks), removed afterwards, even
// when the test took its permissions away.
class ScratchFolderTest : public ::testing::Test {
 public:
  std::string at(const std::string& name) const { return (folder_ / name).string(); }

  // The names in the folder.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

 protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("pctdiff_" + std::string(test->test_suite_name()) + "_" + test->name());
    emptyFolder();
  }
  void TearDown() override { removeFolder(); }

  // Leaves the folder empty, as at the start of the test.
  void emptyFolder() {
    removeFolder();
    std::filesystem::create_directories(folder_);
  }

  std::filesystem::path folder_;

 private:
  void removeFolder() {
    std::error_code ignored;
    std::filesystem::permissions(
        folder_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(folder_, ignored);
  }
};

}  // namespace pctdiff::testing
