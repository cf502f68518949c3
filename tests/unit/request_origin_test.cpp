/*
 * Table-driven checks of IsLoopbackPeer on peer address strings and IsLocalHostHeader on Host
 * header values; each row is checked on its own and streams its input into the failure message, so
 * a failing row names itself.
 */
#include "server/request_origin.h"

#include <gtest/gtest.h>

#include <string>

namespace velumbra {
namespace {

TEST(RequestOriginTest, LoopbackPeers) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},
      {"127.1.2.3", true},
      {"127.255.255.255", true},
      {"::1", true},
      {"0:0:0:0:0:0:0:1", true},
      {"::ffff:127.0.0.1", true},
      {"::FFFF:127.0.0.9", true},
      {"0:0:0:0:0:ffff:127.0.0.1", true},
      {"", false},
      {"10.0.0.1", false},
      {"192.168.1.20", false},
      {"128.0.0.1", false},
      {"0.0.0.0", false},
      {"127.0.0", false},
      {"127.0.0.1.5", false},
      {"127.0.0.256", false},
      {"127..0.1", false},
      {"127.0.0.1 ", false},
      {"1127.0.0.1", false},
      {"::2", false},
      {"::", false},
      {"fe80::1", false},
      {"::ffff:10.0.0.1", false},
      {"::ffff:", false},
      {"localhost", false},
  };
  for (const auto& [peer, loopback] : cases) EXPECT_EQ(IsLoopbackPeer(peer), loopback) << peer;
}

TEST(RequestOriginTest, LocalHostHeaders) {
  const std::pair<const char*, bool> cases[] = {
      {"localhost", true},
      {"localhost:80", true},
      {"LocalHost:8080", true},
      {"LOCALHOST", true},
      {"127.0.0.1", true},
      {"127.0.0.1:80", true},
      {"[::1]", true},
      {"[::1]:65535", true},
      {"", false},
      {"localhost:", false},
      {"localhost:80:80", false},
      {"localhost:123456", false},
      {"localhost:8o", false},
      {"localhost.", false},
      {"localhost.evil.example", false},
      {"evil.example", false},
      {"evil.localhost", false},
      {"127.0.0.2", false},
      {"127.0.0.1.nip.io", false},
      {"::1", false},
      {"[::1", false},
      {"192.168.1.20:80", false},
      {" localhost", false},
  };
  for (const auto& [host, local] : cases) EXPECT_EQ(IsLocalHostHeader(host), local) << host;
}

}  // namespace
}  // namespace velumbra
