// An autostart store in memory that can be told to fail.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/autostart_store.h"

namespace velumbra::testing {

class MemoryAutostartStore final : public platform::AutostartStore {
 public:
  bool CanOpen() override { return can_open; }
  bool Exists(const std::string& name) override { return entries.count(name) > 0; }
  void Write(const std::string& name, const std::string& command) override {
    if (!error.empty()) throw std::runtime_error(error);
    entries[name] = command;
    if (journal) journal("autostart written");
  }
  void Remove(const std::string& name) override {
    if (!error.empty()) throw std::runtime_error(error);
    entries.erase(name);
    if (journal) journal("autostart removed");
  }
  std::map<std::string, std::string> entries;
  bool can_open = true;
  std::string error;
  std::function<void(const std::string& event)> journal;
};

}  // namespace velumbra::testing
