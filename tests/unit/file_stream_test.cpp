#include "platform/file_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ansi_codepage.h"
#include "tests/unit/test_folder.h"

namespace velumbra::platform {
namespace {

using velumbra::testing::TestFolder;

void WriteText(FileStream& file, std::string_view text) { file.Write(text.data(), text.size()); }

TEST(FileStreamTest, CreateAlwaysTruncatesAndOpenAlwaysKeepsContent) {
  TestFolder folder;
  const std::string path = folder.File("data.bin");
  {
    FileStream file(path, FileAccess::kWrite, FileCreation::kCreateAlways, kShareRead);
    WriteText(file, "hello world");
  }
  {
    FileStream file(path, FileAccess::kReadWrite, FileCreation::kOpenAlways, kShareRead);
    EXPECT_EQ(file.Size(), 11);
    file.Seek(6);
    char word[5];
    file.ReadExact(word, 5);
    EXPECT_EQ(std::string(word, 5), "world");
    EXPECT_EQ(file.Position(), 11);
  }
  FileStream file(path, FileAccess::kWrite, FileCreation::kCreateAlways, kShareRead);
  EXPECT_EQ(file.Size(), 0);
}

TEST(FileStreamTest, MissingFileRaisesWithPathInMessage) {
  TestFolder folder;
  const std::string path = folder.File("missing.bin");
  try {
    FileStream file(path, FileAccess::kRead, FileCreation::kOpenExisting, kShareRead);
    FAIL() << "opened a missing file";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("missing.bin"), std::string::npos);
  }
}

// The sharing rules the log writer and the payload copy rely on, on both targets.
TEST(FileStreamTest, SharingRulesKeepASecondWriterOut) {
  TestFolder folder;
  const std::string path = folder.File("shared.log");
  FileStream writer(path, FileAccess::kWrite, FileCreation::kOpenAlways, kShareRead);

  EXPECT_THROW(FileStream(path, FileAccess::kWrite, FileCreation::kOpenAlways, kShareRead),
               FileError);
  EXPECT_NO_THROW(
      FileStream(path, FileAccess::kRead, FileCreation::kOpenExisting, kShareRead | kShareWrite));
  writer.Close();
  EXPECT_NO_THROW(FileStream(path, FileAccess::kWrite, FileCreation::kOpenAlways, kShareRead));
}

TEST(FileStreamTest, ReaderThatSharesOnlyReadingKeepsWritersOut) {
  TestFolder folder;
  const std::string path = folder.File("source.exe");
  { FileStream(path, FileAccess::kWrite, FileCreation::kCreateAlways, kShareRead); }
  FileStream reader(path, FileAccess::kRead, FileCreation::kOpenExisting, kShareRead);
  EXPECT_THROW(FileStream(path, FileAccess::kWrite, FileCreation::kOpenExisting, kShareRead),
               FileError);
  EXPECT_NO_THROW(FileStream(path, FileAccess::kRead, FileCreation::kOpenExisting, kShareRead));
}

TEST(FileStreamTest, SharedViewsReadOneOpenFileEachAtTheirOwnPosition) {
  TestFolder folder;
  const std::string path = folder.File("data.bin");
  {
    FileStream file(path, FileAccess::kWrite, FileCreation::kCreateAlways, kShareRead);
    WriteText(file, "0123456789");
  }
  const auto shared = std::make_shared<const FileStream>(
      path, FileAccess::kRead, FileCreation::kOpenExisting, kShareRead | kShareWrite);
  SharedFileView first(shared), second(shared);
  first.Seek(7);
  char bytes[3];
  second.ReadExact(bytes, 2);
  EXPECT_EQ(std::string(bytes, 2), "01");
  first.ReadExact(bytes, 3);
  EXPECT_EQ(std::string(bytes, 3), "789");
  EXPECT_EQ(first.Read(bytes, 3), 0u);  // at the end
  second.ReadExact(bytes, 3);
  EXPECT_EQ(std::string(bytes, 3), "234");
  EXPECT_EQ(second.Position(), 5);
  EXPECT_EQ(first.Size(), 10);
  EXPECT_THROW(first.Write(bytes, 1), FileError);
}

TEST(FileStreamTest, CopiesARangeToTheDestinationsPositionAndRefusesOneBeyondTheEnd) {
  TestFolder folder;
  std::string source_text;
  for (int i = 0; i < 300'000; ++i) source_text += static_cast<char>('a' + i % 23);
  {
    FileStream file(folder.File("source.bin"), FileAccess::kWrite, FileCreation::kCreateAlways,
                    kShareRead);
    WriteText(file, source_text);
  }
  const FileStream source(folder.File("source.bin"), FileAccess::kRead, FileCreation::kOpenExisting,
                          kShareRead);
  struct Case {
    std::int64_t offset, size;
  };
  for (const Case c : {Case{0, 1}, Case{7, 123'456}, Case{299'999, 1}, Case{0, 300'000}}) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.size));
    const std::string path = folder.File("copy.bin");
    {
      FileStream destination(path, FileAccess::kWrite, FileCreation::kCreateAlways, kShareRead);
      WriteText(destination, "head");
      source.CopyRangeTo(c.offset, c.size, destination);
      EXPECT_EQ(destination.Position(), 4 + c.size);
    }
    FileStream copy(path, FileAccess::kRead, FileCreation::kOpenExisting, kShareRead);
    std::string copied(static_cast<std::size_t>(copy.Size()), '\0');
    copy.ReadExact(copied.data(), copied.size());
    EXPECT_EQ(copied, "head" + source_text.substr(static_cast<std::size_t>(c.offset),
                                                  static_cast<std::size_t>(c.size)));
  }
  FileStream destination(folder.File("short.bin"), FileAccess::kWrite, FileCreation::kCreateAlways,
                         kShareRead);
  EXPECT_THROW(source.CopyRangeTo(299'000, 1'001, destination), FileError);
}

TEST(FileStreamTest, NonAsciiPathsWork) {
  TestFolder folder;
  const std::string path = folder.File("数据-é.bin");
  { FileStream(path, FileAccess::kWrite, FileCreation::kCreateAlways, kShareRead); }
  EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(path)));
}

TEST(AnsiCodePageTest, AsciiPassesUnchangedBothWays) {
  const std::string ascii = "plain ASCII {\"EX_Version\": \"2.10\"}\r\n";
  EXPECT_EQ(Utf8ToAnsi(ascii), ascii);
  EXPECT_EQ(AnsiToUtf8(ascii), ascii);
}

TEST(AnsiCodePageTest, RoundTripKeepsWhatTheCodePageCanHold) {
  // e-acute exists in every code page the shell meets (1252, 936 as two bytes, UTF-8).
  const std::string text = "caf\xC3\xA9";
  EXPECT_EQ(AnsiToUtf8(Utf8ToAnsi(text)), text);
  EXPECT_EQ(AnsiToUtf8(""), "");
}

}  // namespace
}  // namespace velumbra::platform
