// Resources of the executable and Base64 data as files, byte arrays and streams.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/stream.h"

namespace velumbra {

// Finds an RCDATA resource by name (case-insensitively); nullopt when there is none.
using ResourceLookup = std::function<std::optional<Bytes>(std::string_view name)>;

// Writes the executable's RCDATA resource to FileName, creating or replacing it. Nothing
// happens when the file exists and Overwrite is false, or when there is no such resource.
// A write error raises platform::FileError.
void ExtractResourceToFile(const std::string& ResName, const std::string& FileName, bool Overwrite);
void ExtractResourceToFile(const std::string& ResName, const std::string& FileName, bool Overwrite,
                           const ResourceLookup& Lookup);

// Bytes becomes the resource's contents; without such a resource it is left unchanged.
void LoadResourceBytes(const std::string& ResName, Bytes& bytes);
void LoadResourceBytes(const std::string& ResName, Bytes& bytes, const ResourceLookup& Lookup);

// The decoded bytes in a new stream at position 0. Decoding is lenient: characters outside
// the Base64 alphabet are skipped rather than refused.
std::unique_ptr<platform::MemoryStream> Base64ToStream(std::string_view Text);

}  // namespace velumbra
