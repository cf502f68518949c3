/*
 * Checks the helpers that read a request target: PathFromRequestTarget yields the decoded path,
 * HostOfRequest yields the host the request is addressed to, and BasePathOfUrl yields the path of
 * a listening URL.
 */
#include "server/request_target.h"

#include <gtest/gtest.h>

namespace velumbra {
namespace {

// The query and fragment are cut before escapes are decoded, so '%20' in a query never reaches the
// path; invalid or truncated escapes stay literal, and '%2F' becomes a real slash.
TEST(RequestTargetTest, CutsQueryAndFragmentAndResolvesEscapes) {
  const std::pair<const char*, const char*> cases[] = {
      {"/Velumbra/1/index.html", "/Velumbra/1/index.html"},
      {"/Velumbra/1/a%20b.txt?x=%20", "/Velumbra/1/a b.txt"},
      {"/a/b.css#top", "/a/b.css"},
      {"/%E6%92%AD%e6%94%be.mp4", "/播放.mp4"},
      {"/50%25off", "/50%off"},
      {"/bad%zzescape%", "/bad%zzescape%"},
      {"/trailing%4", "/trailing%4"},
      {"/a%2Fb", "/a/b"},
      {"http://localhost:80/Velumbra/1/x?q", "/Velumbra/1/x"},
      {"http://localhost", "/"},
      {"/p?a=http://x/y", "/p"},
  };
  for (const auto& [raw, expected] : cases) {
    EXPECT_EQ(PathFromRequestTarget(raw), expected) << raw;
  }
}

// An absolute-form authority, taken up to the first '/' or '?' with userinfo included, overrides
// the Host header; otherwise the header is returned as it is, even when empty.
TEST(RequestTargetTest, AnAbsoluteFormTargetsAuthorityIsTheHost) {
  struct Case {
    const char* target;
    const char* host_header;
    const char* host;
  };
  const Case cases[] = {
      {"/Velumbra/1/index.html", "localhost:8080", "localhost:8080"},
      {"/Velumbra/1/index.html", "", ""},
      {"http://evil.example/Velumbra/1/index.html", "localhost", "evil.example"},
      {"http://localhost:80/Velumbra/1/x", "evil.example", "localhost:80"},
      {"HTTP://127.0.0.1/Velumbra/1/x", "", "127.0.0.1"},
      {"http://localhost@evil.example/x", "localhost", "localhost@evil.example"},
      {"http://evil.example", "localhost", "evil.example"},
      {"http://evil.example?q=/x", "localhost", "evil.example"},
      {"http:///Velumbra/1/x", "localhost", ""},
      {"/p?a=http://evil.example/y", "localhost", "localhost"},
  };
  for (const Case& c : cases) EXPECT_EQ(HostOfRequest(c.target, c.host_header), c.host) << c.target;
}

TEST(RequestTargetTest, BasePathOfUrl) {
  EXPECT_EQ(BasePathOfUrl("http://+:80/Velumbra/123/"), "/Velumbra/123/");
  EXPECT_EQ(BasePathOfUrl("http://127.0.0.1:49160/Velumbra/123/"), "/Velumbra/123/");
  // With no path after the authority, the base is '/'.
  EXPECT_EQ(BasePathOfUrl("http://+:80"), "/");
}

}  // namespace
}  // namespace velumbra
