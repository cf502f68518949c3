#include "payload/archive_stamp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/utf8_path.h"

namespace velumbra {
namespace {

ArchiveObservation Seen() {
  ArchiveObservation seen;
  seen.now.executable = {7, 1001, 5000000, 1700000000123456789, 1700000000223456789};
  seen.now.archive = {7, 2002, 4000, 1700000100123456789, 1700000100223456789};
  seen.now.footer = EncodePayloadFooter(MakePayloadFooter(999956, 4000));
  seen.payload_size = 4000;
  seen.payload_directory = Bytes{0x50, 0x4B, 0x01, 0x02, 0x11, 0x22, 0x33, 0x44};
  seen.archive_directory = seen.payload_directory;
  return seen;
}

TEST(ArchiveStampTest, WrittenTextReadsBackAndNothingElseDoes) {
  const ArchiveStamp stamp = Seen().now;
  const std::string text = FormatArchiveStamp(stamp);
  EXPECT_EQ(ParseArchiveStamp(text), stamp);

  const std::string footer_line = text.substr(text.rfind("footer "));
  const std::vector<std::string> refused = {
      "",
      text.substr(0, text.size() - 1),  // torn: the last line unfinished
      text.substr(0, text.size() / 2),  // torn in the middle
      "VelumbraArchiveStamp 2" + text.substr(text.find('\n')),
      text + "extra\n",
      text.substr(0, text.find("executable ")) + "executable 7 1001 5000000 17x 1\n" +
          text.substr(text.find("archive ")),
      text.substr(0, text.find("executable ")) + "executable 7 1001 5000000 1\n" +
          text.substr(text.find("archive ")),
      text.substr(0, text.rfind("footer ")) + footer_line.substr(0, footer_line.size() - 3) + "\n",
      text.substr(0, text.rfind("footer ")) + "footer " + std::string(88, 'g') + "\n",
  };
  for (const std::string& bad : refused) EXPECT_FALSE(ParseArchiveStamp(bad)) << bad;
}

TEST(ArchiveStampTest, NegativeTimesAndLargeNumbersReadBack) {
  ArchiveStamp stamp = Seen().now;
  stamp.archive.modified = -5;
  stamp.executable.file = UINT64_MAX;
  EXPECT_EQ(ParseArchiveStamp(FormatArchiveStamp(stamp)), stamp);
}

TEST(ArchiveStampTest, PathIsOneFolderAboveTheArchive) {
  const auto data = platform::PathFromUtf8("/data/ABCD1234");
  EXPECT_EQ(ArchiveStampPathFor(platform::PathToUtf8(data / "temp" / "UI.zip")),
            platform::PathToUtf8(data / "UI.zip.stamp"));
}

TEST(IsSameArchiveTest, OnlyTheStampedArchiveOfThisPayloadUntouchedSinceIsTheSame) {
  const ArchiveObservation base = Seen();
  EXPECT_TRUE(IsSameArchive(base.now, base));

  struct Case {
    const char* what;
    std::function<void(ArchiveObservation&)> change;
  };
  const Case cases[] = {
      // Another package, or the same one rebuilt or updated.
      {"executable replaced", [](auto& s) { s.now.executable.file = 1002; }},
      {"executable on another volume", [](auto& s) { s.now.executable.volume = 8; }},
      {"executable resized", [](auto& s) { s.now.executable.size += 1; }},
      {"executable rewritten, time set back", [](auto& s) { s.now.executable.changed += 1; }},
      {"executable rewritten", [](auto& s) { s.now.executable.modified += 1; }},
      {"other footer", [](auto& s) { s.now.footer[20] ^= 1; }},
      // A package of the same size with one entry different: its directory differs in that
      // entry's CRC-32.
      {"one entry's CRC-32", [](auto& s) { s.payload_directory[5] ^= 0x80; }},
      // The archive on disk: replaced by another file, or written in place by another program
      // that kept its size and set its modification time back.
      {"archive replaced", [](auto& s) { s.now.archive.file = 2003; }},
      {"archive rewritten in place, time set back", [](auto& s) { s.now.archive.changed += 1; }},
      {"archive rewritten in place", [](auto& s) { s.now.archive.modified += 1; }},
      {"archive's directory damaged", [](auto& s) { s.archive_directory[7] ^= 1; }},
      {"archive truncated",
       [](auto& s) {
         s.now.archive.size -= 1;
         s.archive_directory.pop_back();
       }},
      {"no directory to compare",
       [](auto& s) {
         s.payload_directory.clear();
         s.archive_directory.clear();
       }},
  };
  for (const Case& c : cases) {
    ArchiveObservation seen = base;
    c.change(seen);
    // The stamp is the one an earlier start wrote for the base; only the observation moved.
    EXPECT_FALSE(IsSameArchive(base.now, seen)) << c.what;
  }
  EXPECT_FALSE(IsSameArchive(std::nullopt, base)) << "no stamp";

  // A stamp written for a file whose size is not the payload's never matches either.
  ArchiveObservation wrong_size = base;
  wrong_size.now.archive.size = 3999;
  EXPECT_FALSE(IsSameArchive(wrong_size.now, wrong_size));
}

}  // namespace
}  // namespace velumbra
