#include "extras/resource_utils.h"

#include <filesystem>
#include <system_error>

#include "payload/base64.h"
#include "payload/own_resources.h"
#include "platform/file_stream.h"
#include "platform/utf8_path.h"

namespace velumbra {
namespace {

std::optional<Bytes> OwnRcData(std::string_view name) { return LoadOwnRcData(name); }

bool FileExists(const std::string& file_name) {
  std::error_code error;
  return std::filesystem::exists(platform::PathFromUtf8(file_name), error);
}

}  // namespace

void ExtractResourceToFile(const std::string& ResName, const std::string& FileName,
                           bool Overwrite) {
  ExtractResourceToFile(ResName, FileName, Overwrite, &OwnRcData);
}

void ExtractResourceToFile(const std::string& ResName, const std::string& FileName, bool Overwrite,
                           const ResourceLookup& Lookup) {
  if (!Overwrite && FileExists(FileName)) return;
  const std::optional<Bytes> data = Lookup(ResName);
  if (!data) return;
  platform::FileStream file(FileName, platform::FileAccess::kWrite,
                            platform::FileCreation::kCreateAlways, platform::kShareNone);
  file.Write(data->data(), data->size());
}

void LoadResourceBytes(const std::string& ResName, Bytes& bytes) {
  LoadResourceBytes(ResName, bytes, &OwnRcData);
}

void LoadResourceBytes(const std::string& ResName, Bytes& bytes, const ResourceLookup& Lookup) {
  if (std::optional<Bytes> data = Lookup(ResName)) bytes = std::move(*data);
}

std::unique_ptr<platform::MemoryStream> Base64ToStream(std::string_view Text) {
  // The stream is built at position 0, as the caller expects to read it from the start.
  return std::make_unique<platform::MemoryStream>(DecodeBase64(Text));
}

}  // namespace velumbra
