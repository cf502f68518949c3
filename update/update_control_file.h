// The online update's control file ("NewVersion.txt"): a small UTF-8 text that a vendor signs
// with its private key. Lines end with LF:
//
//   VelumbraUpdate 1
//   Version: 1.1.0.0
//   Display: 1.1.0 (December 2026)
//   File: Demo-1.1.0.exe
//   Size: 1048576
//   SHA256: <64 hex digits>
//   Note: first line of the change notes
//   Note: second line
//   Signature: <Base64 of r and s, 64 bytes>
//
// The signature is ECDSA P-256 with SHA-256 over every byte before the "Signature: " line.
// Version, File, Size and SHA256 appear once each, Display at most once, Note any number of
// times in the order of the notes; no other field is allowed. File is an address, absolute
// (http or https) or relative to the update folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/signature.h"
#include "update/update_version.h"

namespace velumbra {

inline constexpr std::string_view kUpdateControlFileHeader = "VelumbraUpdate 1";
// Larger control files are not read at all.
inline constexpr std::size_t kMaxUpdateControlFileSize = 64 * 1024;

struct UpdateControlFields {
  std::string version;  // as written; parses with ParseUpdateVersion
  std::string display;  // empty: the version is shown
  std::string file;
  std::uint64_t size = 0;
  platform::Sha256Digest sha256{};
  std::vector<std::string> notes;

  bool operator==(const UpdateControlFields&) const = default;
};

struct ParsedUpdateControlFile {
  UpdateControlFields fields;
  Bytes signed_part;  // the bytes the signature covers
  platform::EcdsaP256Signature signature{};
};

// The parsed file, or the reason it is malformed in `error`. Nothing is verified here.
struct UpdateControlParse {
  std::optional<ParsedUpdateControlFile> file;
  std::string error;
};
UpdateControlParse ParseUpdateControlFile(ByteView text);

// The text up to the signature line; throws std::invalid_argument for fields the parser
// would refuse (a line break or control character in a value, a bad version, size 0).
std::string FormatUpdateControlBody(const UpdateControlFields& fields);

// `body` followed by its "Signature: " line.
std::string AppendUpdateSignature(const std::string& body,
                                  const platform::EcdsaP256Signature& signature);

std::string Sha256Hex(const platform::Sha256Digest& digest);

}  // namespace velumbra
