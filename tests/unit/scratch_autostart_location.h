// Places for an AutostartStore in the tests, away from the user's real entries: a temporary
// folder on Linux, a temporary key under HKEY_CURRENT_USER on Windows. Removed afterwards.
#pragma once

#include <string>

namespace velumbra::testing {

class ScratchAutostartLocation {
 public:
  ScratchAutostartLocation();
  ~ScratchAutostartLocation();
  ScratchAutostartLocation(const ScratchAutostartLocation&) = delete;
  ScratchAutostartLocation& operator=(const ScratchAutostartLocation&) = delete;

  // Does not exist yet; the store creates it.
  const std::string& location() const { return location_; }
  // A location that can never be opened for writing.
  const std::string& unwritable_location() const { return unwritable_location_; }

 private:
  std::string root_;
  std::string location_;
  std::string unwritable_location_;
};

}  // namespace velumbra::testing
