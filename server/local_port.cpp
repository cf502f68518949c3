#include "server/local_port.h"

#include <string>

#include "payload/path_hash.h"

namespace velumbra {

std::uint16_t PreferredLocalPort(std::string_view executable_path) {
  // Eight hexadecimal digits: the value always fits.
  const auto hash = static_cast<std::uint32_t>(std::stoul(PathHash(executable_path), nullptr, 16));
  constexpr std::uint32_t kRangeSize = kLastDynamicPort - kFirstDynamicPort + 1;
  return static_cast<std::uint16_t>(kFirstDynamicPort + hash % kRangeSize);
}

std::uint16_t NextLocalPort(std::uint16_t port) {
  if (port < kFirstDynamicPort || port == kLastDynamicPort) return kFirstDynamicPort;
  return static_cast<std::uint16_t>(port + 1);
}

}  // namespace velumbra
