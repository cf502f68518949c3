// The version set in place by the packer is the one the system reads from the file.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "extras/file_version.h"
#include "platform/process_env.h"
#include "platform/utf8_path.h"
#include "tests/unit/test_folder.h"
#include "tools/packer/packer_cli.h"

namespace velumbra::packer {
namespace {

using velumbra::testing::TestFolder;

// The StringFileInfo value `name` of the file's first translation, through the system's API.
std::wstring VersionText(const std::filesystem::path& file, const std::wstring& name) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return L"(no version information)";
  std::vector<BYTE> info(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, info.data())) return L"(unreadable)";
  void* text = nullptr;
  UINT length = 0;
  const std::wstring path = L"\\StringFileInfo\\040904B0\\" + name;
  if (!VerQueryValueW(info.data(), path.c_str(), &text, &length) || length == 0) return L"(none)";
  return std::wstring(static_cast<const wchar_t*>(text));
}

TEST(PeVersionWinTest, TheSystemReadsTheVersionSetByThePacker) {
  TestFolder folder;
  // A copy of this program, built with version 2.0.3.7 ("2.0.3.7" in its texts too).
  const std::filesystem::path copy = folder.path() / "versioned.exe";
  std::filesystem::copy_file(platform::PathFromUtf8(platform::ExecutablePath()), copy);
  const auto size = std::filesystem::file_size(copy);

  struct Case {
    const char* version;
    const wchar_t* text;  // the FileVersion text afterwards
  };
  const Case cases[] = {
      {"2.1.0.0", L"2.1.0.0"},   // fits: the text follows
      {"3.0.0.12", L"2.1.0.0"},  // longer than the room: the text stays
      {"1.0.0.0", L"1.0.0.0"},   // a lower version is set as given
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(RunPackerCommand({"add-resource", platform::PathToUtf8(copy), "--version", c.version},
                               out, err),
              0)
        << err.str();
    EXPECT_EQ(GetFileVersionString(platform::PathToUtf8(copy)), c.version);
    EXPECT_EQ(VersionText(copy, L"FileVersion"), c.text);
    EXPECT_EQ(std::filesystem::file_size(copy), size);
  }
}

}  // namespace
}  // namespace velumbra::packer
