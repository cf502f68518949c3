/*
 * Tests the development channel: parsing of one input line into a command, the URL query parameter
 * that stops a page from reloading automatically, and the channel object reading lines from a
 * stream. The callback may run off the test thread, so the test collects commands under a mutex
 * and waits on a condition variable with a time limit.
 */
#include "app/development_channel.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace velumbra {
namespace {

// Only a trailing carriage return is tolerated, so CRLF input still parses. Case, leading blanks
// and extra words all give kUnknown.
TEST(DevelopmentChannelTest, CommandsAreWholeLines) {
  const std::vector<std::pair<std::string, DevelopmentCommand>> cases = {
      {"reload", DevelopmentCommand::kReload},  {"reload\r", DevelopmentCommand::kReload},
      {"quit", DevelopmentCommand::kQuit},      {"reload now", DevelopmentCommand::kUnknown},
      {"Reload", DevelopmentCommand::kUnknown}, {"", DevelopmentCommand::kUnknown},
      {" quit", DevelopmentCommand::kUnknown},
  };
  for (const auto& [line, command] : cases)
    EXPECT_EQ(ParseDevelopmentCommand(line), command) << line;
}

// Only a query parameter exactly "velumbra-reload=off" opts out, in any position and before a
// fragment. A longer value, a longer key, or the same text in the fragment or path leaves reload
// on.
TEST(DevelopmentChannelTest, OnlyTheWholeQueryParameterOptsAPageOut) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"http://localhost:1/Velumbra/1/index.html", true},
      {"http://localhost:1/Velumbra/1/index.html?velumbra-reload=off", false},
      {"http://localhost:1/Velumbra/1/index.html?a=1&velumbra-reload=off&b=2", false},
      {"http://localhost:1/Velumbra/1/index.html?velumbra-reload=off#top", false},
      {"http://localhost:1/Velumbra/1/index.html?velumbra-reload=offline", true},
      {"http://localhost:1/Velumbra/1/index.html?xvelumbra-reload=off", true},
      {"http://localhost:1/Velumbra/1/index.html#velumbra-reload=off", true},
      {"http://localhost:1/Velumbra/1/velumbra-reload=off.html", true},
  };
  for (const auto& [uri, reloads] : cases) EXPECT_EQ(ReloadsAutomatically(uri), reloads) << uri;
}

TEST(DevelopmentChannelTest, DeliversEachLineAndQuitsAtTheEndOfInput) {
  std::istringstream input("reload\nnonsense\nreload\n");
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<DevelopmentCommand> seen;
  // Notifying inside the lock after each push lets the waiting predicate see every new size.
  DevelopmentChannel channel(input, [&](DevelopmentCommand command) {
    const std::lock_guard lock(mutex);
    seen.push_back(command);
    changed.notify_all();
  });
  std::unique_lock lock(mutex);
  // Four commands are expected: the three lines, then kQuit when the stream runs out. The
  // 30-second bound keeps a stalled channel from hanging the test.
  ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return seen.size() == 4; }));
  EXPECT_EQ(seen, (std::vector<DevelopmentCommand>{
                      DevelopmentCommand::kReload, DevelopmentCommand::kUnknown,
                      DevelopmentCommand::kReload, DevelopmentCommand::kQuit}));
}

}  // namespace
}  // namespace velumbra
