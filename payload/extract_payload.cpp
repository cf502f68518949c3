/*
 * Copies an executable's appended payload to a destination file. ExtractPayload checks that the
 * source exists, opens it and validates the footer, then hands off to CopyPayloadTo. CopyPayloadTo
 * writes the payload's byte range in pieces and deletes its own partial output on failure. Every
 * path reports through `message` instead of throwing.
 */
#include "payload/extract_payload.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/utf8_path.h"

namespace velumbra {

using platform::FileAccess;
using platform::FileCreation;
using platform::FileStream;

namespace {

// Pieces large enough that the system's copy runs at its full speed, small enough that a
// stopped copy ends soon.
constexpr std::int64_t kCopyPiece = std::int64_t{64} << 20;

}  // namespace

bool CopyPayloadTo(const FileStream& source, const PayloadFooter& footer,
                   const std::string& destinationFile, std::string& message,
                   const std::atomic<bool>* stop) {
  bool destination_created = false;
  try {
    FileStream destination(destinationFile, FileAccess::kWrite, FileCreation::kCreateAlways,
                           platform::kShareRead);
    destination_created = true;
    // Reads from PayloadOffset + done in pieces of at most 64 MiB; a 150 MiB payload takes pieces
    // of 64, 64 and 22 MiB, and `stop` is checked before each.
    for (std::int64_t done = 0; done < footer.PayloadSize;) {
      // Throwing lands in the catch below, so a stopped copy reports "stopped" and its partial
      // file is removed like any other failure.
      if (stop && stop->load()) throw platform::FileError("stopped");
      const std::int64_t piece = std::min(kCopyPiece, footer.PayloadSize - done);
      source.CopyRangeTo(footer.PayloadOffset + done, piece, destination);
      done += piece;
    }
    message = kPayloadCopiedText;
    return true;
  } catch (const std::exception& failure) {
    message = failure.what();
  }
  // Only a file this call created can be half-written; one it failed to open is not ours.
  std::error_code error;
  if (destination_created) std::filesystem::remove(platform::PathFromUtf8(destinationFile), error);
  return false;
}

bool PayloadSourceExists(const std::string& sourceFile, std::string& message) {
  std::error_code error;
  if (std::filesystem::exists(platform::PathFromUtf8(sourceFile), error)) return true;
  message = "A2_1: 源文件 " + sourceFile + " 不存在";
  return false;
}

bool ExtractPayload(const std::string& sourceFile, const std::string& destinationFile,
                    std::string& message) {
  message.clear();
  // The existence check comes first so a missing file gets its own message rather than the open
  // error.
  if (!PayloadSourceExists(sourceFile, message)) return false;
  try {
    FileStream source(sourceFile, FileAccess::kRead, FileCreation::kOpenExisting,
                      platform::kShareRead);
    PayloadFooter footer;
    message = CheckPayloadFooter(source, footer);
    if (!message.empty()) return false;
    return CopyPayloadTo(source, footer, destinationFile, message);
  } catch (const std::exception& failure) {
    message = failure.what();
  }
  return false;
}

}  // namespace velumbra
