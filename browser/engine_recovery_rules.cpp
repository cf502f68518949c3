#include "browser/engine_recovery_rules.h"

namespace velumbra {

EngineRecovery EngineRecoveryBudget::Decide(EngineProcessFailure failure,
                                            std::chrono::steady_clock::time_point now) {
  EngineRecovery recovery = EngineRecovery::Nothing;
  switch (failure) {
    case EngineProcessFailure::BrowserProcessExited:
      recovery = EngineRecovery::RecreateControl;
      break;
    case EngineProcessFailure::PageProcessExited:
    case EngineProcessFailure::PageProcessUnresponsive:
    case EngineProcessFailure::NetworkProcessExited:
      recovery = EngineRecovery::Reload;
      break;
    case EngineProcessFailure::Other:
      return EngineRecovery::Nothing;
  }
  while (!recoveries_.empty() && now - recoveries_.front() >= kEngineRecoveryWindow) {
    recoveries_.pop_front();
  }
  if (recoveries_.size() >= static_cast<std::size_t>(kEngineRecoveryLimit)) {
    return EngineRecovery::GiveUp;
  }
  recoveries_.push_back(now);
  return recovery;
}

}  // namespace velumbra
