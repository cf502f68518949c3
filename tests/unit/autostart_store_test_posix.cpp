// The Linux store: desktop files in an XDG autostart folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/autostart_store.h"
#include "platform/desktop_entry.h"
#include "tests/unit/scratch_autostart_location.h"
#include "tests/unit/test_folder.h"

namespace velumbra::platform {
namespace {

namespace fs = std::filesystem;
using velumbra::testing::ScratchAutostartLocation;
using velumbra::testing::TestFolder;

// Reads the raw bytes in binary mode, so line endings are compared exactly as written.
std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// One Write must leave exactly one file in the folder, named after the entry plus ".desktop". It
// must hold the text AutostartDesktopEntry builds and be readable by others.
TEST(AutostartStorePosixTest, WritesOneDesktopFileAndNothingElse) {
  ScratchAutostartLocation scratch;
  AutostartStoreAt(scratch.location())->Write("My App", "\"/opt/My App/run\"");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(scratch.location())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"My App.desktop"});
  const fs::path file = fs::path(scratch.location()) / "My App.desktop";
  EXPECT_EQ(ReadText(file), AutostartDesktopEntry("My App", "\"/opt/My App/run\""));
  EXPECT_EQ((fs::status(file).permissions() & fs::perms::others_read), fs::perms::others_read);
}

TEST(AutostartStorePosixTest, NamesThatLeaveTheFolderAreRefused) {
  ScratchAutostartLocation scratch;
  const auto store = AutostartStoreAt(scratch.location());
  ASSERT_TRUE(store->CanOpen());
  // Names with a separator, a parent step or an absolute root, and the empty name, all make Write
  // and Remove throw and make Exists false.
  for (const std::string name : {"../escape", "sub/app", "/abs", ""}) {
    EXPECT_THROW(store->Write(name, "\"/bin/true\""), std::runtime_error) << name;
    EXPECT_THROW(store->Remove(name), std::runtime_error) << name;
    EXPECT_FALSE(store->Exists(name)) << name;
  }
  // Nothing is created beside the folder or inside it.
  EXPECT_FALSE(fs::exists(fs::path(scratch.location()).parent_path() / "escape.desktop"));
  EXPECT_TRUE(fs::is_empty(scratch.location()));
}

TEST(AutostartStorePosixTest, SystemStoreFollowsXdgConfigHome) {
  TestFolder folder;
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied because the pointer from getenv may no longer be valid once setenv changes the
  // environment.
  const std::string saved_value = saved != nullptr ? saved : "";
  ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  const auto store = SystemAutostartStore();
  store->Write("Demo", "\"/opt/demo/Demo\"");
  // The result is stored first and checked only after the variable is restored, so the environment
  // is put back before any expectation runs.
  const bool written = fs::exists(folder.path() / "autostart" / "Demo.desktop");
  if (saved != nullptr) {
    ::setenv("XDG_CONFIG_HOME", saved_value.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  EXPECT_TRUE(written);
}

}  // namespace
}  // namespace velumbra::platform
