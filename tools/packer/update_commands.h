// The vendor's side of the online update: making the key pair and signing a control file.
#pragma once

#include <string>

namespace velumbra::packer {

// Writes a new P-256 key pair: the private key readable by its owner only, the public key
// for `pack --update-key`. Refuses to overwrite either file.
void GenerateUpdateKeys(const std::string& private_key_path, const std::string& public_key_path);

struct SignUpdateRequest {
  std::string private_key_path;
  std::string executable_path;  // the new executable, as it will be downloaded
  std::string notes_path;       // UTF-8 text, one note per line
  std::string address;          // absolute, or relative to the update folder
  std::string version;          // empty: the new executable's file version
  std::string display;          // empty: the control file has no Display line
  std::string output_path;
};

// Writes the signed control file; returns the version it announces. Throws PackError.
std::string SignUpdate(const SignUpdateRequest& request);

}  // namespace velumbra::packer
