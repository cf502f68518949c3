// Hostile executables: the footer checks must answer with one of their texts or pass, and a
// passing footer must describe a payload that lies inside the file. Also runs the Linux
// resource-block reader over the same bytes, which sits just in front of the payload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "payload/payload_footer.h"
#include "payload/resource_block.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velumbra::platform::MemoryStream file(velumbra::Bytes(data, data + size));
  velumbra::PayloadFooter footer;
  const std::string problem = velumbra::CheckPayloadFooter(file, footer);
  if (problem.empty()) {
    const auto file_size = static_cast<std::int64_t>(size);
    if (footer.PayloadSize <= 0 || footer.PayloadOffset < 0 ||
        footer.PayloadOffset + footer.PayloadSize + 44 != file_size) {
      std::abort();  // a footer that passed must be consistent
    }
  } else if (problem.rfind("A2_", 0) != 0) {
    std::abort();
  }
  try {
    const std::int64_t end = velumbra::ImageEndBeforePayload(file);
    if (const auto location = velumbra::LocateResourceBlock(file, end)) {
      velumbra::ReadResourceBlock(file, *location);
    }
  } catch (const std::runtime_error&) {
    // A damaged block is reported, not crashed on.
  }
  return 0;
}
