#include "tools/packer/pack_command.h"

#include <filesystem>

#include "extras/local_time.h"
#include "extras/ole_date_time.h"
#include "payload/base64.h"
#include "payload/option_set.h"
#include "payload/payload_footer.h"
#include "platform/ansi_codepage.h"
#include "platform/file_stream.h"
#include "platform/partial_file.h"
#include "platform/utf8_path.h"
#include "tools/packer/content_folder.h"
#include "tools/packer/options_check.h"
#include "tools/packer/options_document.h"
#include "tools/packer/options_forms.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/pe_resources.h"
#include "tools/packer/shell_image.h"
#include "tools/packer/update_keys.h"
#include "tools/packer/vendor_brand.h"
#include "tools/packer/zip_writer.h"
#include "velumbra/build_settings.h"

namespace velumbra::packer {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
using platform::FileAccess;
using platform::FileCreation;
using platform::FileStream;

Bytes ReadSmallFile(const std::string& utf8_path, const std::string& what) {
  std::error_code error;
  const fs::path path = platform::PathFromUtf8(utf8_path);
  if (!fs::is_regular_file(path, error)) throw PackError(what + " not found: " + utf8_path);
  constexpr std::uintmax_t kMaxSmallFileSize = std::uintmax_t{64} * 1024;
  if (fs::file_size(path, error) > kMaxSmallFileSize)
    throw PackError(what + " too large: " + utf8_path);
  FileStream file(utf8_path, FileAccess::kRead, FileCreation::kOpenExisting, platform::kShareRead);
  return platform::ReadAll(file);
}

std::string ReadOptionsFile(const std::string& utf8_path) {
  std::error_code error;
  const fs::path path = platform::PathFromUtf8(utf8_path);
  if (!fs::is_regular_file(path, error)) throw PackError("options file not found: " + utf8_path);
  if (fs::file_size(path, error) > kMaxOptionsFileSize) {
    throw PackError("options file too large: " + utf8_path);
  }
  FileStream file(utf8_path, FileAccess::kRead, FileCreation::kOpenExisting, platform::kShareRead);
  const Bytes bytes = platform::ReadAll(file);
  return std::string(bytes.begin(), bytes.end());
}

double PackingTime(const PackRequest& request) {
  return request.build_time.value_or(DateTimeToOleDate(CurrentLocalDateTime()));
}

// The vendor's file checked against the option table and in the forms the shell stores.
// Problems refuse the pack, or with allow_unknown become warnings.
std::string CheckedOptions(const PackRequest& request, std::vector<std::string>& warnings) {
  std::string text = ReadOptionsFile(request.options_path);
  if (text.starts_with(kUtf8ByteOrderMark)) text.erase(0, kUtf8ByteOrderMark.size());
  PrepareOptionsForSealing(text);  // refuses text that is no JSON object
  std::vector<std::string> lines;
  for (const OptionProblem& problem : CheckOptionsText(text)) {
    lines.push_back(ProblemLine(request.options_path, problem));
  }
  if (!lines.empty() && !request.allow_unknown) throw OptionsRefused(lines);
  for (const std::string& line : lines) warnings.push_back("warning: " + line);
  return WithStoredForms(text, PackingTime(request));
}

// The options as the shell will read them, with the vendor's update key sealed in. A package
// that updates itself must carry the key that its control files are checked with.
std::string SealedOptionsWithUpdateKey(const PackRequest& request,
                                       std::vector<std::string>& warnings) {
  const std::string prepared = PrepareOptionsForSealing(CheckedOptions(request, warnings));
  if (request.update_key_path.empty()) {
    if (ParseOptionSet(prepared).EX_Create_Update) {
      throw PackError(
          "EX_Create_Update is on, but no update key was given: pass the vendor's public key "
          "with --update-key PUBLIC.pem (velumbra-pack keygen makes a key pair)");
    }
    return SealOptionsDocument(prepared);
  }
  const Bytes pem = ReadSmallFile(request.update_key_path, "update key");
  const platform::EcP256PublicKey key =
      ParsePublicKeyPem(std::string_view(reinterpret_cast<const char*>(pem.data()), pem.size()));
  return SealOptionsDocument(WithUpdateKeyMember(prepared, EncodeBase64(key)));
}

// Puts the sealed configuration where the target's shell looks for it.
void PlaceUserData(ShellImage& shell, const std::string& sealed) {
  const ByteView data = AsBytes(sealed);
  if (shell.target == ShellTarget::kWindows) {
    WritePeRcData(shell.image, "USER_DATA", data, settings::kUserDataCapacity);
  } else {
    shell.resources.Put({kResourceTypeRcData, "USER_DATA", Bytes(data.begin(), data.end())});
  }
}

void WriteContentArchive(const std::vector<ContentFile>& files, platform::Stream& out,
                         const ProgressSink& progress) {
  PackProgress state;
  state.files_total = files.size();
  for (const auto& file : files) state.bytes_total += file.size;

  ZipWriter writer(out, platform::Utf8ToAnsi(settings::kContentPassword));
  for (const auto& file : files) {
    FileStream input(platform::PathToUtf8(file.path), FileAccess::kRead,
                     FileCreation::kOpenExisting, platform::kShareRead);
    ZipEntryOptions options;
    options.compression = CompressionForName(file.entry_name);
    writer.AddEntry(file.entry_name, input, options);
    ++state.files_done;
    state.bytes_done += file.size;
    if (progress) progress(state);
  }
  writer.Finish();
}

void WritePackage(FileStream& out, const ShellImage& shell, const std::vector<ContentFile>& files,
                  const ProgressSink& progress) {
  out.Write(shell.image.data(), shell.image.size());
  if (shell.target == ShellTarget::kLinux) {
    const Bytes block = SerializeResourceBlock(shell.resources);
    out.Write(block.data(), block.size());
  }
  const std::int64_t payload_offset = out.Position();
  platform::OffsetStream archive(out, payload_offset);
  WriteContentArchive(files, archive, progress);
  const std::int64_t payload_size = out.Position() - payload_offset;
  const FooterBytes footer = EncodePayloadFooter(MakePayloadFooter(payload_offset, payload_size));
  out.Write(footer.data(), footer.size());
}

}  // namespace

PackOutcome PackApplication(const PackRequest& request, const ProgressSink& progress) {
  PackOutcome outcome;
  const std::string sealed = SealedOptionsWithUpdateKey(request, outcome.warnings);
  const VendorBrand brand =
      ResolveBrand(request.brand, OptionSetFromSealedResource(Bytes(sealed.begin(), sealed.end())));
  const std::vector<ContentFile> files =
      ListContentFolder(request.content_folder, &outcome.warnings);
  ShellImage shell = LoadShellImage(request.shell_path);
  if (shell.already_packed) {
    // Its old configuration and content would end up inside the new package.
    throw PackError("the shell is already a packaged application (or part of one): " +
                    request.shell_path + "; pack with the unpacked shell executable");
  }
  ApplyBrand(shell, brand);  // before the configuration: it may move the resources
  PlaceUserData(shell, sealed);

  // Written beside the target and moved into place, so a failure leaves no half package.
  try {
    platform::PartialFile partial(request.output_path);
    WritePackage(partial.stream(), shell, files, progress);
    partial.stream().MakeExecutable();
    partial.Commit();
  } catch (const std::exception& failure) {
    throw PackError(std::string("cannot write ") + request.output_path + ": " + failure.what());
  }
  outcome.signature_removed = shell.signature_removed;
  return outcome;
}

}  // namespace velumbra::packer
