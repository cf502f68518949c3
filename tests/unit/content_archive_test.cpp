#include "payload/content_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "payload/archive_stamp.h"
#include "payload/path_hash.h"
#include "payload/payload_footer.h"
#include "platform/file_stream.h"
#include "platform/process_liveness.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"
#include "tests/unit/zip_test_support.h"

namespace velumbra {
namespace {

namespace fs = std::filesystem;
using velumbra::testing::TestFolder;

std::string Native(std::string_view generic) {
  return platform::PathToUtf8(platform::PathFromUtf8(generic).make_preferred());
}

TEST(AppDataFolderTest, FollowsTheExecutablesFolderNotItsName) {
  const std::string root = Native("/data/roaming");
  const std::string a = AppDataFolderFor(root, Native("/apps/one/app.exe"));
  EXPECT_EQ(a, AppDataFolderFor(root, Native("/apps/one/renamed.exe")));
  EXPECT_NE(a, AppDataFolderFor(root, Native("/apps/two/app.exe")));
  EXPECT_EQ(a, platform::PathToUtf8(platform::PathFromUtf8(root) / PathHash(Native("/apps/one/"))));
  EXPECT_EQ(ExecutableFolderText(Native("/apps/one/app.exe")), Native("/apps/one/"));
}

// A package as the packer lays it out: a 100-byte image, the payload, then its footer.
void WritePackageFile(const std::string& path, const Bytes& payload) {
  const Bytes image(100, 0x4D);
  Bytes file = image;
  file.insert(file.end(), payload.begin(), payload.end());
  const FooterBytes footer = EncodePayloadFooter(MakePayloadFooter(100, payload.size()));
  file.insert(file.end(), footer.begin(), footer.end());
  testing::WriteFile(path, file);
}

class ReplaceContentArchiveTest : public ::testing::Test {
 protected:
  void WritePackage(const Bytes& payload) { WritePackageFile(exe_, payload); }
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_.path()), {}));
  }

  TestFolder folder_;
  std::string exe_ = folder_.File("app.exe");
  std::string archive_ = folder_.File("UI.zip");
};

TEST_F(ReplaceContentArchiveTest, WritesTheArchiveAndLeavesNoTemporaryFile) {
  WritePackage({1, 2, 3, 4});
  std::string message;
  ASSERT_TRUE(ReplaceContentArchive(exe_, archive_, message)) << message;
  EXPECT_EQ(message, "A2_9: 附加数据解包成功");
  EXPECT_EQ(testing::ReadFile(archive_), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(FilesInFolder(), 2u);
}

TEST_F(ReplaceContentArchiveTest, KeepsAnIdenticalArchiveAndReplacesADifferentOne) {
  WritePackage({5, 6, 7});
  testing::WriteFile(archive_, {5, 6, 7});
  fs::last_write_time(platform::PathFromUtf8(archive_),
                      fs::file_time_type::clock::now() - std::chrono::hours(24));
  const auto old_time = fs::last_write_time(platform::PathFromUtf8(archive_));  // as stored
  std::string message;
  ASSERT_TRUE(ReplaceContentArchive(exe_, archive_, message));
  EXPECT_EQ(fs::last_write_time(platform::PathFromUtf8(archive_)), old_time);

  WritePackage({8, 9});
  ASSERT_TRUE(ReplaceContentArchive(exe_, archive_, message));
  EXPECT_EQ(testing::ReadFile(archive_), (Bytes{8, 9}));
  EXPECT_EQ(FilesInFolder(), 2u);
}

TEST_F(ReplaceContentArchiveTest, FailedCheckKeepsTheEarlierArchive) {
  testing::WriteFile(exe_, Bytes(500, 0x11));  // no footer
  testing::WriteFile(archive_, {1});
  std::string message;
  CopiedArchive copied;
  EXPECT_FALSE(ReplaceContentArchive(exe_, archive_, message, &copied));
  EXPECT_FALSE(copied.File());  // the server then opens what the path holds
  EXPECT_EQ(message, "A2_3: Footer 校验失败(可能未包含附加数据)！");
  EXPECT_EQ(testing::ReadFile(archive_), (Bytes{1}));
  EXPECT_EQ(FilesInFolder(), 2u);
}

TEST_F(ReplaceContentArchiveTest, RemovesOnlyCopiesLeftByProcessesThatNoLongerRun) {
  const std::string self = std::to_string(platform::CurrentProcessId());
  const std::string gone = "4000000000";  // above any process id in use
  struct Case {
    std::string name;
    bool kept;
  };
  const Case cases[] = {
      {"UI.zip." + gone + ".123.tmp", false},    {"UI.zip." + gone + ".9.tmp", false},
      {"UI.zip." + self + ".77.tmp", true},  // a running writer
      {"UI.zip.12345678901234567890.tmp", true}, {"UI.zip." + gone + ".tmp", true},
      {"UI.zip." + gone + ".x1.tmp", true},      {"Other.zip." + gone + ".5.tmp", true},
      {"UI.zip." + gone + ".5.tmp.keep", true},
  };
  for (const auto& c : cases) testing::WriteFile(folder_.File(c.name), {1});
  WritePackage({1, 2});
  std::string message;
  ASSERT_TRUE(ReplaceContentArchive(exe_, archive_, message)) << message;
  for (const auto& c : cases) {
    EXPECT_EQ(fs::exists(folder_.path() / c.name), c.kept) << c.name;
  }
  EXPECT_EQ(testing::ReadFile(archive_), (Bytes{1, 2}));
}

// A running shell holds its archive open (sharing reading, writing and replacement) and keeps
// serving it; another start replaces the name anyway. Windows refuses to rename over an open
// file, so there the held file moves aside and a later start removes it once its name shows
// that no running process wrote it.
TEST_F(ReplaceContentArchiveTest, ReplacesAnArchiveThatARunningShellHoldsOpen) {
  testing::WriteFile(archive_, {1, 2, 3});
  auto held = std::make_unique<platform::FileStream>(
      archive_, platform::FileAccess::kRead, platform::FileCreation::kOpenExisting,
      platform::kShareRead | platform::kShareWrite | platform::kShareDelete);
  WritePackage({4, 5});
  std::string message;
  ASSERT_TRUE(ReplaceContentArchive(exe_, archive_, message)) << message;
  EXPECT_EQ(testing::ReadFile(archive_), (Bytes{4, 5}));
  Bytes old(3);
  ASSERT_EQ(held->ReadAt(0, old.data(), old.size()), 3u);
  EXPECT_EQ(old, (Bytes{1, 2, 3}));

  // Whatever name the held file has now, a start while its holder runs leaves it readable,
  // also when the name says its writer is gone.
  for (const auto& entry : fs::directory_iterator(folder_.path())) {
    const std::string name = platform::PathToUtf8(entry.path().filename());
    if (name != "UI.zip" && name != "app.exe")
      fs::rename(entry.path(), folder_.path() / "UI.zip.4000000000.1.tmp");
  }
  WritePackage({6});
  ASSERT_TRUE(ReplaceContentArchive(exe_, archive_, message)) << message;
  EXPECT_EQ(testing::ReadFile(archive_), (Bytes{6}));
  ASSERT_EQ(held->ReadAt(0, old.data(), old.size()), 3u);
  EXPECT_EQ(old, (Bytes{1, 2, 3}));
  held.reset();
  WritePackage({7});
  ASSERT_TRUE(ReplaceContentArchive(exe_, archive_, message)) << message;
  EXPECT_FALSE(fs::exists(folder_.path() / "UI.zip.4000000000.1.tmp"));
}

TEST_F(ReplaceContentArchiveTest, KeepsTheFileItLeftOpenWhateverTakesItsNameAfter) {
  // Copied anew, and kept as it was when identical: either way the kept file is this start's
  // content, also after another application sharing the folder has replaced the archive.
  struct Case {
    const char* name;
    bool identical_archive_there;
  };
  for (const Case c : {Case{"copied anew", false}, Case{"identical kept", true}}) {
    SCOPED_TRACE(c.name);
    WritePackage({1, 2, 3});
    if (c.identical_archive_there) testing::WriteFile(archive_, {1, 2, 3});
    CopiedArchive copied;
    std::string message;
    ASSERT_TRUE(ReplaceContentArchive(exe_, archive_, message, &copied)) << message;
    ASSERT_TRUE(copied.File());

    WritePackage({7, 8});
    ASSERT_TRUE(ReplaceContentArchive(exe_, archive_, message)) << message;
    EXPECT_EQ(testing::ReadFile(archive_), (Bytes{7, 8}));
    Bytes kept(3);
    ASSERT_EQ(copied.File()->ReadAt(0, kept.data(), kept.size()), 3u);
    EXPECT_EQ(kept, (Bytes{1, 2, 3}));
    EXPECT_EQ(copied.File()->Size(), 3);
    fs::remove(platform::PathFromUtf8(archive_));
  }
}

// Starts as the shell makes them: the archive in the data folder's "temp", the stamp above it.
class StampedArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(folder_.path() / "temp"); }

  void WritePackage(const Bytes& payload) { WritePackageFile(exe_, payload); }
  // One start: what it serves, read through the window the server reads.
  Bytes Start(ArchiveCopy* background = nullptr) {
    CopiedArchive copied;
    std::string message;
    EXPECT_TRUE(ExtractUIZip(false, exe_, archive_, message, &copied, background)) << message;
    platform::SharedFileView served(copied.Window());
    if (background) background->Wait();
    return platform::ReadAll(served);
  }
  platform::FileIdentity ArchiveIdentity() const {
    return platform::FileStream(archive_, platform::FileAccess::kRead,
                                platform::FileCreation::kOpenExisting, platform::kShareRead)
        .Identity();
  }
  // Another program writes into the archive where it lies, keeping its size and setting its
  // modification time back.
  void RewriteArchiveInPlace(std::size_t offset) {
    const auto path = platform::PathFromUtf8(archive_);
    const auto time = fs::last_write_time(path);
    {
      platform::FileStream file(archive_, platform::FileAccess::kReadWrite,
                                platform::FileCreation::kOpenExisting,
                                platform::kShareRead | platform::kShareWrite);
      std::uint8_t byte = 0;
      file.ReadAt(static_cast<std::int64_t>(offset), &byte, 1);
      byte ^= 0x5A;
      file.Seek(static_cast<std::int64_t>(offset));
      file.Write(&byte, 1);
    }
    fs::last_write_time(path, time);
  }

  TestFolder folder_;
  std::string exe_ = folder_.File("app.exe");
  std::string archive_ = platform::PathToUtf8(folder_.path() / "temp" / "UI.zip");
};

Bytes Package(std::string_view page, std::uint32_t media_seed) {
  return testing::BuildZip({{"index.html", testing::BytesOf(page)},
                            {"media/clip.bin", testing::NoiseBytes(4096, media_seed)}});
}

TEST_F(StampedArchiveTest, AWarmStartUsesTheStampedArchiveWithoutWritingIt) {
  const Bytes payload = Package("<p>one</p>", 1);
  WritePackage(payload);
  EXPECT_EQ(Start(), payload);
  EXPECT_TRUE(fs::exists(platform::PathFromUtf8(ArchiveStampPathFor(archive_))));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path() / "temp"), {}), 1);
  const platform::FileIdentity written = ArchiveIdentity();

  EXPECT_EQ(Start(), payload);
  EXPECT_EQ(ArchiveIdentity(), written);  // not copied, not even renamed
}

TEST_F(StampedArchiveTest, AChangedPackageOrAnArchiveChangedSinceIsReplacedAndNeverServed) {
  const Bytes first = Package("<p>one</p>", 1);
  WritePackage(first);
  ASSERT_EQ(Start(), first);

  // The same size, one entry different.
  const Bytes second = Package("<p>two</p>", 2);
  ASSERT_EQ(second.size(), first.size());
  WritePackage(second);
  EXPECT_EQ(Start(), second);
  EXPECT_EQ(testing::ReadFile(archive_), second);

  // One entry's bytes rewritten in place, size and modification time kept.
  RewriteArchiveInPlace(testing::DataOffset(second, 1) + 20);
  ASSERT_NE(testing::ReadFile(archive_), second);
  EXPECT_EQ(Start(), second);
  EXPECT_EQ(testing::ReadFile(archive_), second);

  // A stamp that no longer parses, or that is gone, costs a copy and nothing else.
  for (const char* stamp_text : {"torn", ""}) {
    testing::WriteTextFile(platform::PathFromUtf8(ArchiveStampPathFor(archive_)), stamp_text);
    RewriteArchiveInPlace(testing::DataOffset(second, 0));
    EXPECT_EQ(Start(), second);
    EXPECT_EQ(testing::ReadFile(archive_), second);
  }
}

TEST_F(StampedArchiveTest, ALargePayloadIsServedFromTheExecutableWhileItsArchiveIsWritten) {
  const Bytes payload = testing::BuildZip(
      {{"index.html", testing::BytesOf("<p>large</p>")},
       {"media/large.bin", testing::NoiseBytes(9u << 20, 3), {packer::ZipCompression::kStore}}});
  WritePackage(payload);
  {
    ArchiveCopy background;
    CopiedArchive copied;
    std::string message;
    ASSERT_TRUE(ExtractUIZip(false, exe_, archive_, message, &copied, &background)) << message;
    const platform::FileWindow window = copied.Window();
    EXPECT_EQ(window.origin, 100);  // the executable's payload, not the archive
    EXPECT_EQ(window.size, static_cast<std::int64_t>(payload.size()));
    platform::SharedFileView served(window);
    EXPECT_EQ(platform::ReadAll(served), payload);
    background.Wait();
    EXPECT_EQ(testing::ReadFile(archive_), payload);
  }
  // The copy was stamped: the next start serves the archive itself.
  CopiedArchive copied;
  std::string message;
  ArchiveCopy background;
  ASSERT_TRUE(ExtractUIZip(false, exe_, archive_, message, &copied, &background));
  EXPECT_EQ(copied.Window().origin, 0);
  EXPECT_EQ(copied.File()->Size(), static_cast<std::int64_t>(payload.size()));
}

TEST_F(StampedArchiveTest, AStoppedCopyLeavesNeitherAPartialArchiveNorAStamp) {
  const Bytes payload = testing::NoiseBytes(65u << 20, 4);  // two pieces of the copy
  WritePackage(payload);
  {
    ArchiveCopy background;
    CopiedArchive copied;
    std::string message;
    ASSERT_TRUE(ExtractUIZip(false, exe_, archive_, message, &copied, &background));
  }  // the window closes at once: the copy stops at its next piece
  const bool stamped = fs::exists(platform::PathFromUtf8(ArchiveStampPathFor(archive_)));
  const bool archived = fs::exists(platform::PathFromUtf8(archive_));
  EXPECT_EQ(stamped, archived);  // a stamp only for a whole archive, an archive only when whole
  if (archived) {
    EXPECT_EQ(testing::ReadFile(archive_), payload);
  }
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder_.path() / "temp")) {
    EXPECT_EQ(entry.path().filename(), "UI.zip");
    ++files;
  }
  EXPECT_EQ(files, archived ? 1u : 0u);
}

}  // namespace
}  // namespace velumbra
