// The online update's whole flow, from the check at a showing of the main window to the
// restart, through a fake desktop and an update folder served from memory. The running
// executable is a copy of this test program (file version 2.0.3.7) in a folder of its own.
#include "update/online_update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "payload/base64.h"
#include "payload/option_set.h"
#include "platform/file_stream.h"
#include "platform/process_env.h"
#include "platform/signature.h"
#include "platform/utf8_path.h"
#include "tests/unit/fake_update_desktop.h"
#include "tests/unit/memory_update_server.h"
#include "tests/unit/test_bytes.h"
#include "tests/unit/test_folder.h"
#include "update/update_signing.h"
#include "update/update_texts.h"

namespace velumbra {
namespace {

namespace fs = std::filesystem;
using testing::FakeUpdateDesktop;
using testing::MemoryUpdateServer;
using testing::TestFolder;
using testing::TextBytes;

constexpr const char* kUpdateUrl = "http://updates.test/demo";
constexpr const char* kControlAddress = "http://updates.test/demo/NewVersion.txt";
constexpr const char* kNewExecutableAddress = "http://updates.test/demo/Demo-2.1.exe";

const platform::EcP256KeyPair& VendorKey() {
  static const platform::EcP256KeyPair key = platform::GenerateEcP256KeyPair();
  return key;
}

// Some 50 KB, so the download takes several pieces.
const std::string& NewExecutable() {
  static const std::string bytes = [] {
    std::string text;
    for (int piece = 0; text.size() < 50000; ++piece) {
      text += "the new executable, line " + std::to_string(piece) + "\n";
    }
    return text;
  }();
  return bytes;
}

// The control file for NewExecutable() at `version`, signed by `key`.
std::string ControlFile(const std::string& version,
                        const platform::EcP256KeyPair& key = VendorKey()) {
  UpdateControlFields fields;
  fields.version = version;
  fields.display = "2.1.0";
  fields.file = "Demo-2.1.exe";
  fields.size = NewExecutable().size();
  fields.sha256 = platform::Sha256(TextBytes(NewExecutable()));
  fields.notes = {"Faster start", "更快的启动"};
  return SignUpdateControlFile(fields, key);
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(platform::PathFromUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Polls `condition` for up to 20 seconds.
bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A packaged shell at 2.0.3.7 whose update folder announces 2.1.0.0.
struct UpdateScene {
  UpdateScene() {
    fs::copy_file(platform::PathFromUtf8(platform::ExecutablePath()),
                  platform::PathFromUtf8(executable));
    running_size = fs::file_size(platform::PathFromUtf8(executable));
    options.EX_Create_Update = true;
    options.EX_Update_URL = kUpdateUrl;
    options.EX_Update_PublicKey = EncodeBase64(VendorKey().public_key);
    options.EX_Language_ID = 1;
    server.Put(kControlAddress, ControlFile("2.1.0.0"));
    server.Put(kNewExecutableAddress, NewExecutable());
    update.emplace(desktop.Ui(), options, executable, server.Transport());
  }

  // The running executable is as it was and no download is left beside it.
  bool Untouched() const {
    return fs::file_size(platform::PathFromUtf8(executable)) == running_size &&
           !fs::exists(platform::PathFromUtf8(UpdateDownloadPath(executable)));
  }
  // A check at a showing of the main window started by now.
  bool ChecksAgain() {
    return Eventually([this] {
      update->CheckNewVersion();
      return server.Requests(kControlAddress) == 2;
    });
  }

  TestFolder folder;
  const std::string executable = folder.File("Demo.exe");
  std::uintmax_t running_size = 0;
  OptionSet options;
  MemoryUpdateServer server;
  FakeUpdateDesktop desktop;
  std::optional<OnlineUpdate> update;  // last, so its threads end first
};

TEST(OnlineUpdateTest, WithoutANewerSignedVersionNothingIsShownAndTheNextShowingChecksAgain) {
  struct Case {
    const char* name;
    std::optional<std::string> control_file;  // nullopt: none on the server
  };
  const Case cases[] = {
      {"same version", ControlFile("2.0.3.7")},
      {"older version", ControlFile("1.9")},
      {"signed by another key", ControlFile("2.1.0.0", platform::GenerateEcP256KeyPair())},
      {"no control file", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateScene scene;
    if (c.control_file) {
      scene.server.Put(kControlAddress, *c.control_file);
    } else {
      scene.server.Remove(kControlAddress);
    }
    scene.update->CheckNewVersion();
    EXPECT_TRUE(scene.ChecksAgain());
    scene.update.reset();  // waits for the last check
    EXPECT_EQ(scene.desktop.WaitingTasks(), 0u);
    EXPECT_TRUE(scene.desktop.whats_new.empty());
    EXPECT_TRUE(scene.desktop.warnings.empty());
    EXPECT_EQ(scene.server.Requests(kNewExecutableAddress), 0);
    EXPECT_TRUE(scene.Untouched());
  }
}

TEST(OnlineUpdateTest, ANewerVersionIsShownDownloadedPutInPlaceAndRestarted) {
  UpdateScene scene;
  int downloads_while_whats_new_is_up = -1;
  scene.desktop.while_whats_new_is_up = [&] {
    downloads_while_whats_new_is_up = scene.server.Requests(kNewExecutableAddress);
  };
  scene.update->CheckNewVersion();
  ASSERT_TRUE(scene.desktop.RunUiUntil([&] { return scene.desktop.restarts > 0; }));

  ASSERT_EQ(scene.desktop.whats_new.size(), 1u);
  const WhatsNewTexts& shown = scene.desktop.whats_new[0];
  EXPECT_EQ(shown.caption, "Tolvaris 发现新版本");
  EXPECT_EQ(shown.current_version, "2.0.3.7");
  EXPECT_EQ(shown.latest_version, "2.1.0");
  EXPECT_EQ(shown.notes, "Faster start\r\n更快的启动\r\n");
  EXPECT_EQ(downloads_while_whats_new_is_up, 0);  // the download waits for the window to close

  EXPECT_EQ(scene.desktop.progress_captions, std::vector<std::string>{"Tolvaris 更新"});
  const std::uint64_t size = NewExecutable().size();
  ASSERT_FALSE(scene.desktop.progress.empty());
  std::uint64_t before = 0;
  for (const auto& [done, total] : scene.desktop.progress) {
    EXPECT_EQ(total, size);
    EXPECT_GT(done, before);
    before = done;
  }
  EXPECT_EQ(scene.desktop.progress.back().first, size);
  EXPECT_EQ(scene.desktop.progress_windows_closed, 1);

  EXPECT_EQ(ReadFile(scene.executable), NewExecutable());
  EXPECT_FALSE(fs::exists(platform::PathFromUtf8(UpdateDownloadPath(scene.executable))));
  EXPECT_EQ(scene.desktop.restarts, 1);
  EXPECT_TRUE(scene.desktop.warnings.empty());
  EXPECT_EQ(scene.server.UserAgent(), "s");
}

TEST(OnlineUpdateTest, AReadOnlyExecutableOrFolderIsRefusedWithAWarningAndTheProgramEnds) {
  struct Case {
    const char* name;
    bool read_only_executable;  // else the folder is not writable
    const char* warning;
  };
  const Case cases[] = {
      {"read-only executable", true, kReadOnlyExecutableMessage},
      {"unwritable folder", false, kUnwritableFolderMessage},
  };
  const auto write_bits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateScene scene;
    const fs::path executable = platform::PathFromUtf8(scene.executable);
    std::optional<platform::FileStream> probe_holder;
    if (c.read_only_executable) {
      fs::permissions(executable, write_bits, fs::perm_options::remove);
    } else {
      // The write probe cannot be had exclusively, as in a folder the user may not write.
      probe_holder.emplace(scene.folder.File("~test_write.tmp"), platform::FileAccess::kRead,
                           platform::FileCreation::kOpenAlways, platform::kShareRead);
    }
    scene.update->CheckNewVersion();
    EXPECT_TRUE(scene.desktop.RunUiUntil([&] { return scene.desktop.quits > 0; }));
    scene.update.reset();

    const FakeUpdateDesktop::Warning expected{c.warning, "警告"};
    EXPECT_EQ(scene.desktop.warnings, std::vector<FakeUpdateDesktop::Warning>{expected});
    EXPECT_EQ(scene.desktop.quits, 1);
    EXPECT_TRUE(scene.desktop.whats_new.empty());
    EXPECT_TRUE(scene.desktop.progress_captions.empty());
    EXPECT_EQ(scene.desktop.WaitingTasks(), 0u);
    EXPECT_EQ(scene.server.Requests(kNewExecutableAddress), 0);
    EXPECT_EQ(scene.desktop.restarts, 0);
    EXPECT_TRUE(scene.Untouched());
    fs::permissions(executable, fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST(OnlineUpdateTest, CancelDuringTheDownloadRemovesThePartialFileAndInstallsNothing) {
  UpdateScene scene;
  scene.server.HoldAfterFirstPiece(kNewExecutableAddress);
  scene.update->CheckNewVersion();
  ASSERT_TRUE(scene.desktop.RunUiUntil([&] { return !scene.desktop.progress.empty(); }));
  EXPECT_TRUE(fs::exists(platform::PathFromUtf8(UpdateDownloadPath(scene.executable))));

  scene.desktop.cancel();  // the progress window's Cancel button
  ASSERT_TRUE(scene.desktop.RunUiUntil([&] { return scene.desktop.progress_windows_closed > 0; }));
  EXPECT_TRUE(scene.Untouched());
  EXPECT_EQ(scene.desktop.restarts, 0);
  EXPECT_EQ(scene.desktop.quits, 0);
  EXPECT_TRUE(scene.desktop.warnings.empty());
  // No update this time; the next showing offers it again.
  EXPECT_TRUE(scene.ChecksAgain());
}

TEST(OnlineUpdateTest, AShowingWhileAnUpdateIsUnderWayStartsNoSecondCheck) {
  UpdateScene scene;
  // Showings during the check, the what's-new window and the download.
  scene.desktop.while_whats_new_is_up = [&] { scene.update->CheckNewVersion(); };
  scene.desktop.after_progress = [&] { scene.update->CheckNewVersion(); };
  scene.update->CheckNewVersion();
  scene.update->CheckNewVersion();
  ASSERT_TRUE(scene.desktop.RunUiUntil([&] { return scene.desktop.restarts > 0; }));
  EXPECT_EQ(scene.server.Requests(kControlAddress), 1);
  EXPECT_EQ(scene.desktop.whats_new.size(), 1u);
  EXPECT_EQ(scene.server.Requests(kNewExecutableAddress), 1);
  EXPECT_EQ(ReadFile(scene.executable), NewExecutable());
}

TEST(OnlineUpdateTest, AFailedDownloadInstallsNothingAndTheNextShowingChecksAgain) {
  std::string tampered = NewExecutable();
  tampered[100] ^= 1;
  struct Case {
    const char* name;
    std::optional<std::string> served;  // nullopt: not on the server
  };
  const Case cases[] = {
      {"tampered", tampered},
      {"cut short", NewExecutable().substr(0, 20000)},
      {"missing", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateScene scene;
    if (c.served) {
      scene.server.Put(kNewExecutableAddress, *c.served);
    } else {
      scene.server.Remove(kNewExecutableAddress);
    }
    scene.update->CheckNewVersion();
    ASSERT_TRUE(
        scene.desktop.RunUiUntil([&] { return scene.desktop.progress_windows_closed > 0; }));
    EXPECT_EQ(scene.desktop.whats_new.size(), 1u);
    EXPECT_TRUE(scene.Untouched());
    EXPECT_EQ(scene.desktop.restarts, 0);
    EXPECT_EQ(scene.desktop.quits, 0);
    EXPECT_TRUE(scene.ChecksAgain());
  }
}

}  // namespace
}  // namespace velumbra
