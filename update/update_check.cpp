/*
 * Turns a signed update control file into an offer, then downloads and installs that offer.
 * CheckForUpdate fetches the control file into memory under a size cap and passes it to
 * JudgeUpdateControlFile. That function checks for a key, parses the file, verifies its ECDSA
 * P-256 signature, compares versions and resolves the file address before building an UpdateOffer.
 * DownloadAndInstallUpdate streams the offered file to the executable's path plus ".download"
 * while hashing it, accepts it only if size and SHA-256 match the signed values, then replaces the
 * executable. Every result carries a status and a log line from UpdateStatusLine.
 */
#include "update/update_check.h"

#include <filesystem>
#include <system_error>

#include "payload/base64.h"
#include "platform/executable_replacement.h"
#include "platform/file_stream.h"
#include "platform/utf8_path.h"
#include "update/update_location.h"

namespace velumbra {
namespace {

UpdateCheckResult NoOffer(UpdateStatus status, const std::string& text, int error_code = 0) {
  return {status, std::nullopt, UpdateStatusLine(text, status, error_code)};
}

UpdateDownloadResult DownloadEnd(UpdateStatus status, const std::string& text, int error_code = 0) {
  return {status, UpdateStatusLine(text, status, error_code)};
}

// Callers pass only failed fetches; network errors (and kOk) fall through to the client's own
// error text.
std::string FetchFailureText(const std::string& what, const platform::HttpGetResult& result) {
  switch (result.outcome) {
    case platform::HttpOutcome::kHttpError:
      return what + ": HTTP status " + std::to_string(result.status);
    case platform::HttpOutcome::kTooManyRedirects:
      return what + ": too many redirects";
    case platform::HttpOutcome::kTooLarge:
      return what + ": larger than allowed";
    case platform::HttpOutcome::kBadAddress:
      return what + ": not an http or https address";
    case platform::HttpOutcome::kCancelled:
      return what + ": cancelled";
    case platform::HttpOutcome::kOk:
    case platform::HttpOutcome::kNetworkError:
      break;
  }
  return what + ": " + result.error;
}

// The removal error goes into an error_code and is dropped, so it does not replace the failure
// being returned.
void RemoveQuietly(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(platform::PathFromUtf8(path), ignored);
}

}  // namespace

// Log format: the text, three spaces, the status as its integer value, three spaces, the error
// code (the HTTP status where a fetch supplied one, else 0).
std::string UpdateStatusLine(const std::string& text, UpdateStatus status, int error_code) {
  return text + "   " + std::to_string(static_cast<int>(status)) + "   " +
         std::to_string(error_code);
}

// Accepts only decoded bytes of exactly the key's length that start with 0x04, the uncompressed
// P-256 point form. The length test runs first, so bytes[0] is never read from an empty result.
std::optional<platform::EcP256PublicKey> UpdateKeyFromText(const std::string& text) {
  const Bytes bytes = DecodeBase64(text);
  platform::EcP256PublicKey key{};
  if (bytes.size() != key.size() || bytes[0] != 0x04) return std::nullopt;
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

UpdateCheckResult JudgeUpdateControlFile(ByteView control_file,
                                         const std::optional<platform::EcP256PublicKey>& key,
                                         const std::string& running_version,
                                         const std::string& update_url) {
  // Checks run in order, and each failure returns at once without an offer: key present, file
  // parses, signature verifies, versions readable and newer, address resolvable to http or https.
  if (!key) return NoOffer(UpdateStatus::kNoKey, "Update: the package carries no update key");
  const UpdateControlParse parse = ParseUpdateControlFile(control_file);
  if (!parse.file) {
    // An unsigned file is told apart from a broken one only for the log.
    const bool unsigned_file = parse.error == "control file is not signed";
    return NoOffer(unsigned_file ? UpdateStatus::kBadSignature : UpdateStatus::kMalformed,
                   "Update: " + parse.error);
  }
  // Nothing in the file is trusted before its signature holds.
  if (!platform::VerifyEcdsaP256Sha256(*key, parse.file->signed_part, parse.file->signature)) {
    return NoOffer(UpdateStatus::kBadSignature, "Update: the control file's signature is wrong");
  }
  const UpdateControlFields& fields = parse.file->fields;
  const auto announced = ParseUpdateVersion(fields.version);
  // An empty running version becomes a default UpdateVersion rather than counting as unreadable.
  const auto running =
      running_version.empty() ? UpdateVersion{} : ParseUpdateVersion(running_version);
  if (!announced || !running) {
    return NoOffer(UpdateStatus::kMalformed, "Update: unreadable version " + running_version);
  }
  if (!IsNewerVersion(*announced, *running)) {
    return NoOffer(UpdateStatus::kNoUpdate,
                   "Update: " + fields.version + " is not newer than " + running_version);
  }
  const auto address = ResolveUpdateFileAddress(update_url, fields.file);
  if (!address || !IsHttpAddress(*address)) {
    return NoOffer(UpdateStatus::kMalformed, "Update: bad file address " + fields.file);
  }
  // The display text falls back to the version string when the file gives none.
  UpdateOffer offer{fields.version, fields.display.empty() ? fields.version : fields.display,
                    fields.notes,   *address,
                    fields.size,    fields.sha256};
  return {UpdateStatus::kUpdateAvailable, std::move(offer),
          UpdateStatusLine("Update: " + fields.version + " is available",
                           UpdateStatus::kUpdateAvailable, 0)};
}

UpdateCheckResult CheckForUpdate(platform::HttpClient& client, const std::string& update_url,
                                 const std::optional<platform::EcP256PublicKey>& key,
                                 const std::string& running_version,
                                 const std::atomic<bool>* stop) {
  const std::string location = UpdateControlFileLocation(update_url);
  Bytes control_file;
  platform::HttpGetLimits limits;
  // The body is gathered in memory, hence the cap; stop lets the caller cancel the request.
  limits.max_body_bytes = kMaxUpdateControlFileSize;
  limits.stop = stop;
  const platform::HttpGetResult fetched =
      client.Get(location, limits, [&control_file](ByteView piece) {
        control_file.insert(control_file.end(), piece.begin(), piece.end());
        return true;
      });
  if (fetched.outcome != platform::HttpOutcome::kOk) {
    // The HTTP status goes in as the error code so the log line shows it.
    return NoOffer(UpdateStatus::kUnreachable, FetchFailureText("Update: " + location, fetched),
                   fetched.status);
  }
  return JudgeUpdateControlFile(control_file, key, running_version, update_url);
}

std::string UpdateDownloadPath(const std::string& executable_path) {
  return executable_path + ".download";
}

UpdateDownloadResult DownloadAndInstallUpdate(platform::HttpClient& client,
                                              const UpdateOffer& offer,
                                              const std::string& executable_path,
                                              const UpdateProgress& progress,
                                              const std::atomic<bool>* stop) {
  // kCreateAlways overwrites any leftover partial file, and kShareNone keeps others from opening
  // it during the download.
  const std::string partial = UpdateDownloadPath(executable_path);
  platform::Sha256Hasher hasher;
  std::uint64_t received = 0;
  platform::HttpGetResult fetched;
  try {
    platform::FileStream file(partial, platform::FileAccess::kWrite,
                              platform::FileCreation::kCreateAlways, platform::kShareNone);
    platform::HttpGetLimits limits;
    // The body may not exceed the signed size.
    limits.max_body_bytes = offer.size;
    limits.stop = stop;
    fetched = client.Get(offer.address, limits, [&](ByteView piece) {
      file.Write(piece.data(), piece.size());
      hasher.Update(piece);
      received += piece.size();
      // Without a progress callback the transfer continues; otherwise the callback's answer is
      // returned to the client.
      return !progress || progress(received, offer.size);
    });
  } catch (const std::exception& error) {
    // Errors from opening or writing the file become kDownloadFailed after the partial file is
    // removed.
    RemoveQuietly(partial);
    return DownloadEnd(UpdateStatus::kDownloadFailed, std::string("Update: ") + error.what());
  }
  if (fetched.outcome != platform::HttpOutcome::kOk) {
    RemoveQuietly(partial);
    // Cancellation gets its own status instead of kDownloadFailed.
    const bool cancelled = fetched.outcome == platform::HttpOutcome::kCancelled;
    return DownloadEnd(cancelled ? UpdateStatus::kCancelled : UpdateStatus::kDownloadFailed,
                       FetchFailureText("Update: " + offer.address, fetched), fetched.status);
  }
  // A short body fails the size test before the hash is finished. Both values come from the signed
  // control file.
  if (received != offer.size || hasher.Finish() != offer.sha256) {
    RemoveQuietly(partial);
    return DownloadEnd(UpdateStatus::kVerifyFailed,
                       "Update: " + offer.address + " differs from the signed size or SHA-256");
  }
  try {
    // Only a file that passed verification reaches replacement; a throw here removes it and
    // reports kInstallFailed.
    platform::ReplaceExecutable(executable_path, partial);
  } catch (const std::exception& error) {
    RemoveQuietly(partial);
    return DownloadEnd(UpdateStatus::kInstallFailed, std::string("Update: ") + error.what());
  }
  return DownloadEnd(UpdateStatus::kInstalled, "Update: " + offer.version + " installed");
}

}  // namespace velumbra
