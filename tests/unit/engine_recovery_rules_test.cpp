#include "browser/engine_recovery_rules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace velumbra {
namespace {

using Failure = EngineProcessFailure;
using Recovery = EngineRecovery;

struct Event {
  int at_seconds;
  Failure failure;
  Recovery expected;
};

struct RecoveryCase {
  std::string name;
  std::vector<Event> events;
};

void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

class EngineRecoveryTest : public testing::TestWithParam<RecoveryCase> {};

TEST_P(EngineRecoveryTest, AnswersEachFailureInTurn) {
  EngineRecoveryBudget budget;
  const auto start = std::chrono::steady_clock::time_point{} + std::chrono::hours(5);
  for (std::size_t index = 0; index < GetParam().events.size(); ++index) {
    const Event& event = GetParam().events[index];
    EXPECT_EQ(budget.Decide(event.failure, start + std::chrono::seconds(event.at_seconds)),
              event.expected)
        << "failure " << index << " at " << event.at_seconds << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineRecoveryTest,
    testing::Values(RecoveryCase{"each kind has its own answer",
                                 {{0, Failure::BrowserProcessExited, Recovery::RecreateControl},
                                  {1, Failure::PageProcessExited, Recovery::Reload},
                                  {2, Failure::PageProcessUnresponsive, Recovery::Reload},
                                  {3, Failure::NetworkProcessExited, Recovery::GiveUp}}},
                    RecoveryCase{"a lost network process reloads",
                                 {{0, Failure::NetworkProcessExited, Recovery::Reload}}},
                    RecoveryCase{"a fourth failure within a minute gives up",
                                 {{0, Failure::PageProcessExited, Recovery::Reload},
                                  {10, Failure::PageProcessExited, Recovery::Reload},
                                  {20, Failure::BrowserProcessExited, Recovery::RecreateControl},
                                  {59, Failure::PageProcessExited, Recovery::GiveUp},
                                  {59, Failure::BrowserProcessExited, Recovery::GiveUp}}},
                    RecoveryCase{"the first recovery counts no more a minute later",
                                 {{0, Failure::PageProcessExited, Recovery::Reload},
                                  {30, Failure::PageProcessExited, Recovery::Reload},
                                  {40, Failure::PageProcessExited, Recovery::Reload},
                                  {60, Failure::PageProcessUnresponsive, Recovery::Reload},
                                  {61, Failure::PageProcessExited, Recovery::GiveUp},
                                  {90, Failure::PageProcessExited, Recovery::Reload}}},
                    RecoveryCase{"refused recoveries do not count",
                                 {{0, Failure::PageProcessExited, Recovery::Reload},
                                  {1, Failure::PageProcessExited, Recovery::Reload},
                                  {2, Failure::PageProcessExited, Recovery::Reload},
                                  {3, Failure::PageProcessExited, Recovery::GiveUp},
                                  {50, Failure::PageProcessExited, Recovery::GiveUp},
                                  {60, Failure::PageProcessExited, Recovery::Reload}}},
                    RecoveryCase{"helper processes need nothing and use up nothing",
                                 {{0, Failure::Other, Recovery::Nothing},
                                  {0, Failure::Other, Recovery::Nothing},
                                  {0, Failure::Other, Recovery::Nothing},
                                  {1, Failure::PageProcessExited, Recovery::Reload},
                                  {2, Failure::PageProcessExited, Recovery::Reload},
                                  {3, Failure::PageProcessExited, Recovery::Reload},
                                  {4, Failure::Other, Recovery::Nothing}}}),
    [](const testing::TestParamInfo<RecoveryCase>& info) {
      std::string name;
      for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

}  // namespace
}  // namespace velumbra
