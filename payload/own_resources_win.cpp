// Windows: the real resource section, through the resource API.
#include <windows.h>

#include "payload/own_resources.h"
#include "platform/win_text.h"

namespace velumbra {

std::optional<Bytes> LoadOwnRcData(std::string_view name) {
  const std::wstring wide_name = platform::Utf8ToWide(name);
  HRSRC resource = ::FindResourceW(nullptr, wide_name.c_str(), MAKEINTRESOURCEW(10));
  if (resource == nullptr) return std::nullopt;
  const DWORD size = ::SizeofResource(nullptr, resource);
  HGLOBAL loaded = ::LoadResource(nullptr, resource);
  const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (data == nullptr) return std::nullopt;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return Bytes(bytes, bytes + size);
}

}  // namespace velumbra
