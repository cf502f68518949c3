#include "payload/extract_payload.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

#include "payload/payload_footer.h"
#include "platform/file_stream.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"

namespace velumbra {
namespace {

using velumbra::testing::ReadFile;
using velumbra::testing::WriteFile;

using velumbra::testing::TestFolder;

Bytes RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
  return bytes;
}

// image + payload + footer; `tamper` may change the footer after it is made.
Bytes Package(const Bytes& image, const Bytes& payload,
              const std::function<void(PayloadFooter&)>& tamper = {}) {
  PayloadFooter footer = MakePayloadFooter(static_cast<std::int64_t>(image.size()),
                                           static_cast<std::int64_t>(payload.size()));
  if (tamper) tamper(footer);
  Bytes file = image;
  file.insert(file.end(), payload.begin(), payload.end());
  const FooterBytes bytes = EncodePayloadFooter(footer);
  file.insert(file.end(), bytes.begin(), bytes.end());
  return file;
}

// Changes a field and keeps the checksum consistent, so a later check is reached.
std::function<void(PayloadFooter&)> Resealed(std::function<void(PayloadFooter&)> change) {
  return [change](PayloadFooter& footer) {
    change(footer);
    footer.Checksum = ComputeFooterChecksum(footer);
  };
}

struct FooterCase {
  const char* name;
  std::function<Bytes()> file;
  const char* message;
};

const Bytes kImage = RandomBytes(300, 1);
const Bytes kPayload = RandomBytes(1000, 2);

TEST(ExtractPayloadTest, FooterChecksFailInOrderAndLeaveTheDestinationAlone) {
  const std::vector<FooterCase> cases = {
      {"under 44 bytes", [] { return RandomBytes(43, 3); },
       "A2_2: 文件太小，不包含有效的PayloadFooter"},
      {"no payload appended", [] { return RandomBytes(4096, 4); },
       "A2_3: Footer 校验失败(可能未包含附加数据)！"},
      {"reserved word changed",
       [] { return Package(kImage, kPayload, [](PayloadFooter& f) { f.Reserved = 1; }); },
       "A2_3: Footer 校验失败(可能未包含附加数据)！"},
      {"foreign watermark",
       [] {
         return Package(kImage, kPayload, Resealed([](PayloadFooter& f) { f.Watermark[0] ^= 1; }));
       },
       "A2_4: 水印验证失败，文件可能已损坏或不是目标文件"},
      {"sizes do not add up",
       [] {
         return Package(kImage, kPayload, Resealed([](PayloadFooter& f) { f.PayloadOffset -= 1; }));
       },
       "A2_5: 文件大小不匹配，文件可能已损坏!"},
      {"empty payload", [] { return Package(kImage, {}); }, "A2_6: 无效的附加数据大小(0)"},
      {"negative size",
       [] {
         return Package(kImage, kPayload, Resealed([](PayloadFooter& f) {
                          f.PayloadOffset += 1300;
                          f.PayloadSize = -300;
                        }));
       },
       "A2_6: 无效的附加数据大小(0)"},
      {"negative offset",
       [] {
         return Package(kImage, kPayload, Resealed([](PayloadFooter& f) {
                          f.PayloadOffset = -1;
                          f.PayloadSize += 301;
                        }));
       },
       "A2_7: 无效的附加数据起始位置"},
  };
  for (const auto& test_case : cases) {
    SCOPED_TRACE(test_case.name);
    TestFolder folder;
    WriteFile(folder.File("app.exe"), test_case.file());
    WriteFile(folder.File("UI.zip"), Bytes{1, 2, 3});
    std::string message = "stale";
    EXPECT_FALSE(ExtractPayload(folder.File("app.exe"), folder.File("UI.zip"), message));
    EXPECT_EQ(message, test_case.message);
    EXPECT_EQ(ReadFile(folder.File("UI.zip")), (Bytes{1, 2, 3}));
  }
}

TEST(ExtractPayloadTest, MissingSourceNamesThePath) {
  TestFolder folder;
  std::string message;
  const std::string source = folder.File("gone.exe");
  EXPECT_FALSE(ExtractPayload(source, folder.File("UI.zip"), message));
  EXPECT_EQ(message, "A2_1: 源文件 " + source + " 不存在");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "UI.zip"));
}

TEST(ExtractPayloadTest, CopiesPayloadsOfAnySizeExactly) {
  // One byte, and one spanning several 1 MiB copy chunks with a partial last chunk.
  for (const std::size_t size : {std::size_t{1}, 2 * kPayloadCopyChunk + 12345}) {
    SCOPED_TRACE(size);
    TestFolder folder;
    const Bytes payload = RandomBytes(size, 7);
    WriteFile(folder.File("app.exe"), Package(kImage, payload));
    WriteFile(folder.File("UI.zip"), RandomBytes(5 * kPayloadCopyChunk, 8));  // replaced
    std::string message;
    EXPECT_TRUE(ExtractPayload(folder.File("app.exe"), folder.File("UI.zip"), message));
    EXPECT_EQ(message, "A2_9: 附加数据解包成功");
    EXPECT_EQ(ReadFile(folder.File("UI.zip")), payload);
  }
}

TEST(ExtractPayloadTest, UnwritableDestinationReportsTheSystemErrorAndLeavesNoFile) {
  TestFolder folder;
  WriteFile(folder.File("app.exe"), Package(kImage, kPayload));
  const std::string destination = folder.File("missing-folder/UI.zip");
  std::string message;
  EXPECT_FALSE(ExtractPayload(folder.File("app.exe"), destination, message));
  EXPECT_FALSE(message.empty());
  EXPECT_NE(message.rfind("A2_", 0), 0u) << message;
  EXPECT_FALSE(std::filesystem::exists(platform::PathFromUtf8(destination)));
}

TEST(ExtractPayloadTest, ValidFooterIsFoundOnlyOnConsistentFiles) {
  platform::MemoryStream packaged(Package(kImage, kPayload));
  const auto footer = FindValidPayloadFooter(packaged);
  ASSERT_TRUE(footer.has_value());
  EXPECT_EQ(footer->PayloadOffset, 300);
  EXPECT_EQ(footer->PayloadSize, 1000);

  platform::MemoryStream plain(RandomBytes(500, 9));
  EXPECT_FALSE(FindValidPayloadFooter(plain).has_value());
}

}  // namespace
}  // namespace velumbra
