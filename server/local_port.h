// The port the Linux server prefers. Port 80 needs privileges there and has no sharing between
// processes, so each application gets a port of its own that stays the same from run to run:
// the browser's origin, and with it the pages' stored data, survives a restart.
#pragma once

#include <cstdint>
#include <string_view>

namespace velumbra {

inline constexpr std::uint16_t kFirstDynamicPort = 49152;
inline constexpr std::uint16_t kLastDynamicPort = 65535;

// A port in kFirstDynamicPort..kLastDynamicPort derived from PathHash of the executable's path.
std::uint16_t PreferredLocalPort(std::string_view executable_path);

// The port tried after `port` when it is taken: the next one, wrapping inside the dynamic range.
std::uint16_t NextLocalPort(std::uint16_t port);

}  // namespace velumbra
