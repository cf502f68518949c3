// Option documents: parsing never fails, and the packer's preparation (escaping all
// non-ASCII text) changes no option value.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "payload/option_set.h"
#include "tools/packer/options_document.h"
#include "tools/packer/pack_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const velumbra::OptionSet options = velumbra::ParseOptionSet(text);
  try {
    const std::string prepared = velumbra::packer::PrepareOptionsForSealing(text);
    for (const char c : prepared) {
      if (static_cast<unsigned char>(c) >= 0x80) std::abort();
    }
    if (!(velumbra::ParseOptionSet(prepared) == options)) std::abort();
  } catch (const velumbra::packer::PackError&) {
    // What the packer refuses, the shell reads as all defaults.
    if (!(options == velumbra::OptionSet{})) std::abort();
  }
  return 0;
}
