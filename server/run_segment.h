// The per-run path segment of the local server's URLs: local time "YYYYMMDDhhmmsszzz" followed
// by a pseudo-random number 0..99 (18 or 19 digits), so each run gets URLs of its own.
#pragma once

#include <string>

#include "extras/local_time.h"

namespace velumbra {

// The segment for the given moment and random draw (0..99, without leading zeros).
std::string FormatRunSegment(const LocalDateTime& time, int random_0_to_99);

// Makes a fresh segment from `clock` (the system's local time by default), seeds the generator
// from that clock reading and stores it as the process-wide value.
const std::string& MakeRunSegment(const LocalClock& clock = CurrentLocalDateTime);

// The process-wide segment: empty until the server has been started once. It is written only
// while the server is stopped, so request threads read it without a lock.
const std::string& RunSegment();

}  // namespace velumbra
