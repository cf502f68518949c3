// The packer's update verbs: key files, signed control files, and the key sealed into a
// package.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "payload/base64.h"
#include "payload/option_set.h"
#include "tests/unit/test_bytes.h"
#include "tests/unit/test_folder.h"
#include "tools/packer/options_document.h"
#include "tools/packer/pack_command.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/update_commands.h"
#include "tools/packer/update_keys.h"
#include "update/update_check.h"

namespace velumbra::packer {
namespace {

using velumbra::testing::HexBytes;
using velumbra::testing::TestFolder;
using velumbra::testing::TextBytes;

// One key in the forms `openssl ecparam -genkey`, `openssl pkcs8 -topk8` and
// `openssl ec -pubout` write.
constexpr const char* kSec1Pem =
    "-----BEGIN EC PRIVATE KEY-----\n"
    "MHcCAQEEIMbWOwAW/MskZ7S3swqDexHALtcnPnJrw19t3cYcfgFwoAoGCCqGSM49\n"
    "AwEHoUQDQgAEMOX9SSDc8TyCSDV6YRXYC5/xAgtVd0+tt2PQD4MWVByGQO2RvRbT\n"
    "KpNLDmAWIFuQ6cKgZ1lM5kVGUb091yROOw==\n"
    "-----END EC PRIVATE KEY-----\n";
constexpr const char* kPkcs8Pem =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgxtY7ABb8yyRntLez\n"
    "CoN7EcAu1yc+cmvDX23dxhx+AXChRANCAAQw5f1JINzxPIJINXphFdgLn/ECC1V3\n"
    "T623Y9APgxZUHIZA7ZG9FtMqk0sOYBYgW5DpwqBnWUzmRUZRvT3XJE47\n"
    "-----END PRIVATE KEY-----\n";
constexpr const char* kPublicPem =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEMOX9SSDc8TyCSDV6YRXYC5/xAgtV\n"
    "d0+tt2PQD4MWVByGQO2RvRbTKpNLDmAWIFuQ6cKgZ1lM5kVGUb091yROOw==\n"
    "-----END PUBLIC KEY-----\n";
constexpr const char* kPrivateHex =
    "c6d63b0016fccb2467b4b7b30a837b11c02ed7273e726bc35f6dddc61c7e0170";
constexpr const char* kPublicHex =
    "0430e5fd4920dcf13c8248357a6115d80b9ff1020b55774fadb763d00f8316541c"
    "8640ed91bd16d32a934b0e6016205b90e9c2a067594ce6454651bd3dd7244e3b";

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(UpdateKeyPemTest, ReadsOpenSslsFormsAndWritesThemBack) {
  const platform::EcP256PublicKey public_key = ParsePublicKeyPem(kPublicPem);
  EXPECT_EQ(Bytes(public_key.begin(), public_key.end()), HexBytes(kPublicHex));
  for (const char* pem : {kSec1Pem, kPkcs8Pem}) {
    const platform::EcP256KeyPair pair = ParsePrivateKeyPem(pem);
    EXPECT_EQ(Bytes(pair.private_key.begin(), pair.private_key.end()), HexBytes(kPrivateHex));
    EXPECT_EQ(pair.public_key, public_key);
  }
  EXPECT_EQ(PublicKeyPem(public_key), kPublicPem);
  EXPECT_EQ(PrivateKeyPem(ParsePrivateKeyPem(kSec1Pem)), kPkcs8Pem);

  EXPECT_THROW(ParsePublicKeyPem(kPkcs8Pem), PackError);
  EXPECT_THROW(ParsePrivateKeyPem(kPublicPem), PackError);
  std::string other_curve = kPublicPem;
  const auto curve = other_curve.find("zj0DAQcD");  // prime256v1's identifier ends in 07
  ASSERT_NE(curve, std::string::npos);
  other_curve[curve + 6] = 'g';  // ... and ends in 08 now
  EXPECT_THROW(ParsePublicKeyPem(other_curve), PackError);
}

TEST(UpdateSigningTest, KeygenThenSignUpdateGivesAControlFileThePackageAccepts) {
  TestFolder folder;
  const std::string private_path = folder.File("vendor-private.pem");
  const std::string public_path = folder.File("vendor-public.pem");
  GenerateUpdateKeys(private_path, public_path);
  EXPECT_THROW(GenerateUpdateKeys(private_path, folder.File("other.pem")), PackError);
  EXPECT_THROW(GenerateUpdateKeys(folder.File("other.pem"), public_path), PackError);
  EXPECT_FALSE(std::filesystem::exists(folder.File("other.pem")));

  WriteFile(folder.File("Demo"), "new executable bytes");
  WriteFile(folder.File("notes.txt"),
            "\xEF\xBB\xBF"
            "Faster start\r\n\r\n更快\n");
  SignUpdateRequest request;
  request.private_key_path = private_path;
  request.executable_path = folder.File("Demo");
  request.notes_path = folder.File("notes.txt");
  request.address = "builds/Demo-1.1";
  request.version = "1.1.0.0";
  request.display = "1.1.0";
  request.output_path = folder.File("NewVersion.txt");
  EXPECT_EQ(SignUpdate(request), "1.1.0.0");

  const std::string control = ReadFile(request.output_path);
  const auto key = ParsePublicKeyPem(ReadFile(public_path));
  const UpdateCheckResult result =
      JudgeUpdateControlFile(TextBytes(control), key, "1.0.0.0", "http://h/app");
  ASSERT_TRUE(result.offer) << result.log_line;
  EXPECT_EQ(result.offer->address, "http://h/app/builds/Demo-1.1");
  EXPECT_EQ(result.offer->display, "1.1.0");
  EXPECT_EQ(result.offer->notes, (std::vector<std::string>{"Faster start", "", "更快"}));
  EXPECT_EQ(result.offer->size, 20u);
  EXPECT_EQ(result.offer->sha256, platform::Sha256(TextBytes("new executable bytes")));

  // Another vendor's key does not accept it.
  EXPECT_EQ(JudgeUpdateControlFile(TextBytes(control), ParsePublicKeyPem(kPublicPem), "1.0",
                                   "http://h/app")
                .status,
            UpdateStatus::kBadSignature);

  request.version.clear();  // a file without a version resource needs --version
  request.output_path = folder.File("Other.txt");
  EXPECT_THROW(SignUpdate(request), PackError);
  EXPECT_FALSE(std::filesystem::exists(request.output_path));
}

TEST(UpdatePackTest, OnlineUpdateWithoutAKeyIsRefusedBeforeAnythingIsWritten) {
  TestFolder folder;
  WriteFile(folder.File("options.json"), R"({"EX_Create_Update": true, "EX_Update_URL": "x"})");
  PackRequest request;
  request.shell_path = folder.File("no-shell-needed");
  request.content_folder = folder.path().string();
  request.options_path = folder.File("options.json");
  request.output_path = folder.File("App");
  try {
    PackApplication(request, {});
    FAIL() << "packed without a key";
  } catch (const PackError& error) {
    EXPECT_NE(std::string(error.what()).find("--update-key"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(request.output_path));
}

TEST(UpdatePackTest, TheSealedKeyIsTheOneTheShellReads) {
  const std::string key_text = EncodeBase64(HexBytes(kPublicHex));
  const std::string vendor =
      PrepareOptionsForSealing(R"({"EX_Update_PublicKey": "forged", "EX_Create_Update": true})");
  const OptionSet options = ParseOptionSet(WithUpdateKeyMember(vendor, key_text));
  EXPECT_EQ(options.EX_Update_PublicKey, key_text);
  EXPECT_TRUE(options.EX_Create_Update);
  EXPECT_EQ(UpdateKeyFromText(options.EX_Update_PublicKey), ParsePublicKeyPem(kPublicPem));
  EXPECT_EQ(ParseOptionSet(WithUpdateKeyMember(" { } ", key_text)).EX_Update_PublicKey, key_text);
}

}  // namespace
}  // namespace velumbra::packer
