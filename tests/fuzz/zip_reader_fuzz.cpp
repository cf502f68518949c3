// Hostile archives: list the directory and read every entry, whole and in small chunks.
// Only ZipError may come out, and nothing may crash, hang or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "payload/zip_directory.h"
#include "payload/zip_entry_reader.h"
#include "payload/zip_error.h"
#include "payload/zip_read.h"
#include "platform/stream.h"
#include "velumbra/build_settings.h"

namespace {

using velumbra::ZipDirectory;
using velumbra::ZipEntryReader;
using velumbra::ZipError;

constexpr std::size_t kMaxEntriesRead = 64;

void ReadInChunks(velumbra::platform::Stream& archive, const velumbra::ZipEntryInfo& entry) {
  try {
    const std::string password(velumbra::settings::kContentPassword);
    ZipEntryReader reader(archive, entry, password);
    std::uint8_t buffer[97];
    while (reader.Read(buffer) != 0) {
    }
  } catch (const ZipError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velumbra::platform::MemoryStream archive(velumbra::Bytes(data, data + size));
  try {
    const ZipDirectory directory = ZipDirectory::Read(archive);
    std::size_t read = 0;
    for (const auto& entry : directory.entries()) {
      if (read++ == kMaxEntriesRead) break;
      try {
        velumbra::ReadZipEntry(archive, entry.name, velumbra::settings::kContentPassword);
      } catch (const ZipError&) {
      }
      ReadInChunks(archive, entry);
    }
  } catch (const ZipError&) {
  }
  return 0;
}
