// Sets an environment variable of this process for one test and restores it afterwards.
#pragma once

#include <optional>
#include <string>

namespace velumbra::testing {

void SetEnvironmentVariableUtf8(const std::string& name, const std::optional<std::string>& value);

class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::string& value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace velumbra::testing
