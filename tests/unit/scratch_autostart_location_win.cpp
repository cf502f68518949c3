#include <windows.h>

#include <string>

#include "platform/win_text.h"
#include "tests/unit/scratch_autostart_location.h"
#include "tests/unit/unique_test_name.h"

namespace velumbra::testing {

namespace {
constexpr char kScratchParent[] = "Software\\Velumbra-tests";
}

ScratchAutostartLocation::ScratchAutostartLocation() {
  root_ = std::string(kScratchParent) + "\\" + UniqueTestName("autostart");
  location_ = root_ + "\\Run";
  // Key names are at most 255 characters.
  unwritable_location_ = root_ + "\\" + std::string(300, 'k');
}

ScratchAutostartLocation::~ScratchAutostartLocation() {
  ::RegDeleteTreeW(HKEY_CURRENT_USER, platform::Utf8ToWide(root_).c_str());
  // Fails, as it should, while another test still has a key below it.
  ::RegDeleteKeyW(HKEY_CURRENT_USER, platform::Utf8ToWide(kScratchParent).c_str());
}

}  // namespace velumbra::testing
