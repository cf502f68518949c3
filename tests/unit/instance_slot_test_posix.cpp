// The slot across processes, including one that is killed while holding it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/instance_slot.h"
#include "tests/unit/unique_test_name.h"

namespace velumbra::platform {
namespace {

using velumbra::testing::UniqueTestName;

// Runs `child` in a forked process and returns its exit status as waitpid reports it.
template <typename Child>
int RunInChild(Child child) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(child());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(InstanceSlotPosixTest, AnotherProcessSeesAndChangesTheCell) {
  const std::string name = UniqueTestName("velumbra-slot");
  InstanceSlot parent(name);
  parent.Write(100);
  const int status = RunInChild([&] {
    InstanceSlot child(name);
    if (child.Read() != 100) return 1;
    child.Write(200);
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child did not find the parent's value";
  EXPECT_EQ(parent.Read(), 200u);
}

TEST(InstanceSlotPosixTest, KilledLastHolderLeavesNoStaleValue) {
  const std::string name = UniqueTestName("velumbra-slot");
  const int status = RunInChild([&] {
    InstanceSlot child(name);
    child.Write(777);
    ::kill(::getpid(), SIGKILL);
    return 0;
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  InstanceSlot next(name);
  ASSERT_TRUE(next.IsUsable());
  EXPECT_EQ(next.Read(), 0u);
}

TEST(InstanceSlotPosixTest, KilledHolderKeepsTheValueForTheOthers) {
  const std::string name = UniqueTestName("velumbra-slot");
  InstanceSlot survivor(name);
  const int status = RunInChild([&] {
    InstanceSlot child(name);
    child.Write(31);
    ::kill(::getpid(), SIGKILL);
    return 0;
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  InstanceSlot next(name);
  EXPECT_EQ(next.Read(), 31u);
}

// Opening and closing from several processes at once, so that removals of the segment race
// with new opens: two holders that overlap must always share one cell.
TEST(InstanceSlotPosixTest, OverlappingHoldersShareOneCellWhileOthersComeAndGo) {
  const std::string name = UniqueTestName("velumbra-slot");
  constexpr int kProcesses = 4;
  constexpr int kRounds = 300;
  pid_t children[kProcesses];
  for (int child = 0; child < kProcesses; ++child) {
    children[child] = ::fork();
    if (children[child] != 0) continue;
    for (std::uint32_t round = 1; round <= kRounds; ++round) {
      InstanceSlot first(name);
      InstanceSlot second(name);
      if (!first.IsUsable() || !second.IsUsable()) ::_exit(1);
      // Other processes may write too; a cell of its own would show ours unchanged, though.
      const std::uint32_t mark = (static_cast<std::uint32_t>(child) << 16) | round;
      first.Write(mark);
      second.Write(mark + 1);
      if (first.Read() == mark) ::_exit(2);
    }
    ::_exit(0);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  InstanceSlot after(name);
  EXPECT_EQ(after.Read(), 0u);
}

}  // namespace
}  // namespace velumbra::platform
