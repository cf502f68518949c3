// What a browser control does when one of its engine's processes fails: a lost browser
// process takes the whole control with it, so the control is made again on the page it
// showed; a lost or hung page process, or a lost network process, is answered by loading the
// page again. A page that
// brings its engine down at every load would have it restarted for ever: the recoveries are
// counted, and past the limit the control gives up and says so.
#pragma once

#include <chrono>
#include <deque>

namespace velumbra {

enum class EngineProcessFailure {
  BrowserProcessExited,
  PageProcessExited,
  PageProcessUnresponsive,
  // The network process, with the loads under way; the engine starts a new one itself.
  NetworkProcessExited,
  // Helper processes (graphics, utilities, a frame's own page process) the engine restarts
  // itself.
  Other,
};

enum class EngineRecovery { Nothing, Reload, RecreateControl, GiveUp };

// How many recoveries one control may make within a window of time.
inline constexpr int kEngineRecoveryLimit = 3;
inline constexpr std::chrono::seconds kEngineRecoveryWindow{60};

// The recoveries one control has made lately.
class EngineRecoveryBudget {
 public:
  // What to do about `failure` at `now`; a recovery it allows is counted.
  EngineRecovery Decide(EngineProcessFailure failure, std::chrono::steady_clock::time_point now);

 private:
  std::deque<std::chrono::steady_clock::time_point> recoveries_;
};

}  // namespace velumbra
