/*
 * Checks the preferred local server port. PreferredLocalPort hashes an executable path into the
 * dynamic port range, and the same path always gives the same port while each path here gives a
 * different one. NextLocalPort steps up by one and wraps to the first port, from the last port or
 * from any port outside the range.
 */
#include "server/local_port.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velumbra {
namespace {

TEST(LocalPortTest, IsStablePerPathAndInsideTheDynamicRange) {
  const std::string paths[] = {"/opt/apps/demo", "/opt/apps/Demo", "/home/ann/播放器",
                               "C:\\Apps\\demo.exe", ""};
  std::set<std::uint16_t> ports;
  for (const std::string& path : paths) {
    const std::uint16_t port = PreferredLocalPort(path);
    EXPECT_GE(port, kFirstDynamicPort) << path;
    EXPECT_EQ(port, PreferredLocalPort(std::string(path))) << path;
    ports.insert(port);
  }
  EXPECT_EQ(ports.size(), std::size(paths));  // different applications, different origins
}

TEST(LocalPortTest, MatchesThePathHashOfTheExecutable) {
  // PathHash("") is DEADBEEF (lookup3's start value): 0xDEADBEEF % 16384 = 16111.
  EXPECT_EQ(PreferredLocalPort(""), kFirstDynamicPort + 16111);
}

TEST(LocalPortTest, NextPortWrapsInsideTheDynamicRange) {
  EXPECT_EQ(NextLocalPort(50000), 50001);
  EXPECT_EQ(NextLocalPort(kLastDynamicPort), kFirstDynamicPort);
  EXPECT_EQ(NextLocalPort(8080), kFirstDynamicPort);
}

}  // namespace
}  // namespace velumbra
