#include "tools/packer/update_commands.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "extras/file_version.h"
#include "platform/file_stream.h"
#include "platform/partial_file.h"
#include "platform/private_file.h"
#include "platform/signature.h"
#include "platform/utf8_path.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/update_keys.h"
#include "update/update_signing.h"

namespace velumbra::packer {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path, const std::string& what) {
  std::error_code error;
  if (!fs::is_regular_file(platform::PathFromUtf8(path), error)) {
    throw PackError(what + " not found: " + path);
  }
  platform::FileStream file(path, platform::FileAccess::kRead,
                            platform::FileCreation::kOpenExisting, platform::kShareRead);
  const Bytes bytes = platform::ReadAll(file);
  return std::string(bytes.begin(), bytes.end());
}

// The notes file's lines, without a byte order mark, CR before LF or a last empty line.
std::vector<std::string> NoteLines(std::string text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The executable's size and SHA-256, read in pieces.
void MeasureFile(const std::string& path, std::uint64_t& size, platform::Sha256Digest& digest) {
  platform::FileStream file(path, platform::FileAccess::kRead,
                            platform::FileCreation::kOpenExisting, platform::kShareRead);
  platform::Sha256Hasher hasher;
  Bytes buffer(1 << 20);
  size = 0;
  for (;;) {
    const std::size_t count = file.Read(buffer.data(), buffer.size());
    if (count == 0) break;
    hasher.Update(ByteView(buffer.data(), count));
    size += count;
  }
  digest = hasher.Finish();
}

// Written beside the target and moved into place, so a failure leaves no half file.
void WriteWhole(const std::string& path, const std::string& text) {
  try {
    platform::PartialFile partial(path);
    partial.stream().Write(text.data(), text.size());
    partial.Commit();
  } catch (const std::exception& failure) {
    throw PackError("cannot write " + path + ": " + failure.what());
  }
}

}  // namespace

void GenerateUpdateKeys(const std::string& private_key_path, const std::string& public_key_path) {
  std::error_code error;
  for (const std::string& path : {private_key_path, public_key_path}) {
    if (fs::exists(platform::PathFromUtf8(path), error)) {
      throw PackError(path + " exists already; a key file is never overwritten");
    }
  }
  const platform::EcP256KeyPair key = platform::GenerateEcP256KeyPair();
  const std::string private_pem = PrivateKeyPem(key);
  try {
    platform::WritePrivateFile(private_key_path, AsBytes(private_pem));
  } catch (const std::runtime_error& failure) {
    throw PackError(failure.what());
  }
  WriteWhole(public_key_path, PublicKeyPem(key.public_key));
}

std::string SignUpdate(const SignUpdateRequest& request) {
  const platform::EcP256KeyPair key =
      ParsePrivateKeyPem(ReadText(request.private_key_path, "private key"));
  std::error_code error;
  if (!fs::is_regular_file(platform::PathFromUtf8(request.executable_path), error)) {
    throw PackError("executable not found: " + request.executable_path);
  }
  UpdateControlFields fields;
  fields.version =
      request.version.empty() ? GetFileVersionString(request.executable_path) : request.version;
  if (fields.version.empty()) {
    throw PackError(request.executable_path +
                    " has no file version: give the version with --version");
  }
  fields.display = request.display;
  fields.file = request.address;
  fields.notes = NoteLines(ReadText(request.notes_path, "notes file"));
  MeasureFile(request.executable_path, fields.size, fields.sha256);
  std::string control_file;
  try {
    control_file = SignUpdateControlFile(fields, key);
  } catch (const std::invalid_argument& refused) {
    throw PackError(refused.what());
  }
  WriteWhole(request.output_path, control_file);
  return fields.version;
}

}  // namespace velumbra::packer
