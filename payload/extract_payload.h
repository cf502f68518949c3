// Copies the content payload out of an executable that carries one.
#pragma once

#include <atomic>
#include <string>

#include "payload/payload_footer.h"
#include "platform/file_stream.h"

namespace velumbra {

inline constexpr std::size_t kPayloadCopyChunk = 1024 * 1024;

// What a copy that succeeded (or an archive in place that needs none) reports.
inline constexpr const char* kPayloadCopiedText = "A2_9: 附加数据解包成功";

// False, with the "A2_1" text in `message`, when `sourceFile` does not exist.
bool PayloadSourceExists(const std::string& sourceFile, std::string& message);

// Checks the footer of `sourceFile` and copies its payload to `destinationFile` (replaced
// when it exists). `message` is always set: an "A2_" text or the system's error text.
// Never throws.
bool ExtractPayload(const std::string& sourceFile, const std::string& destinationFile,
                    std::string& message);

// The copy step alone, from an executable already open whose `footer` passed the checks:
// creates `destinationFile` and copies the payload into it the quickest way the system offers.
// A set `stop` ends the copy at its next piece with the message "stopped". On failure the file
// it created is gone. Never throws.
bool CopyPayloadTo(const platform::FileStream& source, const PayloadFooter& footer,
                   const std::string& destinationFile, std::string& message,
                   const std::atomic<bool>* stop = nullptr);

}  // namespace velumbra
