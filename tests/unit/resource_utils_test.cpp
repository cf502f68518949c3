/*
 * Tests ExtractResourceToFile, LoadResourceBytes and Base64ToStream. The resource functions take a
 * lookup from name to bytes. Most tests pass FakeResources, whose nullopt stands for a missing
 * resource. The calls without a lookup read the running executable's own resources, where the
 * names used don't exist. Each file case runs in a fresh TestFolder, so no state carries over
 * between rows.
 */
#include "extras/resource_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/file_stream.h"
#include "tests/unit/test_folder.h"

namespace velumbra {
namespace {

using velumbra::testing::TestFolder;

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::string ReadFile(const std::string& path) {
  // Binary mode keeps the bytes exactly as stored, so contents compare byte for byte.
  std::ifstream in(platform::PathFromUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& content) {
  // The temporary stream is flushed and closed at the end of the statement, before the file is
  // used.
  std::ofstream(platform::PathFromUtf8(path), std::ios::binary) << content;
}

// Stands in for the executable's resources.
ResourceLookup FakeResources() {
  return [](std::string_view name) -> std::optional<Bytes> {
    // The map is built once on first use and shared by every lookup returned; std::less<> lets
    // find take the string_view directly, and EMPTY exists with no bytes, unlike a missing name.
    static const std::map<std::string, Bytes, std::less<>> kResources = {
        {"LOADER", BytesOf("new loader")}, {"EMPTY", Bytes{}}};
    const auto found = kResources.find(name);
    if (found == kResources.end()) return std::nullopt;
    return found->second;
  };
}

TEST(ExtractResourceToFileTest, FileRules) {
  struct Case {
    const char* what;
    const char* existing;  // null: no file before
    const char* resource;
    bool overwrite;
    const char* expected;  // null: no file after
  };
  const Case cases[] = {
      {"written when missing", nullptr, "LOADER", false, "new loader"},
      {"existing file kept though different", "old loader, longer", "LOADER", false,
       "old loader, longer"},
      {"existing file replaced whole", "old loader, longer", "LOADER", true, "new loader"},
      {"empty resource gives an empty file", "old", "EMPTY", true, ""},
      {"missing resource writes nothing", nullptr, "NO_SUCH", true, nullptr},
      {"missing resource keeps the file", "old", "NO_SUCH", true, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder folder;
    const std::string path = folder.File("WebView2Loader.dll");
    if (c.existing != nullptr) WriteFile(path, c.existing);
    // No result is returned; each case is judged only by the file left behind.
    ExtractResourceToFile(c.resource, path, c.overwrite, FakeResources());
    // A missing-resource case must leave no file at all, not even an empty one, so existence is
    // checked before contents.
    ASSERT_EQ(std::filesystem::exists(platform::PathFromUtf8(path)), c.expected != nullptr);
    if (c.expected != nullptr) {
      EXPECT_EQ(ReadFile(path), c.expected);
    }
  }
}

TEST(ExtractResourceToFileTest, WriteErrorIsRaised) {
  TestFolder folder;
  // The parent folder doesn't exist, so the write fails and must surface as platform::FileError.
  EXPECT_THROW(ExtractResourceToFile("LOADER", folder.File("missing-folder/loader.dll"), true,
                                     FakeResources()),
               platform::FileError);
}

TEST(ExtractResourceToFileTest, OwnExecutableWithoutSuchResourceWritesNothing) {
  TestFolder folder;
  const std::string path = folder.File("out.bin");
  ExtractResourceToFile("NO_SUCH_RESOURCE_HERE", path, true);
  EXPECT_FALSE(std::filesystem::exists(platform::PathFromUtf8(path)));
}

TEST(LoadResourceBytesTest, BecomesTheContentsOrStaysUnchanged) {
  Bytes bytes = BytesOf("previous, longer contents");
  // A missing resource, from the fake or from the executable, leaves the longer previous contents
  // as they were; a found one replaces them whole, and an empty one clears them.
  LoadResourceBytes("NO_SUCH", bytes, FakeResources());
  EXPECT_EQ(bytes, BytesOf("previous, longer contents"));
  LoadResourceBytes("NO_SUCH_RESOURCE_HERE", bytes);
  EXPECT_EQ(bytes, BytesOf("previous, longer contents"));
  LoadResourceBytes("LOADER", bytes, FakeResources());
  EXPECT_EQ(bytes, BytesOf("new loader"));
  LoadResourceBytes("EMPTY", bytes, FakeResources());
  EXPECT_TRUE(bytes.empty());
}

TEST(Base64ToStreamTest, DecodesIntoAStreamAtItsStart) {
  struct Case {
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {"", ""},
      {"SGVsbG8=", "Hello"},
      {"SGVs\r\nbG8gd29y\r\nbGQ=", "Hello world"},
      {"AAH/", std::string("\x00\x01\xff", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::unique_ptr<platform::MemoryStream> stream = Base64ToStream(c.text);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Position(), 0);
    // One byte more than expected is asked for, so the resize also shows that nothing follows the
    // decoded bytes.
    std::string read(c.expected.size() + 1, '\0');  // reading from where the stream stands
    read.resize(stream->Read(read.data(), read.size()));
    EXPECT_EQ(read, c.expected);
  }
}

}  // namespace
}  // namespace velumbra
