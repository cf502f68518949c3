// The per-run path segment of the local server's URLs: 17 decimal digits followed by a number
// 0..99 (18 or 19 digits), all drawn from the system's cryptographic random source. Host
// 127.0.0.1 is accepted, so the segment is what keeps other sites from reaching the content
// through the user's browser: it must not be guessable from the start time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velumbra {

// Fills a buffer with random bytes; platform::FillRandom unless a test supplies its own.
using RandomBytesSource = std::function<void(std::uint8_t* data, std::size_t size)>;

// `digits` (below 10^17) as 17 digits with leading zeros, then `random_0_to_99` without them.
std::string FormatRunSegment(std::uint64_t digits, int random_0_to_99);

// Makes a fresh segment from `random` and stores it as the process-wide value.
const std::string& MakeRunSegment(const RandomBytesSource& random = {});

// The process-wide segment: empty until the server has been started once. It is written only
// while the server is stopped, so request threads read it without a lock.
const std::string& RunSegment();

}  // namespace velumbra
