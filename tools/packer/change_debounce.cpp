#include "tools/packer/change_debounce.h"

#include <algorithm>

namespace velumbra::packer {

void ChangeDebounce::Note(Clock::time_point when) {
  if (!first_) first_ = when;
  last_ = std::max(last_, when);
}

bool ChangeDebounce::TakeDue(Clock::time_point now) {
  const auto left = TimeLeft(now);
  if (!left || left->count() > 0) return false;
  first_.reset();
  return true;
}

std::optional<std::chrono::milliseconds> ChangeDebounce::TimeLeft(Clock::time_point now) const {
  if (!first_) return std::nullopt;
  const Clock::time_point due = std::min(last_ + quiet_, *first_ + longest_);
  if (due <= now) return std::chrono::milliseconds(0);
  return std::chrono::ceil<std::chrono::milliseconds>(due - now);
}

}  // namespace velumbra::packer
