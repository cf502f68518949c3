// Hostile control files from an update server: the parser either refuses with a reason or
// gives fields that the signer's formatter writes back into a file with the same fields; the
// judgement never offers an update for a file its key did not sign.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "update/update_check.h"
#include "update/update_control_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const velumbra::ByteView bytes(data, size);
  const velumbra::UpdateControlParse parse = velumbra::ParseUpdateControlFile(bytes);
  if (!parse.file) {
    if (parse.error.empty()) std::abort();  // a refusal always says why
  } else {
    const auto& file = *parse.file;
    if (file.signed_part.size() >= size) std::abort();
    // Whatever the parser accepts, the signer writes back and the parser reads the same.
    const std::string again = velumbra::AppendUpdateSignature(
        velumbra::FormatUpdateControlBody(file.fields), file.signature);
    const auto reparsed = velumbra::ParseUpdateControlFile(
        velumbra::ByteView(reinterpret_cast<const std::uint8_t*>(again.data()), again.size()));
    if (!reparsed.file || !(reparsed.file->fields == file.fields)) std::abort();
  }
  static const velumbra::platform::EcP256KeyPair key = velumbra::platform::GenerateEcP256KeyPair();
  const auto judged =
      velumbra::JudgeUpdateControlFile(bytes, key.public_key, "1.0.0.0", "http://h/app");
  if (judged.offer) std::abort();  // nobody but this process holds the key
  return 0;
}
