// The streamed serving of large entries: bounded chunks, ranges, cipher checkpoints, the
// CRC-32 at the end of a streamed reply, and what a running handler serves once its archive is
// replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "payload/content_archive.h"
#include "payload/payload_footer.h"
#include "payload/zip_directory.h"
#include "payload/zip_error.h"
#include "platform/ansi_codepage.h"
#include "platform/file_stream.h"
#include "server/archive_cache.h"
#include "server/content_request_handler.h"
#include "server/entry_reply_body.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"
#include "tests/unit/zip_test_support.h"

namespace velumbra {
namespace {

using velumbra::testing::Slice;
using velumbra::testing::WriteFile;

using packer::ZipCompression;
using testing::BuildZip;
using testing::NoiseBytes;
using testing::TestFolder;
using testing::TextBytes;

const std::string kRun = "202405060708091237";
const std::string kBase = "/Velumbra/" + kRun + "/";
constexpr std::size_t kMiB = 1u << 20;
const std::string kAnsiPassword = platform::Utf8ToAnsi(settings::kContentPassword);

// Pulls a body with a buffer size the server might use; no read may exceed it.
Bytes ReadBody(ReplyBody& body, std::size_t buffer_size = 300'001) {
  Bytes out;
  Bytes buffer(buffer_size);
  while (const std::size_t got = body.Read(buffer.data(), buffer.size())) {
    EXPECT_LE(got, buffer_size);
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  return out;
}

struct Served {
  int status = 0;
  std::string type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::uint64_t content_length = 0;
  Bytes body;
  bool operator==(const Served&) const = default;
};

Served Collect(HttpReply reply) {
  Served served{reply.status, reply.content_type, reply.headers, reply.content_length, {}};
  if (reply.body) served.body = ReadBody(*reply.body);
  EXPECT_EQ(served.body.size(), reply.content_length);
  return served;
}

HttpRequest Request(const std::string& path, const std::string& range = "") {
  return {"GET", path, range, "localhost:80", "127.0.0.1"};
}

// Each over one chunk and one checkpoint spacing, so ranges cross their boundaries.
const Bytes& Video() {
  static const Bytes bytes = NoiseBytes(2 * kMiB + 123'457, 21);
  return bytes;
}
const Bytes& Script() {
  static const Bytes bytes = TextBytes(kMiB + 99'999);
  return bytes;
}
const Bytes& Picture() {
  static const Bytes bytes = NoiseBytes(kMiB + 70'007, 22);
  return bytes;
}
// Three checkpoints' worth.
const Bytes& LongVideo() {
  static const Bytes bytes = NoiseBytes(3 * kMiB + 123'457, 23);
  return bytes;
}

Bytes LargeArchive() {
  return BuildZip({
      {"media/video.mp4", Video(), {ZipCompression::kStore}},
      {"js/app.js", Script(), {ZipCompression::kDeflate}},
      {"img/big.png", Picture(), {ZipCompression::kDeflate}},
  });
}

class ContentStreamingTest : public ::testing::Test {
 protected:
  ContentRequestHandler MakeHandler(ContentServingMode mode) {
    return ContentRequestHandler(archive_path_, kRun, settings::kContentPassword, mode);
  }

  TestFolder folder_;
  std::string archive_path_ = folder_.File("UI.zip");
};

TEST_F(ContentStreamingTest, LargeEntriesWholeAndInRangesMatchTheBytesInBothModes) {
  WriteFile(archive_path_, LargeArchive());
  ContentRequestHandler streamed = MakeHandler(ContentServingMode::kStreamed);
  ContentRequestHandler whole = MakeHandler(ContentServingMode::kWholeEntry);
  const std::tuple<const char*, const Bytes*> entries[] = {
      {"media/video.mp4", &Video()}, {"js/app.js", &Script()}, {"img/big.png", &Picture()}};
  for (const auto& [path, data] : entries) {
    const std::uint64_t size = data->size();
    struct Case {
      std::string range;
      std::uint64_t first, length;
    };
    const Case cases[] = {
        {"", 0, size},
        {"bytes=0-", 0, size},
        {"bytes=" + std::to_string(kMiB - 1) + "-" + std::to_string(kMiB), kMiB - 1, 2},
        {"bytes=" + std::to_string(size / 2 + 5) + "-", size / 2 + 5, size - size / 2 - 5},
        {"bytes=-" + std::to_string(kMiB + 3), size - kMiB - 3, kMiB + 3},
        {"bytes=1234-" + std::to_string(1234 + kMiB + 1), 1234, kMiB + 2},
        {"bytes=" + std::to_string(size - 1) + "-", size - 1, 1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path) + " " + c.range);
      const Served fast = Collect(streamed.Handle(Request(kBase + path, c.range)));
      EXPECT_EQ(fast.status, c.range.empty() ? 200 : 206);
      EXPECT_EQ(fast.body, Slice(*data, c.first, c.length));
      EXPECT_EQ(fast, Collect(whole.Handle(Request(kBase + path, c.range))));
    }
  }
}

TEST_F(ContentStreamingTest, StoredEntriesResumeFromCheckpointsLeftByEarlierReads) {
  constexpr std::uint64_t kSpacing = CachedArchive::kCheckpointSpacing;
  const Bytes archive_bytes = BuildZip({{"v.mp4", LongVideo(), {ZipCompression::kStore}}});
  platform::MemoryStream directory_source(archive_bytes);
  const auto archive = std::make_shared<CachedArchive>(ZipDirectory::Read(directory_source));
  const auto body_over = [&](const Bytes& file, std::uint64_t first, std::uint64_t length) {
    return EntryReplyBody(std::make_unique<platform::MemoryStream>(file), archive, 0, kAnsiPassword,
                          first, length);
  };
  EXPECT_FALSE(archive->CheckpointAtOrBefore(0, LongVideo().size()));

  // A range that starts late reads from the entry's start and leaves checkpoints behind it.
  EntryReplyBody late = body_over(archive_bytes, 2 * kSpacing + 10, 100);
  EXPECT_EQ(ReadBody(late), Slice(LongVideo(), 2 * kSpacing + 10, 100));
  EXPECT_EQ(archive->CheckpointAtOrBefore(0, 2 * kSpacing + 10)->plain_offset, 2 * kSpacing);
  EXPECT_FALSE(archive->CheckpointAtOrBefore(0, kSpacing - 1));
  EXPECT_EQ(archive->CheckpointAtOrBefore(0, 3 * kSpacing)->plain_offset, 2 * kSpacing);

  // A whole read adds the rest.
  const std::uint64_t last = (LongVideo().size() - 1) / kSpacing * kSpacing;
  EntryReplyBody whole = body_over(archive_bytes, 0, LongVideo().size());
  EXPECT_EQ(ReadBody(whole), LongVideo());
  EXPECT_EQ(archive->CheckpointAtOrBefore(0, LongVideo().size() - 1)->plain_offset, last);

  // Garble everything before the last checkpoint, encryption header included: a read that
  // started at the entry's start would fail its password check, one resumed from the
  // checkpoint doesn't look there.
  Bytes garbled = archive_bytes;
  const std::size_t data = testing::DataOffset(garbled, 0);
  for (std::size_t i = data; i < data + 12 + last; ++i) garbled[i] ^= 0x5A;
  for (const std::uint64_t first : {last, last + 99}) {
    EntryReplyBody resumed = body_over(garbled, first, LongVideo().size() - first);
    EXPECT_EQ(ReadBody(resumed, 4096), Slice(LongVideo(), first, LongVideo().size() - first));
  }
  platform::MemoryStream fresh_source(garbled);
  const auto fresh = std::make_shared<CachedArchive>(ZipDirectory::Read(fresh_source));
  try {
    EntryReplyBody(std::make_unique<platform::MemoryStream>(garbled), fresh, 0, kAnsiPassword, last,
                   10);
    FAIL() << "a fresh read got past the garbled start";
  } catch (const ZipError& error) {
    EXPECT_EQ(error.kind(), ZipErrorKind::kBadPassword);
  }
}

TEST_F(ContentStreamingTest, WrongCrcOfAStreamedEntryBreaksTheBodyAtItsEnd) {
  Bytes bytes = LargeArchive();
  // A CRC-32 wrong only in its low byte still passes the password check (high byte).
  for (std::size_t index : {0u, 1u, 2u}) {
    const std::size_t central = testing::CentralHeaderOffset(bytes, index);
    const std::size_t local = zipfmt::Get32(&bytes[central + 42]);
    bytes[central + 16] ^= 0x01;
    bytes[local + 14] ^= 0x01;
  }
  WriteFile(archive_path_, bytes);
  ContentRequestHandler handler = MakeHandler(ContentServingMode::kStreamed);
  for (const char* path : {"media/video.mp4", "js/app.js", "img/big.png"}) {
    for (const char* range : {"", "bytes=0-", "bytes=100-"}) {
      SCOPED_TRACE(std::string(path) + " " + range);
      HttpReply reply = handler.Handle(Request(kBase + path, range));
      ASSERT_EQ(reply.status, *range ? 206 : 200);
      ASSERT_TRUE(reply.body);
      try {
        ReadBody(*reply.body);
        FAIL() << "the body ended as if the data were good";
      } catch (const ZipError& error) {
        EXPECT_EQ(error.kind(), ZipErrorKind::kCrcMismatch);
      }
    }
    // A range short of the end can't tell.
    EXPECT_EQ(Collect(handler.Handle(Request(kBase + path, "bytes=0-99"))).status, 206);
  }
  // The plain design reads the whole entry first and refuses it.
  ContentRequestHandler whole = MakeHandler(ContentServingMode::kWholeEntry);
  EXPECT_EQ(Collect(whole.Handle(Request(kBase + "media/video.mp4"))).status, 500);
}

TEST_F(ContentStreamingTest, ReplacedArchiveDoesNotChangeWhatARunningHandlerServes) {
  const Bytes first = NoiseBytes(3000, 1), second = NoiseBytes(5000, 2);
  WriteFile(archive_path_,
            BuildZip({{"a.bin", first, {ZipCompression::kStore}}, {"b.txt", TextBytes(100)}}));
  ContentRequestHandler handler = MakeHandler(ContentServingMode::kStreamed);
  ContentRequestHandler whole = MakeHandler(ContentServingMode::kWholeEntry);
  for (ContentRequestHandler* running : {&handler, &whole}) {
    EXPECT_EQ(Collect(running->Handle(Request(kBase + "b.txt"))).status, 200);
  }
  // The shell starts its server before it copies its archive out: a handler that has served
  // nothing yet serves what is there at its first request.
  ContentRequestHandler not_yet_used = MakeHandler(ContentServingMode::kStreamed);

  // Another application in the same folder copies its own archive over the name, as its start
  // does (on Windows the name of a file held open can't be replaced, only moved aside).
  const Bytes other_archive =
      BuildZip({{"a.bin", second, {ZipCompression::kStore}}, {"c.txt", TextBytes(10)}});
  const FooterBytes footer = EncodePayloadFooter(MakePayloadFooter(64, other_archive.size()));
  {
    platform::FileStream other_app(folder_.File("other.exe"), platform::FileAccess::kWrite,
                                   platform::FileCreation::kCreateAlways, platform::kShareNone);
    const Bytes image(64, 0x4D);
    for (const Bytes* part : {&image, &other_archive}) other_app.Write(part->data(), part->size());
    other_app.Write(footer.data(), footer.size());
  }
  std::string message;
  ASSERT_TRUE(ReplaceContentArchive(folder_.File("other.exe"), archive_path_, message)) << message;
  EXPECT_EQ(testing::ReadFile(archive_path_), other_archive);

  for (ContentRequestHandler* running : {&handler, &whole}) {
    EXPECT_EQ(Collect(running->Handle(Request(kBase + "a.bin"))).body, first);
    EXPECT_EQ(Collect(running->Handle(Request(kBase + "a.bin", "bytes=10-19"))).body,
              Slice(first, 10, 10));
    EXPECT_EQ(Collect(running->Handle(Request(kBase + "b.txt"))).status, 200);
    EXPECT_EQ(Collect(running->Handle(Request(kBase + "c.txt"))).status, 404);
  }
  EXPECT_EQ(Collect(not_yet_used.Handle(Request(kBase + "a.bin"))).body, second);
  EXPECT_EQ(Collect(not_yet_used.Handle(Request(kBase + "b.txt"))).status, 404);
}

TEST_F(ContentStreamingTest, ConcurrentRequestsGetTheirOwnBytes) {
  WriteFile(archive_path_, LargeArchive());
  ContentRequestHandler handler = MakeHandler(ContentServingMode::kStreamed);
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 6; ++i) {
        const std::uint64_t first = (static_cast<std::uint64_t>(t) * 6 + i) * 87'041;
        const std::string range =
            "bytes=" + std::to_string(first) + "-" + std::to_string(first + 70'000);
        HttpReply reply = handler.Handle(Request(kBase + "media/video.mp4", range));
        Bytes body;
        Bytes buffer(8192);
        while (const std::size_t got = reply.body->Read(buffer.data(), buffer.size()))
          body.insert(body.end(), buffer.begin(),
                      buffer.begin() + static_cast<std::ptrdiff_t>(got));
        if (reply.status != 206 || body != Slice(Video(), first, 70'001)) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST_F(ContentStreamingTest, ReachingAFarStartStopsAtTheNextPieceOnceNobodyWaits) {
  WriteFile(archive_path_, LargeArchive());
  ContentRequestHandler handler = MakeHandler(ContentServingMode::kStreamed);
  // Far starts of a stored entry (no checkpoint laid yet) and of deflated ones.
  const std::pair<const char*, const Bytes*> entries[] = {
      {"media/video.mp4", &Video()}, {"js/app.js", &Script()}, {"img/big.png", &Picture()}};
  for (const auto& [path, data] : entries) {
    SCOPED_TRACE(path);
    const std::uint64_t first = data->size() - 100;
    const std::string range = "bytes=" + std::to_string(first) + "-";
    int asked = 0;
    HttpRequest request = Request(kBase + path, range);
    request.still_wanted = [&asked] { return ++asked < 3; };
    EXPECT_EQ(handler.Handle(request).status, 503);
    EXPECT_EQ(asked, 3);  // no piece read after the answer "no"

    // Wanted all along, the same range is asked about piece by piece and served.
    asked = 0;
    request.still_wanted = [&asked] { return ++asked > 0; };
    const Served served = Collect(handler.Handle(request));
    EXPECT_EQ(served.status, 206);
    EXPECT_EQ(served.body, Slice(*data, first, 100));
    EXPECT_GT(asked, 3);
  }
}

}  // namespace
}  // namespace velumbra
