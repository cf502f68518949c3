#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/partial_file.h"
#include "tests/unit/packer_command_runner.h"
#include "tests/unit/test_bytes.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"

namespace velumbra::platform {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(PartialFileTest, CreateNewNeverFollowsALinkNotEvenADanglingOne) {
  const testing::TestFolder folder;
  testing::WriteFile(folder.File("victim"), testing::TextBytes("victim"));
  std::filesystem::create_symlink(folder.path() / "victim", folder.path() / "to-victim");
  std::filesystem::create_symlink(folder.path() / "nothing", folder.path() / "to-nothing");
  for (const char* name : {"to-victim", "to-nothing"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(
        FileStream(folder.File(name), FileAccess::kWrite, FileCreation::kCreateNew, kShareNone),
        FileError);
  }
  EXPECT_EQ(testing::ReadFile(folder.File("victim")), testing::TextBytes("victim"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "nothing"));
}

TEST(PartialFileTest, MakeExecutableGivesRunRightsToWhoeverMayRead) {
  const testing::TestFolder folder;
  const mode_t old_mask = ::umask(027);
  {
    PartialFile partial(folder.File("app"));
    partial.stream().MakeExecutable();
    partial.Commit();
  }
  ::umask(old_mask);
  EXPECT_EQ(ModeOf(folder.File("app")), 0750u);
}

// The packer's commands that write a file through --output, each with a link planted where
// the old partial file went: the link's target keeps its bytes and mode.
TEST(PartialFileTest, PackAndExtractNeverWriteThroughAPlantedPartialName) {
  const testing::TestFolder folder;
  std::filesystem::create_directories(folder.path() / "content");
  testing::WriteFile(folder.File("content/index.html"), testing::TextBytes("<p>page</p>"));
  testing::WriteFile(folder.File("options.json"), testing::TextBytes("{}"));
  testing::WriteFile(folder.File("shell"), testing::TextBytes(std::string("\x7F"
                                                                          "ELF",
                                                                          4) +
                                                              "code"));
  const std::vector<std::string> pack = {"pack",
                                         "--shell",
                                         folder.File("shell"),
                                         "--content",
                                         folder.File("content"),
                                         "--options",
                                         folder.File("options.json"),
                                         "--output"};
  auto with_output = [&](std::vector<std::string> words, const std::string& output) {
    words.push_back(output);
    return words;
  };
  ASSERT_EQ(testing::RunWords(with_output(pack, folder.File("app"))).code, 0);

  struct Case {
    const char* name;
    std::vector<std::string> words;  // --output last, without its value
    int code;
  };
  const std::vector<Case> cases = {
      {"pack", pack, 0},
      {"extract", {"extract", folder.File("app"), "index.html", "--output"}, 0},
      {"failed extract", {"extract", folder.File("app"), "missing.html", "--output"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string victim = folder.File("victim");
    const std::string output = folder.File("out");
    testing::WriteFile(victim, testing::TextBytes("victim"));
    std::filesystem::permissions(PathFromUtf8(victim), std::filesystem::perms(0600));
    std::filesystem::create_symlink(PathFromUtf8(victim), PathFromUtf8(output + ".partial"));
    EXPECT_EQ(testing::RunWords(with_output(c.words, output)).code, c.code);
    EXPECT_EQ(testing::ReadFile(victim), testing::TextBytes("victim"));
    EXPECT_EQ(ModeOf(victim), 0600u);
    EXPECT_TRUE(std::filesystem::is_symlink(PathFromUtf8(output + ".partial")));
    std::filesystem::remove(PathFromUtf8(output + ".partial"));
    std::filesystem::remove(PathFromUtf8(output));
  }
}

}  // namespace
}  // namespace velumbra::platform
