#include <filesystem>
#include <fstream>

#include "tests/unit/scratch_autostart_location.h"
#include "tests/unit/unique_test_name.h"

namespace velumbra::testing {

namespace fs = std::filesystem;

ScratchAutostartLocation::ScratchAutostartLocation() {
  const fs::path root = fs::temp_directory_path() / UniqueTestName("velumbra-autostart");
  fs::create_directories(root);
  root_ = root.string();
  location_ = (root / "config" / "autostart").string();
  // Below a regular file no folder can be made, whoever runs the tests (root too).
  std::ofstream(root / "file") << "x";
  unwritable_location_ = (root / "file" / "autostart").string();
}

ScratchAutostartLocation::~ScratchAutostartLocation() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

}  // namespace velumbra::testing
