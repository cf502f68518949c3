// An archive that starts past 4 GiB in its file, behind a hole (a sparse file: a few kilobytes
// of disk on Linux and under Wine). Every position the reader and the server take from the
// records needs more than 32 bits, so one cut to 32 bits on the way lands in the hole.
#include <gtest/gtest.h>

#include <string>

#include "payload/zip_directory.h"
#include "payload/zip_read.h"
#include "platform/ansi_codepage.h"
#include "platform/file_stream.h"
#include "server/content_request_handler.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"
#include "tests/unit/zip_test_support.h"

namespace velumbra {
namespace {

using packer::ZipCompression;
using testing::NoiseBytes;
using testing::Slice;
using testing::TestFolder;
using testing::TextBytes;

constexpr std::int64_t kArchiveStart = (std::int64_t{1} << 32) + 4321;
const std::string kRun = "202405060708091237";

const Bytes& Clip() {
  static const Bytes bytes = NoiseBytes(300'007, 41);
  return bytes;
}
const Bytes& Script() {
  static const Bytes bytes = TextBytes(200'003);
  return bytes;
}

class ZipPast4GiBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::FileStream file(path_, platform::FileAccess::kReadWrite,
                              platform::FileCreation::kCreateAlways, platform::kShareRead);
    file.Seek(kArchiveStart);
    packer::ZipWriter writer(file, platform::Utf8ToAnsi(settings::kContentPassword));
    writer.AddEntry("media/clip.mp4", Clip(), {ZipCompression::kStore});
    writer.AddEntry("js/app.js", Script(), {ZipCompression::kDeflate});
    writer.Finish();
  }

  TestFolder folder_;
  std::string path_ = folder_.File("UI.zip");
};

TEST_F(ZipPast4GiBTest, DirectoryAndEntriesReadBackFromTheirPositions) {
  platform::FileStream file(path_, platform::FileAccess::kRead,
                            platform::FileCreation::kOpenExisting, platform::kShareRead);
  EXPECT_GT(file.Size(), kArchiveStart);
  const ZipDirectory directory = ZipDirectory::Read(file);
  ASSERT_EQ(directory.entries().size(), 2u);
  for (const ZipEntryInfo& entry : directory.entries()) {
    EXPECT_GE(entry.local_header_offset, static_cast<std::uint64_t>(kArchiveStart)) << entry.name;
  }
  EXPECT_EQ(ReadZipEntry(file, "media/clip.mp4", settings::kContentPassword), Clip());
  EXPECT_EQ(ReadZipEntry(file, "js/app.js", settings::kContentPassword), Script());
}

TEST_F(ZipPast4GiBTest, ServedEntriesAndRangesMatchInBothModes) {
  for (const auto mode : {ContentServingMode::kStreamed, ContentServingMode::kWholeEntry}) {
    ContentRequestHandler handler(path_, kRun, settings::kContentPassword, mode);
    struct Case {
      const char* path;
      const Bytes* data;
      std::string range;
      std::uint64_t first, length;
    };
    const Case cases[] = {
        {"media/clip.mp4", &Clip(), "", 0, Clip().size()},
        {"media/clip.mp4", &Clip(), "bytes=250000-", 250'000, Clip().size() - 250'000},
        {"js/app.js", &Script(), "", 0, Script().size()},
        {"js/app.js", &Script(), "bytes=100-199", 100, 100},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.path) + " " + c.range);
      HttpReply reply = handler.Handle(
          {"GET", "/Velumbra/" + kRun + "/" + c.path, c.range, "localhost:80", "127.0.0.1"});
      EXPECT_EQ(reply.status, c.range.empty() ? 200 : 206);
      ASSERT_EQ(reply.content_length, c.length);
      ASSERT_TRUE(reply.body);
      Bytes body(c.length);
      std::size_t filled = 0;
      while (filled < body.size()) {
        const std::size_t got = reply.body->Read(body.data() + filled, body.size() - filled);
        ASSERT_GT(got, 0u);
        filled += got;
      }
      EXPECT_EQ(body, Slice(*c.data, c.first, c.length));
    }
  }
}

}  // namespace
}  // namespace velumbra
