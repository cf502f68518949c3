#include "tools/packer/pack_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "payload/payload_footer.h"
#include "payload/resource_block.h"
#include "platform/bytes.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"
#include "tools/packer/pack_errors.h"

namespace velumbra::packer {
namespace {

using testing::ReadFile;
using testing::Slice;
using testing::TestFolder;
using testing::WriteFile;

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A stand-in Linux shell: an ELF signature, code bytes that happen to hold the resource
// magic, and the block of its own resources that the build appends.
Bytes FreshLinuxShell() {
  Bytes shell = TextBytes(std::string("\x7F"
                                      "ELF",
                                      4) +
                          std::string(200, 'x') + "VLMBRSRC" + std::string(100, 'y'));
  ResourceBlock own;
  own.Put({kResourceTypeVersion, "1", TextBytes("version")});
  const Bytes block = SerializeResourceBlock(own);
  shell.insert(shell.end(), block.begin(), block.end());
  return shell;
}

class PackCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_.path() / "content");
    WriteFile(folder_.File("content/index.html"), TextBytes(std::string(5000, 'h')));
    WriteFile(folder_.File("options.json"), TextBytes("{\"EX_Title_String\":\"T\"}"));
  }

  void Pack(const std::string& shell, const std::string& output) {
    PackRequest request;
    request.shell_path = shell;
    request.content_folder = folder_.File("content");
    request.options_path = folder_.File("options.json");
    request.output_path = output;
    PackApplication(request, {});
  }

  TestFolder folder_;
};

TEST_F(PackCommandTest, RefusesAPackedExecutableAsTheShellWholeOrCutShort) {
  WriteFile(folder_.File("shell"), FreshLinuxShell());
  Pack(folder_.File("shell"), folder_.File("app"));
  const Bytes packed = ReadFile(folder_.File("app"));
  FooterBytes footer{};
  std::copy(packed.end() - kPayloadFooterSize, packed.end(), footer.begin());
  const auto payload_offset = static_cast<std::size_t>(DecodePayloadFooter(footer).PayloadOffset);

  struct Case {
    const char* name;
    std::size_t kept;
  };
  const Case cases[] = {
      {"whole package", packed.size()},
      {"footer cut off", packed.size() - 10},
      {"cut inside the content", payload_offset + (packed.size() - payload_offset) / 2},
      {"only the image and its configuration", payload_offset},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(folder_.File("used-as-shell"), Slice(packed, 0, c.kept));
    try {
      Pack(folder_.File("used-as-shell"), folder_.File("again"));
      ADD_FAILURE() << "a packed executable was accepted as the shell";
    } catch (const PackError& error) {
      EXPECT_NE(std::string(error.what()).find("already a packaged application"), std::string::npos)
          << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "again"));
  }
}

TEST_F(PackCommandTest, PacksAFreshShellWhoseCodeHoldsTheResourceMagic) {
  WriteFile(folder_.File("shell"), FreshLinuxShell());
  Pack(folder_.File("shell"), folder_.File("app"));
  EXPECT_GT(ReadFile(folder_.File("app")).size(), FreshLinuxShell().size());
}

}  // namespace
}  // namespace velumbra::packer
