#include "platform/partial_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/unit/test_bytes.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"

namespace velumbra::platform {
namespace {

std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(PathToUtf8(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PartialFileTest, TwoWritersOfOneTargetKeepTheirOwnFiles) {
  const testing::TestFolder folder;
  const std::string target = folder.File("out");
  testing::WriteFile(target, testing::TextBytes("old"));
  {
    PartialFile first(target);
    PartialFile second(target);
    EXPECT_NE(first.path(), second.path());
    first.stream().Write("first", 5);
    second.stream().Write("second", 6);
    {
      PartialFile failed(target);  // a third writer that gives up removes only its own file
    }
    EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(first.path())));
    EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(second.path())));
    EXPECT_EQ(testing::ReadFile(target), testing::TextBytes("old"));
    second.Commit();
    EXPECT_EQ(testing::ReadFile(target), testing::TextBytes("second"));
    first.Commit();
  }
  EXPECT_EQ(testing::ReadFile(target), testing::TextBytes("first"));
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"out"});
}

TEST(PartialFileTest, AWriterThatGivesUpLeavesTheTargetAndNoPartialFile) {
  const testing::TestFolder folder;
  const std::string target = folder.File("out");
  testing::WriteFile(target, testing::TextBytes("old"));
  std::string partial_path;
  {
    PartialFile partial(target);
    partial_path = partial.path();
    EXPECT_EQ(partial_path.rfind(target + ".", 0), 0u);
    partial.stream().Write("new", 3);
  }
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(partial_path)));
  EXPECT_EQ(testing::ReadFile(target), testing::TextBytes("old"));
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"out"});
}

TEST(PartialFileTest, CreateNewRefusesAnExistingName) {
  const testing::TestFolder folder;
  const std::string path = folder.File("taken");
  testing::WriteFile(path, testing::TextBytes("kept"));
  EXPECT_THROW(FileStream(path, FileAccess::kWrite, FileCreation::kCreateNew, kShareNone),
               FileError);
  EXPECT_EQ(testing::ReadFile(path), testing::TextBytes("kept"));
}

}  // namespace
}  // namespace velumbra::platform
