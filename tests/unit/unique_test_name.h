// Names for system-wide objects (shared memory, registry keys) that no other run of the
// tests can be using at the same time.
#pragma once

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <string_view>

namespace velumbra::testing {

inline std::string UniqueTestName(std::string_view prefix) {
  static const std::string run = [] {
    std::random_device device;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::to_string(device()) + "-" + std::to_string(stamp % 1000000007);
  }();
  static std::atomic<int> counter{0};
  return std::string(prefix) + "-" + run + "-" + std::to_string(counter++);
}

}  // namespace velumbra::testing
