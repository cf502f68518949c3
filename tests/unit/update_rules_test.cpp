// The online update's portable rules: versions, the control file's location and format, and
// the judgement of a fetched control file.
#include <gtest/gtest.h>

#include <string>

#include "payload/base64.h"
#include "tests/unit/test_bytes.h"
#include "update/update_check.h"
#include "update/update_control_file.h"
#include "update/update_location.h"
#include "update/update_version.h"

namespace velumbra {
namespace {

using testing::TextBytes;

// ParseUpdateVersion takes one to four dot-separated decimal parts, each from 0 to 65535, and
// fills the missing ones with zero; leading zeros are read as decimal ("010" is 10). It returns
// nullopt for an empty part, a fifth part, a sign, a letter, a leading space, and any part above
// 65535, including a twelve-digit one.
TEST(UpdateVersionTest, ParsesUpToFourParts) {
  struct Case {
    std::string text;
    std::optional<UpdateVersion> expected;
  };
  const Case cases[] = {
      {"1.1.0.0", UpdateVersion{1, 1, 0, 0}},
      {"1.2", UpdateVersion{1, 2, 0, 0}},
      {"7", UpdateVersion{7, 0, 0, 0}},
      {"65535.0.0.65535", UpdateVersion{65535, 0, 0, 65535}},
      {"010.2", UpdateVersion{10, 2, 0, 0}},
      {"", std::nullopt},
      {"1..2", std::nullopt},
      {"1.2.", std::nullopt},
      {".1", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"65536", std::nullopt},
      {"1.-2", std::nullopt},
      {"1.2a", std::nullopt},
      {" 1.2", std::nullopt},
      {"999999999999", std::nullopt},
  };
  // Streaming the text names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(ParseUpdateVersion(c.text), c.expected) << c.text;
}

// IsNewerVersion is true only when the announced version is strictly greater, comparing parts from
// the left after padding with zeros. For example, "1.10" against "1.9" compares 10 with 9 and is
// newer, though "1.10" sorts first as text. "2" beats "1.65535.65535" on the first part alone, and
// equal versions are never newer.
TEST(UpdateVersionTest, NewerComparesPartByPart) {
  struct Case {
    std::string announced;
    std::string running;
    bool newer;
  };
  const Case cases[] = {
      {"1.1.0", "1.0.0.0", true},    {"1.0.0.0", "1.0", false},     {"1.0.0.1", "1.0", true},
      {"0.9.9.9", "1.0", false},     {"1.10", "1.9", true},         {"2", "1.65535.65535", true},
      {"1.0.0.0", "1.0.0.1", false}, {"1.2.3.4", "1.2.3.4", false},
  };
  for (const Case& c : cases) {
    // Every string in the table is a valid version under the previous test, so the unchecked
    // dereferences hold.
    EXPECT_EQ(IsNewerVersion(*ParseUpdateVersion(c.announced), *ParseUpdateVersion(c.running)),
              c.newer)
        << c.announced << " vs " << c.running;
  }
}

// The control file is always NewVersion.txt in the update folder, joined with exactly one slash
// whether or not the folder ends in one.
TEST(UpdateLocationTest, ControlFileInTheFolderWithOrWithoutTrailingSlash) {
  EXPECT_EQ(UpdateControlFileLocation("https://example.org/app/"),
            "https://example.org/app/NewVersion.txt");
  EXPECT_EQ(UpdateControlFileLocation("https://example.org/app"),
            "https://example.org/app/NewVersion.txt");
  // An empty update folder still yields a path, but not an HTTP address, so an unset folder gives
  // nothing fetchable.
  EXPECT_EQ(UpdateControlFileLocation(""), "/NewVersion.txt");
  EXPECT_FALSE(IsHttpAddress(UpdateControlFileLocation("")));
}

// A relative name made of plain segments is joined to the folder, and an http or https address,
// with the scheme in any case, is used as it stands. Everything else is refused: "." or ".."
// segments, a leading slash, a protocol-relative address, other schemes, backslashes, a query, an
// empty host and an empty segment.
TEST(UpdateLocationTest, FileAddressAbsoluteOrRelativeToTheFolder) {
  struct Case {
    std::string update_url;
    std::string file;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"http://h/app", "Demo.exe", "http://h/app/Demo.exe"},
      {"http://h/app/", "builds/1.1/Demo.exe", "http://h/app/builds/1.1/Demo.exe"},
      {"http://h/app/", "https://cdn.example/Demo.exe", "https://cdn.example/Demo.exe"},
      {"http://h/app/", "HTTP://cdn.example/Demo.exe", "HTTP://cdn.example/Demo.exe"},
      {"", "Demo.exe", "/Demo.exe"},
      {"http://h/app/", "../Demo.exe", std::nullopt},
      {"http://h/app/", "a/./Demo.exe", std::nullopt},
      {"http://h/app/", "/Demo.exe", std::nullopt},
      {"http://h/app/", "//evil/Demo.exe", std::nullopt},
      {"http://h/app/", "file:///etc/passwd", std::nullopt},
      {"http://h/app/", "ftp://h/Demo.exe", std::nullopt},
      {"http://h/app/", "a\\Demo.exe", std::nullopt},
      {"http://h/app/", "Demo.exe?x=1", std::nullopt},
      {"http://h/app/", "http:///Demo.exe", std::nullopt},
      {"http://h/app/", "a//Demo.exe", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveUpdateFileAddress(c.update_url, c.file), c.expected) << c.file;
  }
}

// A fixed key for the tests that sign here.
platform::EcP256KeyPair TestKey() {
  // The function-local static generates the pair once per test process, so every call in this file
  // signs and verifies with the same key.
  static const platform::EcP256KeyPair key = platform::GenerateEcP256KeyPair();
  return key;
}

// The display text and notes hold non-ASCII text, an empty note and a tab-led note, so the round
// trips below cover UTF-8 and blank lines.
UpdateControlFields SampleFields() {
  UpdateControlFields fields;
  fields.version = "1.1.0.0";
  fields.display = "1.1.0 (十二月)";
  fields.file = "Demo-1.1.0.exe";
  fields.size = 1234;
  fields.sha256 = platform::Sha256(TextBytes("new executable"));
  fields.notes = {"Faster start", "", "\tindented 更新"};
  return fields;
}

// Signs exactly the body's bytes and appends the signature line, so the signature covers the
// header and every field.
std::string Signed(const std::string& body, const platform::EcP256KeyPair& key = TestKey()) {
  return AppendUpdateSignature(body, platform::SignEcdsaP256Sha256(key, TextBytes(body)));
}

TEST(UpdateControlFileTest, FormattedFileParsesBack) {
  const std::string body = FormatUpdateControlBody(SampleFields());
  EXPECT_EQ(body.substr(0, 35), "VelumbraUpdate 1\nVersion: 1.1.0.0\nD");
  const std::string text = Signed(body);
  const UpdateControlParse parse = ParseUpdateControlFile(TextBytes(text));
  ASSERT_TRUE(parse.file) << parse.error;
  EXPECT_EQ(parse.file->fields, SampleFields());
  // signed_part is everything before the Signature line, which is byte for byte the formatted
  // body.
  EXPECT_EQ(parse.file->signed_part, TextBytes(body));
  EXPECT_TRUE(platform::VerifyEcdsaP256Sha256(TestKey().public_key, parse.file->signed_part,
                                              parse.file->signature));
}

TEST(UpdateControlFileTest, MalformedFilesAreRefused) {
  const std::string sha = std::string(64, 'a');
  // Base64 of 64 bytes is 88 characters ending in "==". The line is well formed but verifies under
  // no key, so every refusal below comes from the format, not from verification.
  const std::string sig = "Signature: " + EncodeBase64(Bytes(64, 7)) + "\n";
  // The four required fields with a 64-character hex hash; each case below breaks exactly one rule
  // around them.
  const std::string good_fields = "Version: 1.1\nFile: a.exe\nSize: 10\nSHA256: " + sha + "\n";
  struct Case {
    std::string name;
    std::string text;
  };
  // "short signature" decodes to only 3 bytes. "lax signature" cuts the 88 characters to 86,
  // dropping the "==" padding, so unpadded Base64 is refused. "too large" goes past
  // kMaxUpdateControlFileSize by its padding alone.
  const Case cases[] = {
      {"no header", good_fields + sig},
      {"other format version", "VelumbraUpdate 2\n" + good_fields + sig},
      {"unsigned", "VelumbraUpdate 1\n" + good_fields},
      {"signature not last", "VelumbraUpdate 1\n" + sig + good_fields},
      {"no final line break", "VelumbraUpdate 1\n" + good_fields + sig.substr(0, sig.size() - 1)},
      {"short signature", "VelumbraUpdate 1\n" + good_fields + "Signature: AAAA\n"},
      {"lax signature", "VelumbraUpdate 1\n" + good_fields +
                            "Signature: " + EncodeBase64(Bytes(64, 7)).substr(0, 86) + "\n"},
      {"missing size", "VelumbraUpdate 1\nVersion: 1.1\nFile: a.exe\nSHA256: " + sha + "\n" + sig},
      {"twice the version", "VelumbraUpdate 1\nVersion: 1.2\n" + good_fields + sig},
      {"bad version",
       "VelumbraUpdate 1\nVersion: 1.x\nFile: a.exe\nSize: 10\nSHA256: " + sha + "\n" + sig},
      {"size zero",
       "VelumbraUpdate 1\nVersion: 1.1\nFile: a.exe\nSize: 0\nSHA256: " + sha + "\n" + sig},
      {"size with sign",
       "VelumbraUpdate 1\nVersion: 1.1\nFile: a.exe\nSize: +10\nSHA256: " + sha + "\n" + sig},
      {"short hash", "VelumbraUpdate 1\nVersion: 1.1\nFile: a.exe\nSize: 10\nSHA256: abc\n" + sig},
      {"unknown field", "VelumbraUpdate 1\n" + good_fields + "Run: rm -rf /\n" + sig},
      {"carriage return", "VelumbraUpdate 1\r\n" + good_fields + sig},
      {"CR in a value", "VelumbraUpdate 1\n" + good_fields + "Note: a\rb\n" + sig},
      {"no space after colon", "VelumbraUpdate 1\n" + good_fields + "Note:x\n" + sig},
      {"bad UTF-8", "VelumbraUpdate 1\n" + good_fields + "Note: \xC3\x28\n" + sig},
      {"overlong UTF-8", "VelumbraUpdate 1\n" + good_fields + "Note: \xC0\xAF\n" + sig},
      {"empty", ""},
      {"too large",
       "VelumbraUpdate 1\n" + good_fields + std::string(kMaxUpdateControlFileSize, 'x') + sig},
  };
  // A refusal must give both no file and a non-empty error text.
  for (const Case& c : cases) {
    const UpdateControlParse parse = ParseUpdateControlFile(TextBytes(c.text));
    EXPECT_FALSE(parse.file) << c.name;
    EXPECT_FALSE(parse.error.empty()) << c.name;
  }
}

// Fields that the parser would refuse make the formatter throw std::invalid_argument, so no body
// it writes fails to parse.
TEST(UpdateControlFileTest, FormatterRefusesWhatTheParserWould) {
  // The generic lambda takes a mutation, applies it to fresh sample fields and expects the throw.
  auto refused = [](auto change) {
    UpdateControlFields fields = SampleFields();
    change(fields);
    EXPECT_THROW(FormatUpdateControlBody(fields), std::invalid_argument);
  };
  refused([](UpdateControlFields& f) { f.version = "1.x"; });
  refused([](UpdateControlFields& f) { f.size = 0; });
  refused([](UpdateControlFields& f) { f.file = ""; });
  refused([](UpdateControlFields& f) { f.notes.push_back("two\nlines"); });
  refused([](UpdateControlFields& f) { f.display = "a\rb"; });
}

TEST(UpdateJudgeTest, OutcomesOfAFetchedControlFile) {
  const std::string running = "1.0.0.0";
  const auto key = TestKey().public_key;
  auto with_version = [](const std::string& version) {
    UpdateControlFields fields = SampleFields();
    fields.version = version;
    return FormatUpdateControlBody(fields);
  };
  const std::string newer = Signed(with_version("1.1.0.0"));
  // Well formed and validly signed, but by a freshly generated key, so only the key check
  // separates it from "newer".
  const std::string other_key = Signed(with_version("1.1.0.0"), platform::GenerateEcP256KeyPair());
  std::string tampered = newer;
  // Swapping "Size: 1234" for "Size: 1235" keeps the length and the format, so the file still
  // parses. Only signature verification catches it, which gives kBadSignature rather than
  // kMalformed.
  tampered.replace(tampered.find("Size: 1234"), 10, "Size: 1235");
  struct Case {
    std::string name;
    std::string text;
    std::string running;
    UpdateStatus status;
  };
  // An empty running version counts as older than anything. An unsigned file is judged
  // kBadSignature here, though the parser alone refuses it. Only text the parser cannot read at
  // all gives kMalformed.
  const Case cases[] = {
      {"newer", newer, running, UpdateStatus::kUpdateAvailable},
      {"no version resource", newer, "", UpdateStatus::kUpdateAvailable},
      {"same version", Signed(with_version("1.0")), running, UpdateStatus::kNoUpdate},
      {"downgrade", Signed(with_version("0.9.9")), running, UpdateStatus::kNoUpdate},
      {"other key", other_key, running, UpdateStatus::kBadSignature},
      {"tampered", tampered, running, UpdateStatus::kBadSignature},
      {"unsigned", with_version("1.1.0.0"), running, UpdateStatus::kBadSignature},
      {"malformed", "hello\n", running, UpdateStatus::kMalformed},
  };
  for (const Case& c : cases) {
    const UpdateCheckResult result =
        JudgeUpdateControlFile(TextBytes(c.text), key, c.running, "http://h/app");
    EXPECT_EQ(result.status, c.status) << c.name;
    // An offer exists exactly when the status is kUpdateAvailable.
    EXPECT_EQ(result.offer.has_value(), c.status == UpdateStatus::kUpdateAvailable) << c.name;
    // The log line carries the status as its integer value between runs of three spaces, followed
    // by a 0, so renumbering UpdateStatus changes the logs.
    EXPECT_NE(result.log_line.find("   " + std::to_string(static_cast<int>(c.status)) + "   0"),
              std::string::npos)
        << c.name << ": " << result.log_line;
  }
  // Without a key the judge answers kNoKey, even for a validly signed newer file.
  const auto no_key = JudgeUpdateControlFile(TextBytes(newer), std::nullopt, running, "http://h/");
  EXPECT_EQ(no_key.status, UpdateStatus::kNoKey);
}

TEST(UpdateJudgeTest, OfferCarriesTheSignedFields) {
  const std::string text = Signed(FormatUpdateControlBody(SampleFields()));
  const UpdateCheckResult result =
      JudgeUpdateControlFile(TextBytes(text), TestKey().public_key, "1.0.5.0", "http://h/app/");
  ASSERT_TRUE(result.offer);
  EXPECT_EQ(result.offer->version, "1.1.0.0");
  EXPECT_EQ(result.offer->display, "1.1.0 (十二月)");
  EXPECT_EQ(result.offer->notes, SampleFields().notes);
  // The offer's address is the file name resolved against the update folder, here one that ends in
  // a slash.
  EXPECT_EQ(result.offer->address, "http://h/app/Demo-1.1.0.exe");
  EXPECT_EQ(result.offer->size, 1234u);
  EXPECT_EQ(result.offer->sha256, SampleFields().sha256);

  UpdateControlFields no_display = SampleFields();
  no_display.display.clear();
  const auto plain = JudgeUpdateControlFile(TextBytes(Signed(FormatUpdateControlBody(no_display))),
                                            TestKey().public_key, "1.0", "http://h/app/");
  ASSERT_TRUE(plain.offer);
  // With the display text empty, the offer shows the version text instead.
  EXPECT_EQ(plain.offer->display, "1.1.0.0");

  UpdateControlFields outside = SampleFields();
  outside.file = "../elsewhere.exe";
  const auto refused = JudgeUpdateControlFile(TextBytes(Signed(FormatUpdateControlBody(outside))),
                                              TestKey().public_key, "1.0", "http://h/app/");
  // The formatter accepts this name and the signature is good; the judge still refuses it when
  // resolving the address, which gives kMalformed.
  EXPECT_EQ(refused.status, UpdateStatus::kMalformed);
}

// Dropping the first byte of the uncompressed point leaves 64 bytes, which is refused. A 33-byte
// compressed form with prefix 0x02 is refused too, so only the full uncompressed encoding is read
// as a key.
TEST(UpdateJudgeTest, KeyTextIsTheBase64OfTheUncompressedPoint) {
  const auto key = TestKey().public_key;
  EXPECT_EQ(UpdateKeyFromText(EncodeBase64(key)), key);
  EXPECT_FALSE(UpdateKeyFromText(""));
  EXPECT_FALSE(UpdateKeyFromText(EncodeBase64(ByteView(key).subspan(1))));
  Bytes compressed(key.begin(), key.begin() + 33);
  compressed[0] = 0x02;
  EXPECT_FALSE(UpdateKeyFromText(EncodeBase64(compressed)));
}

}  // namespace
}  // namespace velumbra
