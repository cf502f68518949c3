// The online update's work off the UI thread: reading and judging the signed control file,
// downloading the new executable beside the running one and putting it in place. Every
// failure ends quietly with a line for the log; only a verified file replaces anything.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/http_client.h"
#include "platform/signature.h"
#include "update/update_control_file.h"

namespace velumbra {

// A newer version, announced by a control file that the vendor's key has signed.
struct UpdateOffer {
  std::string version;  // the announced version, "1.1.0.0"
  std::string display;  // what the what's-new window shows as the latest version
  std::vector<std::string> notes;
  std::string address;  // where the new executable is
  std::uint64_t size = 0;
  platform::Sha256Digest sha256{};
};

enum class UpdateStatus {
  kUpdateAvailable = 0,
  kNoUpdate = 1,        // the announced version is not newer
  kUnreachable = 2,     // the control file could not be fetched
  kMalformed = 3,       // the control file could not be read
  kBadSignature = 4,    // unsigned for this key, or signed by another key
  kNoKey = 5,           // the package carries no key to check with
  kDownloadFailed = 6,  // the new executable could not be fetched whole
  kVerifyFailed = 7,    // its size or SHA-256 differ from the signed ones
  kCancelled = 8,
  kInstallFailed = 9,
  kInstalled = 10,
};

// The log line of a step: the status text, three blanks, the status code, three blanks and
// the error code (the HTTP status where there is one).
std::string UpdateStatusLine(const std::string& text, UpdateStatus status, int error_code);

struct UpdateCheckResult {
  UpdateStatus status = UpdateStatus::kNoUpdate;
  std::optional<UpdateOffer> offer;  // set with kUpdateAvailable
  std::string log_line;
};

// Judges the bytes of a control file: well formed, signed by `key`, newer than
// `running_version` (the running executable's file version; empty text counts as 0.0.0.0).
UpdateCheckResult JudgeUpdateControlFile(ByteView control_file,
                                         const std::optional<platform::EcP256PublicKey>& key,
                                         const std::string& running_version,
                                         const std::string& update_url);

// The vendor's key as the package carries it (Base64 of the 65-byte point); nullopt for
// anything else.
std::optional<platform::EcP256PublicKey> UpdateKeyFromText(const std::string& text);

// Fetches the control file from `update_url` (at most kMaxUpdateControlFileSize bytes) and
// judges it.
UpdateCheckResult CheckForUpdate(platform::HttpClient& client, const std::string& update_url,
                                 const std::optional<platform::EcP256PublicKey>& key,
                                 const std::string& running_version,
                                 const std::atomic<bool>* stop = nullptr);

// Called with the bytes so far and the signed size; false cancels the download.
using UpdateProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Where a download is written before it replaces `executable_path`.
std::string UpdateDownloadPath(const std::string& executable_path);

struct UpdateDownloadResult {
  UpdateStatus status = UpdateStatus::kDownloadFailed;
  std::string log_line;
};

// Downloads the offer into UpdateDownloadPath (at most the signed size), checks its size and
// SHA-256 and, only when both match, replaces `executable_path` with it
// (platform::ReplaceExecutable). On any failure the partial file is removed and the
// executable is untouched.
UpdateDownloadResult DownloadAndInstallUpdate(platform::HttpClient& client,
                                              const UpdateOffer& offer,
                                              const std::string& executable_path,
                                              const UpdateProgress& progress,
                                              const std::atomic<bool>* stop = nullptr);

}  // namespace velumbra
