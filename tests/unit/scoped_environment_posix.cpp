/*
 * Sets a variable with setenv, overwriting any existing value, or removes it with unsetenv when no
 * value is given.
 */
#include <stdlib.h>

#include "tests/unit/scoped_environment.h"

namespace velumbra::testing {

void SetEnvironmentVariableUtf8(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace velumbra::testing
