#include "platform/partial_file.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/crypto.h"
#include "platform/hex_text.h"
#include "platform/utf8_path.h"

namespace velumbra::platform {
namespace {

std::string RandomHex() {
  std::array<std::uint8_t, 8> bytes{};
  FillRandom(bytes.data(), bytes.size());
  return HexText(bytes, HexCase::kLower);
}

}  // namespace

PartialFile::PartialFile(const std::string& utf8_target)
    : target_(utf8_target),
      path_(utf8_target + "." + RandomHex() + ".partial"),
      stream_(path_, FileAccess::kReadWrite, FileCreation::kCreateNew, kShareNone) {}

PartialFile::~PartialFile() {
  if (committed_) return;
  stream_.Close();
  std::error_code ignored;
  std::filesystem::remove(PathFromUtf8(path_), ignored);
}

void PartialFile::Commit() {
  stream_.Close();  // Windows renames no open file
  std::error_code error;
  std::filesystem::rename(PathFromUtf8(path_), PathFromUtf8(target_), error);
  if (error) throw FileError("cannot rename " + path_ + " to " + target_ + ": " + error.message());
  committed_ = true;
}

}  // namespace velumbra::platform
