/*
 * Records a variable's prior value, or its absence, then sets the new one; the destructor restores
 * that prior state.
 */
#include "tests/unit/scoped_environment.h"

#include "platform/process_env.h"

namespace velumbra::testing {

// name_ is declared before previous_, so it is already initialised when the lookup reads it.
ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : name_(std::move(name)), previous_(platform::GetEnvironmentVariableUtf8(name_)) {
  SetEnvironmentVariableUtf8(name_, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  SetEnvironmentVariableUtf8(name_, previous_);
}

}  // namespace velumbra::testing
