#include <windows.h>

#include <vector>

#include "extras/file_version.h"
#include "platform/win_text.h"

namespace velumbra {
namespace {

// The name travels in a buffer of 258 UTF-16 units: 257 characters and the terminator.
constexpr std::size_t kLongestVersionPath = 257;
constexpr DWORD kFixedInfoSignature = 0xFEEF04BD;

}  // namespace

std::string GetFileVersionString(const std::string& FileName) {
  const std::wstring path = platform::Utf8ToWide(FileName);
  if (path.size() > kLongestVersionPath) return {};
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<std::uint8_t> info(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, info.data())) return {};
  void* root = nullptr;
  UINT root_length = 0;
  if (!VerQueryValueW(info.data(), L"\\", &root, &root_length) || root == nullptr ||
      root_length < sizeof(VS_FIXEDFILEINFO)) {
    return {};
  }
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(root);
  if (fixed->dwSignature != kFixedInfoSignature) return {};
  return FileVersionText(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
}

}  // namespace velumbra
