/*
 * Tests ContentRequestHandler, which answers HTTP requests under the /Velumbra/<run>/ prefix from
 * entries of a password-protected zip archive. The tests cover status, media type, headers and
 * byte ranges, refusal of non-local peers and hosts, and the errors for a missing, invalid or
 * damaged archive. The parameterized suite runs every test in both serving modes, which must reply
 * alike. Collect drains each reply's body and checks it against the declared length. Further tests
 * cover HandleImmediately, which answers only what memory already decides, and a CopiedArchive: an
 * opened file or a window into an executable that the handler serves in place of whatever the path
 * holds.
 */
#include "server/content_request_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "payload/zip_error.h"
#include "platform/file_stream.h"
#include "platform/utf8_path.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"
#include "tests/unit/zip_test_support.h"

namespace velumbra {
namespace {

using velumbra::testing::Slice;
using velumbra::testing::WriteFile;

using packer::ZipCompression;
using testing::BuildZip;
using testing::BytesOf;
using testing::NoiseBytes;
using testing::TestFolder;
using testing::TextBytes;

const std::string kRun = "2024050607080912342";
// Every served path starts with this prefix. A path outside it, such as "/", is not found.
const std::string kBase = "/Velumbra/" + kRun + "/";
constexpr std::size_t kMiB = 1u << 20;

// A reply with its body fully read. Headers go into a std::map so comparisons ignore their order;
// a repeated name keeps its last value.
struct Served {
  int status = 0;
  std::string type;
  std::map<std::string, std::string> headers;
  Bytes body;
};

Served Collect(HttpReply reply) {
  Served served{reply.status, reply.content_type, {}, {}};
  for (const auto& [name, value] : reply.headers) served.headers[name] = value;
  if (reply.body) {
    // Read is called until it returns 0, appending only the bytes each call actually delivered.
    Bytes buffer(64 * 1024 + 3);
    while (const std::size_t got = reply.body->Read(buffer.data(), buffer.size()))
      served.body.insert(served.body.end(), buffer.begin(),
                         buffer.begin() + static_cast<std::ptrdiff_t>(got));
  }
  // The declared length must equal the bytes the body actually gave, and 0 when there is no body
  // at all.
  EXPECT_EQ(served.body.size(), reply.content_length);
  return served;
}

// Fields follow HttpRequest's order: method, path, range, host, peer. The defaults are a local
// host and the loopback peer, so requests pass the locality check unless a test says otherwise.
HttpRequest Request(std::string path, std::string range = "", std::string host = "localhost:80",
                    std::string peer = "127.0.0.1") {
  return {"GET", std::move(path), std::move(range), std::move(host), std::move(peer)};
}

std::string ModeName(const ::testing::TestParamInfo<ContentServingMode>& info) {
  return info.param == ContentServingMode::kStreamed ? "Streamed" : "WholeEntry";
}

// Both entries are exactly 1000 bytes long; the range cases' Content-Range totals and clamped ends
// rely on that.
const Bytes kClip = NoiseBytes(1000, 3);
const Bytes kPage = NoiseBytes(1000, 4);
const Bytes kSite = TextBytes(5000);

// clip.mp4 is stored and page.bin deflated, so ranges are tested on both. The other names test
// spaces, a dotted folder name, a name holding the run id, and two empty entries with different
// compression.
Bytes StandardArchive() {
  return BuildZip({
      {"index.html", BytesOf("<html>hello</html>")},
      {"css/site.css", kSite},
      {"media/clip.mp4", kClip, {ZipCompression::kStore}},
      {"data/page.bin", kPage, {ZipCompression::kDeflate}},
      {"my file.txt", BytesOf("spaced")},
      {"v/old/a.js", BytesOf("var a;")},
      {"data.v2/file", BytesOf("<svg/>")},
      {"empty.txt", {}},
      {"empty.bin", {}, {ZipCompression::kStore}},
  });
}

// Both serving modes must give the same replies.
class ContentRequestHandlerTest : public ::testing::TestWithParam<ContentServingMode> {
 protected:
  Served Get(const std::string& path, const std::string& range = "") {
    // Uses the fixture's handler, which lives for the whole test, so whatever it opened on one
    // call is still there on the next.
    return Collect(handler_.Handle(Request(path, range)));
  }
  // A handler keeps the archive file it opened, so one rewritten in place is met by a new one.
  Served GetFromFreshHandler(const std::string& path, const std::string& range = "") {
    ContentRequestHandler handler{archive_path_, kRun, settings::kContentPassword, GetParam()};
    return Collect(handler.Handle(Request(path, range)));
  }

  TestFolder folder_;
  std::string archive_path_ = folder_.File("UI.zip");
  // Built before any test writes the archive, so construction must not need the file.
  // MissingArchiveIsAServerErrorWithItsPage shows the same handler serving once the file appears.
  ContentRequestHandler handler_{archive_path_, kRun, settings::kContentPassword, GetParam()};
};

// Each TEST_P runs once per mode, with ModeName supplying the Streamed or WholeEntry suffix.
INSTANTIATE_TEST_SUITE_P(Modes, ContentRequestHandlerTest,
                         ::testing::Values(ContentServingMode::kStreamed,
                                           ContentServingMode::kWholeEntry),
                         ModeName);

TEST_P(ContentRequestHandlerTest, ServesEntriesWholeWithTheirMediaTypes) {
  WriteFile(archive_path_, StandardArchive());
  struct Case {
    std::string path;
    const char* type;
    Bytes body;
  };
  // The mixed-case names show that lookup ignores case. "v/" + kRun + "old/a.js" finds v/old/a.js,
  // so the run id inside a later segment is dropped. data.v2/file is octet-stream: its name has no
  // extension, and the dot in the folder name does not count as one.
  const Case cases[] = {
      {"index.HTML", "text/html; charset=utf-8", BytesOf("<html>hello</html>")},
      {"css/site.css", "text/css", kSite},
      {"CSS/Site.CSS", "text/css", kSite},
      {"media/clip.mp4", "video/mp4", kClip},
      {"my file.txt", "text/plain; charset=utf-8", BytesOf("spaced")},
      {"v/" + kRun + "old/a.js", "application/javascript; charset=utf-8", BytesOf("var a;")},
      {"data.v2/file", "application/octet-stream", BytesOf("<svg/>")},
      {"empty.txt", "text/plain; charset=utf-8", {}},
      {"empty.bin", "application/octet-stream", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Served served = Get(kBase + c.path);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.type, c.type);
    EXPECT_EQ(served.body, c.body);
    // A whole reply carries exactly one header, Accept-Ranges: bytes.
    EXPECT_EQ(served.headers, (std::map<std::string, std::string>{{"Accept-Ranges", "bytes"}}));
  }
}

TEST_P(ContentRequestHandlerTest, RangesOfStoredAndDeflatedEntries) {
  WriteFile(archive_path_, StandardArchive());
  struct Case {
    const char* range;
    int status;
    const char* content_range;  // nullptr: none
    std::size_t first, length;
  };
  // Traces on a 1000-byte entry. "-500" means the last 500 bytes, 500-999. "100-5000" is clamped
  // to 100-999, 900 bytes. A list of ranges, or a unit other than lower-case "bytes", is ignored
  // and the whole entry is sent with 200. Numbers past 2^63-1, a sign, hex, letters, trailing
  // text, an empty spec, a start at or past 1000, and an end before the start are all 416.
  const Case cases[] = {
      {"bytes=500-", 206, "bytes 500-999/1000", 500, 500},
      {"bytes=0-0", 206, "bytes 0-0/1000", 0, 1},
      {"bytes=999-", 206, "bytes 999-999/1000", 999, 1},
      {"bytes=-500", 206, "bytes 500-999/1000", 500, 500},
      {"bytes=100-5000", 206, "bytes 100-999/1000", 100, 900},
      {"bytes=0-1,5-6", 200, nullptr, 0, 1000},
      {"bytes=9223372036854775808-", 416, "bytes */1000", 0, 0},
      {"bytes=+5-10", 416, "bytes */1000", 0, 0},
      {"bytes=0x10-20", 416, "bytes */1000", 0, 0},
      {"bytes=abc-def", 416, "bytes */1000", 0, 0},
      {"bytes=0-9;x", 416, "bytes */1000", 0, 0},
      {"bytes=1000-", 416, "bytes */1000", 0, 0},
      {"bytes=", 416, "bytes */1000", 0, 0},
      {"bytes=600-500", 416, "bytes */1000", 0, 0},
      {"Bytes=0-9", 200, nullptr, 0, 1000},
      {"items=0-9", 200, nullptr, 0, 1000},
  };
  const std::tuple<const char*, const Bytes*, const char*> entries[] = {
      {"media/clip.mp4", &kClip, "video/mp4"},
      {"data/page.bin", &kPage, "application/octet-stream"}};
  for (const auto& [path, data, type] : entries) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(path) + " " + c.range);
      const Served served = Get(kBase + path, c.range);
      EXPECT_EQ(served.status, c.status);
      if (c.content_range)
        EXPECT_EQ(served.headers.at("Content-Range"), c.content_range);
      else
        EXPECT_FALSE(served.headers.contains("Content-Range"));
      // For a 416 the slice is empty: no body is sent.
      EXPECT_EQ(served.body, Slice(*data, c.first, c.length));
      // A 416 carries neither Accept-Ranges nor a media type. Every other status carries both.
      EXPECT_EQ(served.headers.contains("Accept-Ranges"), c.status != 416);
      EXPECT_EQ(served.type, c.status == 416 ? "" : type);
    }
  }
}

TEST_P(ContentRequestHandlerTest, AnyRangeOfAnEmptyEntryIsUnsatisfiable) {
  WriteFile(archive_path_, StandardArchive());
  for (const char* path : {"empty.txt", "empty.bin"}) {
    // An empty entry has no byte 0, so even "bytes=0-" and a suffix of 1 are unsatisfiable,
    // reported against a total of 0.
    for (const char* range : {"bytes=0-", "bytes=0-0", "bytes=-1", "bytes="}) {
      SCOPED_TRACE(std::string(path) + " " + range);
      const Served served = Get(kBase + path, range);
      EXPECT_EQ(served.status, 416);
      EXPECT_EQ(served.headers.at("Content-Range"), "bytes */0");
      EXPECT_TRUE(served.body.empty());
    }
  }
}

TEST_P(ContentRequestHandlerTest, MissingEntriesAreNotFound) {
  WriteFile(archive_path_, StandardArchive());
  // The bare prefix names nothing, a folder is not an entry with or without its slash, a path
  // cannot go past a file, and "/" lies outside the prefix. Each of these gets a 404 with a
  // non-empty text body.
  for (const std::string& path : {kBase + "missing.css", kBase, kBase + "css/", kBase + "css",
                                  kBase + "media/clip.mp4/x", std::string("/")}) {
    SCOPED_TRACE(path);
    const Served served = Get(path);
    EXPECT_EQ(served.status, 404);
    EXPECT_EQ(served.type, "text/plain; charset=utf-8");
    EXPECT_FALSE(served.body.empty());
  }
}

TEST_P(ContentRequestHandlerTest, ForeignPeersAndHostsAreRefusedBeforeTheArchiveIsTouched) {
  // No archive yet: a request that reached the archive would be answered 503.
  const std::pair<const char*, const char*> refused[] = {
      {"192.168.1.20", "localhost:80"},
      {"10.0.0.1", "127.0.0.1"},
      {"", "localhost"},
      {"::ffff:192.168.1.20", "localhost"},
      {"127.0.0.1", "evil.example"},
      {"127.0.0.1", "evil.example:80"},
      {"127.0.0.1", ""},
      {"::1", "localhost.evil.example"},
      {"127.0.0.1", "192.168.1.20:80"},
  };
  for (const auto& [peer, host] : refused) {
    SCOPED_TRACE(std::string(peer) + " " + host);
    const Served served = Collect(handler_.Handle(Request(kBase + "index.html", "", host, peer)));
    EXPECT_EQ(served.status, 403);
    EXPECT_EQ(served.type, "text/plain; charset=utf-8");
  }

  WriteFile(archive_path_, StandardArchive());

  const std::pair<const char*, const char*> accepted[] = {
      {"::1", "[::1]:80"}, {"::ffff:127.0.0.1", "127.0.0.1"}, {"127.0.0.5", "LOCALHOST"}};
  for (const auto& [peer, host] : accepted) {
    SCOPED_TRACE(std::string(peer) + " " + host);
    EXPECT_EQ(Collect(handler_.Handle(Request(kBase + "index.html", "", host, peer))).status, 200);
  }
}

TEST_P(ContentRequestHandlerTest, EveryMethodIsAnsweredAlike) {
  WriteFile(archive_path_, StandardArchive());
  // The method plays no part in the reply; even an empty one gets the same 206.
  for (const char* method : {"GET", "POST", "DELETE", ""}) {
    HttpRequest request = Request(kBase + "media/clip.mp4", "bytes=10-19");
    request.method = method;
    const Served served = Collect(handler_.Handle(request));
    EXPECT_EQ(served.status, 206) << method;
    EXPECT_EQ(served.body, Slice(kClip, 10, 10));
  }
}

TEST_P(ContentRequestHandlerTest, MissingArchiveIsAServerErrorWithItsPage) {
  const Served served = Get(kBase + "index.html");
  EXPECT_EQ(served.status, 503);
  EXPECT_EQ(served.type, "text/html; charset=utf-8");
  // The fixed UTF-8 page is compared byte for byte.
  EXPECT_EQ(served.body, BytesOf("\xE6\x96\x87\xE4\xBB\xB6\xE6\x8D\x9F\xE5\x9D\x8F(UI\xE6\x89\xBE"
                                 "\xE4\xB8\x8D\xE5\x88\xB0)"));
  // Once the archive is there it is served.
  WriteFile(archive_path_, StandardArchive());
  // The same handler that just failed now serves, so a missing archive is looked for again on a
  // later request.
  EXPECT_EQ(Get(kBase + "index.html").status, 200);
}

TEST_P(ContentRequestHandlerTest, FileThatIsNoArchiveIsAServerError) {
  // An empty file, a short text file and 70,000 noise bytes are each written in place. Each is
  // read through a fresh handler, with and without a range, and must give 500.
  for (const Bytes& content : {Bytes{}, BytesOf("<html>not a zip</html>"), NoiseBytes(70'000)}) {
    WriteFile(archive_path_, content);
    for (const char* range : {"", "bytes=0-"}) {
      const Served served = GetFromFreshHandler(kBase + "index.html", range);
      EXPECT_EQ(served.status, 500);
      EXPECT_EQ(served.type, "text/plain; charset=utf-8");
      EXPECT_FALSE(served.body.empty());
    }
  }
}

TEST_P(ContentRequestHandlerTest, DamagedEntriesAreServerErrors) {
  const Bytes data = NoiseBytes(20'000, 9);
  Bytes flipped_stored = BuildZip({{"a.bin", data, {ZipCompression::kStore}}});
  // Flips one bit 777 bytes past the first 12 bytes of the stored entry's data.
  flipped_stored[testing::DataOffset(flipped_stored, 0) + 12 + 777] ^= 0x01;
  Bytes broken_deflate = BuildZip({{"a.bin", TextBytes(20'000)}});
  // XORs the entry's data bytes from offset 12 to 39 with 0xA5, so the deflated stream cannot
  // inflate to its original text.
  for (std::size_t i = 12; i < 40; ++i)
    broken_deflate[testing::DataOffset(broken_deflate, 0) + i] ^= 0xA5;
  const Bytes wrong_password =
      BuildZip({{"a.bin", data, {ZipCompression::kStore}}}, "another password");
  struct Case {
    const Bytes* archive;
    const char* range;
    int status;  // entries this small are read whole in both modes, so every range sees the CRC
  };
  // "bytes=19000-" and "bytes=0-99" miss the flipped byte at 789, yet still fail, because the
  // whole entry is read and checked. "bytes=50000-" starts past the 20,000-byte entry, yet gives
  // 500 rather than 416, so the read fails before the range is judged.
  const Case cases[] = {
      {&flipped_stored, "", 500},
      {&flipped_stored, "bytes=19000-", 500},
      {&flipped_stored, "bytes=0-99", 500},
      {&broken_deflate, "", 500},
      {&broken_deflate, "bytes=10000-", 500},
      {&wrong_password, "", 500},
      {&wrong_password, "bytes=0-99", 500},
      {&wrong_password, "bytes=50000-", 500},
  };
  for (const Case& c : cases) {
    // Labels each case by its index in cases, since several share an archive and a range.
    SCOPED_TRACE(std::to_string(&c - cases) + " " + c.range);
    WriteFile(archive_path_, *c.archive);
    const Served served = GetFromFreshHandler(kBase + "a.bin", c.range);
    const int expected = c.status;
    EXPECT_EQ(served.status, expected);
    if (expected == 500) {
      EXPECT_EQ(served.type, "text/plain; charset=utf-8");
    }
  }
}

// What the server's watching threads may answer without waiting: only what memory decides.
TEST(ContentRequestHandlerImmediateTest, AnswersFromMemoryAloneAndLeavesTheRestToTheFullHandler) {
  TestFolder folder;
  const std::string archive_path = folder.File("UI.zip");
  // One byte over the small-entry limit, so this entry is never answered from memory.
  const Bytes large = NoiseBytes(CachedArchive::kSmallEntryLimit + 1, 9);
  WriteFile(archive_path, BuildZip({{"index.html", BytesOf("<html>hello</html>")},
                                    {"media/large.bin", large, {ZipCompression::kStore}}}));
  // Built with only three arguments, the handler uses its default mode, and the tests below show
  // that mode answering from memory.
  ContentRequestHandler handler{archive_path, kRun, settings::kContentPassword};
  const auto immediately = [&](const HttpRequest& request) -> std::optional<int> {
    std::optional<HttpReply> reply = handler.HandleImmediately(request);
    if (!reply) return std::nullopt;
    return Collect(std::move(*reply)).status;
  };

  // Before the archive is open only refusals and unnamed paths are decided; the directory
  // and the entries need the disk.
  EXPECT_EQ(immediately(Request(kBase + "index.html", "", "localhost:80", "192.168.1.2")), 403);
  EXPECT_EQ(immediately(Request(kBase + "index.html", "", "evil.example")), 403);
  EXPECT_EQ(immediately(Request(kBase)), 404);
  EXPECT_EQ(immediately(Request(kBase + "index.html")), std::nullopt);
  EXPECT_EQ(immediately(Request(kBase + "nothing.html")), std::nullopt);

  // Once read, small entries and missing names are answered from memory, with ranges; a
  // large entry still needs the disk.
  EXPECT_EQ(Collect(handler.Handle(Request(kBase + "index.html"))).status, 200);
  EXPECT_EQ(Collect(handler.Handle(Request(kBase + "media/large.bin"))).body, large);
  // Bytes 1 to 4 of "<html>hello</html>" are "html": index 0 is '<', then 'h', 't', 'm', 'l'.
  std::optional<HttpReply> page =
      handler.HandleImmediately(Request(kBase + "index.html", "bytes=1-4"));
  ASSERT_TRUE(page);
  const Served served = Collect(std::move(*page));
  EXPECT_EQ(served.status, 206);
  EXPECT_EQ(served.type, "text/html; charset=utf-8");
  EXPECT_EQ(served.body, BytesOf("html"));
  // The directory is in memory, so a missing name is now decided without the disk.
  EXPECT_EQ(immediately(Request(kBase + "nothing.html")), 404);
  EXPECT_EQ(immediately(Request(kBase + "media/large.bin")), std::nullopt);

  // The whole-entry mode reads everything again for every request: nothing is immediate.
  ContentRequestHandler whole{archive_path, kRun, settings::kContentPassword,
                              ContentServingMode::kWholeEntry};
  EXPECT_EQ(Collect(whole.Handle(Request(kBase + "index.html"))).status, 200);
  // Even after a served request, a whole-entry handler leaves every request to Handle.
  EXPECT_FALSE(whole.HandleImmediately(Request(kBase + "index.html")));
}

TEST(ContentRequestHandlerCopiedTest, ServesTheArchiveTheStartUpCopiedNotWhatTookItsNameSince) {
  // Another application sharing the data folder replaces the archive between this start's
  // copy and its first page request.
  TestFolder folder;
  const std::string archive_path = folder.File("UI.zip");
  WriteFile(archive_path, BuildZip({{"index.html", BytesOf("ours")}}));
  // Keep holds the stream opened now. The share flags let the file be renamed while it stays open.
  const auto copied = std::make_shared<CopiedArchive>();
  copied->Keep(std::make_shared<const platform::FileStream>(
      archive_path, platform::FileAccess::kRead, platform::FileCreation::kOpenExisting,
      platform::kShareRead | platform::kShareWrite | platform::kShareDelete));
  const std::string theirs = folder.File("theirs.zip");
  WriteFile(theirs, BuildZip({{"index.html", BytesOf("theirs")}}));
  // As the other application does it: the held file moves aside (Windows renames no file
  // over one that is open), theirs takes the name.
  std::filesystem::rename(platform::PathFromUtf8(archive_path),
                          platform::PathFromUtf8(folder.File("aside.zip")));
  std::filesystem::rename(platform::PathFromUtf8(theirs), platform::PathFromUtf8(archive_path));

  for (const ContentServingMode mode :
       {ContentServingMode::kStreamed, ContentServingMode::kWholeEntry}) {
    // Each handler gets the kept stream, so it reads the renamed file "ours" and not the archive
    // that now holds the path.
    ContentRequestHandler handler{archive_path, kRun, settings::kContentPassword, mode, copied};
    EXPECT_EQ(Collect(handler.Handle(Request(kBase + "index.html"))).body, BytesOf("ours"));
  }
  // Without a copy kept, the handler serves what the path holds.
  ContentRequestHandler by_path{archive_path, kRun, settings::kContentPassword};
  EXPECT_EQ(Collect(by_path.Handle(Request(kBase + "index.html"))).body, BytesOf("theirs"));
}

TEST(ContentRequestHandlerCopiedTest, ThePayloadInTheExecutableServesWhatItsCopiedArchiveServes) {
  // A first start serves the payload inside the executable while the archive is written.
  TestFolder folder;
  // 300 KiB stored and 90 KiB of text: large enough that their replies are not just small
  // in-memory copies.
  const Bytes large = NoiseBytes(300u << 10, 9);
  const Bytes archive = BuildZip({{"index.html", BytesOf("<p>page</p>")},
                                  {"media/large.bin", large, {packer::ZipCompression::kStore}},
                                  {"css/site.css", TextBytes(90u << 10)}});
  const std::string archive_path = folder.File("UI.zip");
  WriteFile(archive_path, archive);
  // The image before the payload, and a footer's room after it.
  Bytes executable(777 + archive.size() + 44, 0xEE);
  std::fill_n(executable.begin(), 777, std::uint8_t{0x4D});
  std::copy(archive.begin(), archive.end(), executable.begin() + 777);
  const std::string executable_path = folder.File("app");
  WriteFile(executable_path, executable);
  const auto payload = std::make_shared<CopiedArchive>();
  // The window starts at offset 777 and spans archive.size() bytes, so offsets inside the archive
  // are read relative to its start within the executable.
  payload->KeepWindow(platform::FileWindow{
      std::make_shared<const platform::FileStream>(executable_path, platform::FileAccess::kRead,
                                                   platform::FileCreation::kOpenExisting,
                                                   platform::kShareRead),
      777, static_cast<std::int64_t>(archive.size())});

  for (const ContentServingMode mode :
       {ContentServingMode::kStreamed, ContentServingMode::kWholeEntry}) {
    // absent.zip does not exist, so anything this handler serves must come from the payload
    // window.
    ContentRequestHandler from_payload{folder.File("absent.zip"), kRun, settings::kContentPassword,
                                       mode, payload};
    ContentRequestHandler from_archive{archive_path, kRun, settings::kContentPassword, mode};
    for (const auto& [path, range] :
         std::vector<std::pair<std::string, std::string>>{{"index.html", ""},
                                                          {"css/site.css", ""},
                                                          {"media/large.bin", ""},
                                                          {"media/large.bin", "bytes=200000-"},
                                                          {"media/large.bin", "bytes=-10"},
                                                          {"missing.txt", ""}}) {
      const Served ours = Collect(from_payload.Handle(Request(kBase + path, range)));
      const Served copied = Collect(from_archive.Handle(Request(kBase + path, range)));
      EXPECT_EQ(ours.status, copied.status) << path << " " << range;
      EXPECT_EQ(ours.body, copied.body) << path << " " << range;
    }
    // Besides agreeing with the plain archive, the payload must give back the exact bytes that
    // were packed.
    EXPECT_EQ(Collect(from_payload.Handle(Request(kBase + "media/large.bin"))).body, large);
  }
}

}  // namespace
}  // namespace velumbra
