// The per-user list of programs started at log-on: the Run key of the registry on Windows,
// XDG autostart entries on Linux.
#pragma once

#include <memory>
#include <string>

namespace velumbra::platform {

class AutostartStore {
 public:
  virtual ~AutostartStore() = default;
  // Whether the store can be opened, or created, for writing.
  virtual bool CanOpen() = 0;
  virtual bool Exists(const std::string& name) = 0;
  // `command` is the program's full path in double quotes. Throws std::runtime_error with the
  // system's error text.
  virtual void Write(const std::string& name, const std::string& command) = 0;
  // Nothing to do when the entry is absent; throws std::runtime_error on failure.
  virtual void Remove(const std::string& name) = 0;
};

// The current user's store.
std::unique_ptr<AutostartStore> SystemAutostartStore();

// A store kept elsewhere, for tests: a folder on Linux, a key under HKEY_CURRENT_USER on
// Windows.
std::unique_ptr<AutostartStore> AutostartStoreAt(const std::string& location);

}  // namespace velumbra::platform
