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

}  // namespace
}  // namespace velumbra::platform
