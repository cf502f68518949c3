// A Windows shell signed before packing or before its version is set: the signature would
// no longer match, so the packer takes it out and says so; a package signed afterwards opens.
#include "tools/packer/shell_signature.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "payload/payload_footer.h"
#include "payload/pe_certificate_table.h"
#include "tests/unit/minimal_pe.h"
#include "tests/unit/packer_command_runner.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"
#include "tools/packer/version_resource.h"

namespace velumbra::packer {
namespace {

using velumbra::testing::kMinimalPeSecurityEntry;
using velumbra::testing::MinimalPe;
using velumbra::testing::Outcome;
using velumbra::testing::ReadFile;
using velumbra::testing::RunWords;
using velumbra::testing::Set32;
using velumbra::testing::TestFolder;
using velumbra::testing::WithCertificateTable;
using velumbra::testing::WriteFile;

constexpr std::size_t kTableSize = 40;

Bytes Shell() {
  return MinimalPe(
      {{10, u"USER_DATA", Bytes(4096, ' ')}, {16, u"", BuildVersionInfo({1, 0, 0, 1})}});
}

Bytes WithDirectory(Bytes image, std::size_t offset, std::size_t size) {
  Set32(image, kMinimalPeSecurityEntry, offset);
  Set32(image, kMinimalPeSecurityEntry + 4, size);
  return image;
}

CertificateDirectory DirectoryOf(const Bytes& image) {
  platform::MemoryStream stream(image);
  const auto directory = ReadCertificateDirectory(stream);
  EXPECT_TRUE(directory.has_value());
  return directory.value_or(CertificateDirectory{});
}

TEST(ShellSignatureTest, RemovesTheTableThatEndsTheImageAndAlwaysClearsTheDirectory) {
  const Bytes shell = Shell();
  struct Case {
    const char* name;
    Bytes image;
    bool was_signed;
    std::size_t size_after;
  };
  const std::vector<Case> cases = {
      {"unsigned", shell, false, shell.size()},
      {"signed", WithCertificateTable(shell, kTableSize), true, shell.size()},
      {"table past the end", WithDirectory(shell, shell.size() + 8, kTableSize), true,
       shell.size()},
      {"table over the headers", WithDirectory(shell, 0, shell.size()), true, shell.size()},
      {"size 0, offset set", WithDirectory(shell, shell.size(), 0), true, shell.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = c.image;
    EXPECT_EQ(RemoveCertificateTable(image), c.was_signed);
    ASSERT_EQ(image.size(), c.size_after);
    EXPECT_EQ(DirectoryOf(image).table_offset, 0u);
    EXPECT_EQ(DirectoryOf(image).table_size, 0u);
    EXPECT_EQ(image, shell);
  }
}

class SignedShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_.path() / "content");
    WriteFile(folder_.File("content/index.html"), Bytes{'<', 'p', '>'});
    WriteFile(folder_.File("options.json"), Bytes{'{', '}'});
  }

  Outcome Pack(const Bytes& shell, const std::string& output) {
    WriteFile(folder_.File("shell.exe"), shell);
    return RunWords({"pack", "--shell", folder_.File("shell.exe"), "--content",
                     folder_.File("content"), "--options", folder_.File("options.json"), "--output",
                     output});
  }

  TestFolder folder_;
};

std::int64_t PayloadOffsetOf(const Bytes& package) {
  platform::MemoryStream stream(package);
  PayloadFooter footer;
  EXPECT_EQ(CheckPayloadFooter(stream, footer), "");
  return footer.PayloadOffset;
}

TEST_F(SignedShellTest, PackingASignedShellLeavesItsSignatureOutAndSaysSo) {
  const std::string package = folder_.File("app.exe");
  const Outcome plain = Pack(Shell(), package);
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out.find("signature"), std::string::npos) << plain.out;

  const Outcome from_signed = Pack(WithCertificateTable(Shell(), kTableSize), package);
  ASSERT_EQ(from_signed.code, 0) << from_signed.err;
  EXPECT_NE(from_signed.out.find("removed the code signature of " + folder_.File("shell.exe") +
                                 ": it no longer matches the changed file; sign the package "
                                 "after packing\n"),
            std::string::npos)
      << from_signed.out;
  const Bytes packed = ReadFile(package);
  EXPECT_EQ(PayloadOffsetOf(packed), static_cast<std::int64_t>(Shell().size()));
  EXPECT_EQ(DirectoryOf(packed).table_offset, 0u);
  EXPECT_EQ(DirectoryOf(packed).table_size, 0u);
}

TEST_F(SignedShellTest, APackageSignedAfterPackingIsInspectedAndExtracted) {
  ASSERT_EQ(Pack(Shell(), folder_.File("app.exe")).code, 0);
  WriteFile(folder_.File("signed.exe"),
            WithCertificateTable(ReadFile(folder_.File("app.exe")), kTableSize));

  const Outcome inspected = RunWords({"inspect", folder_.File("signed.exe")});
  EXPECT_EQ(inspected.code, 0) << inspected.err;
  EXPECT_NE(inspected.out.find("index.html"), std::string::npos) << inspected.out;
  const Outcome extracted = RunWords(
      {"extract", folder_.File("signed.exe"), "index.html", "--output", folder_.File("page.html")});
  EXPECT_EQ(extracted.code, 0) << extracted.err;
  EXPECT_EQ(ReadFile(folder_.File("page.html")), (Bytes{'<', 'p', '>'}));
  // Still a package: it is no shell to pack or to set a version on.
  EXPECT_NE(RunWords({"add-resource", folder_.File("signed.exe"), "--version", "1.2.0.0"})
                .err.find("already packaged"),
            std::string::npos);
}

TEST_F(SignedShellTest, SettingTheVersionOfASignedShellLeavesItsSignatureOutAndSaysSo) {
  const std::string plain = folder_.File("plain.exe");
  const std::string signed_shell = folder_.File("signed.exe");
  WriteFile(plain, Shell());
  WriteFile(signed_shell, WithCertificateTable(Shell(), kTableSize));

  const Outcome plain_set = RunWords({"add-resource", plain, "--version", "1.2.0.0"});
  ASSERT_EQ(plain_set.code, 0) << plain_set.err;
  EXPECT_EQ(plain_set.out, "");
  const Outcome signed_set = RunWords({"add-resource", signed_shell, "--version", "1.2.0.0"});
  ASSERT_EQ(signed_set.code, 0) << signed_set.err;
  EXPECT_EQ(signed_set.out, RemovedSignatureNote(signed_shell) + "\n");
  EXPECT_EQ(ReadFile(signed_shell), ReadFile(plain));
  EXPECT_NE(ReadFile(plain), Shell());
}

}  // namespace
}  // namespace velumbra::packer
