// Copies the content payload out of an executable that carries one.
#pragma once

#include <string>

namespace velumbra {

inline constexpr std::size_t kPayloadCopyChunk = 1024 * 1024;

// Checks the footer of `sourceFile` and copies its payload to `destinationFile` (replaced
// when it exists). `message` is always set: an "A2_" text or the system's error text.
// Never throws.
bool ExtractPayload(const std::string& sourceFile, const std::string& destinationFile,
                    std::string& message);

}  // namespace velumbra
