// When a burst of file changes has settled: an editor saving many files, or writing one file
// in several steps, must give one reload, and the reload must still come quickly.
#pragma once

#include <chrono>
#include <optional>

namespace velumbra::packer {

class ChangeDebounce {
 public:
  using Clock = std::chrono::steady_clock;

  // A burst is over once no change has come for `quiet`, or once it has lasted `longest`
  // (so a file written without pause still shows).
  ChangeDebounce(std::chrono::milliseconds quiet, std::chrono::milliseconds longest)
      : quiet_(quiet), longest_(longest) {}

  void Note(Clock::time_point when);
  // True once per burst, when it is over at `now`; the next change starts a new burst.
  bool TakeDue(Clock::time_point now);
  // How long from `now` until the burst under way is over; nothing without one.
  std::optional<std::chrono::milliseconds> TimeLeft(Clock::time_point now) const;

 private:
  std::chrono::milliseconds quiet_;
  std::chrono::milliseconds longest_;
  std::optional<Clock::time_point> first_;
  Clock::time_point last_{};
};

}  // namespace velumbra::packer
