#include "server/reply_for.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "server/memory_reply_body.h"

namespace velumbra {
namespace {

std::string BodyText(HttpReply& reply) {
  std::string text;
  char buffer[7];
  while (const std::size_t got = reply.body->Read(buffer, sizeof buffer)) text.append(buffer, got);
  EXPECT_EQ(text.size(), reply.content_length);
  return text;
}

TEST(ReplyForTest, BaseAndHandlerFailuresDecideTheReply) {
  using namespace std::string_literals;
  struct Case {
    std::string path;
    std::string host;
    std::string range;
    bool malformed_head;
    int handler_outcome;  // 0 replies 200 "ok", 1 throws runtime_error, 2 throws an int
    int status;
    const char* body;
    bool handler_called;
  };
  const std::string host = "localhost";
  const Case cases[] = {
      {"/Velumbra/1/index.html", host, "", false, 0, 200, "ok", true},
      {"/Velumbra/1/", host, "", false, 0, 200, "ok", true},
      {"/Velumbra/2/index.html", host, "", false, 0, 404, "Not Found", false},
      {"/Velumbra/1", host, "", false, 0, 404, "Not Found", false},
      {"/", host, "", false, 0, 404, "Not Found", false},
      {"/Velumbra/1/a", host, "", false, 1, 500, "Internal Server Error: disk gone", true},
      {"/Velumbra/1/a", host, "", false, 2, 500, "Internal Server Error", true},
      // A NUL anywhere, or a head the server could not pass on, is a bad request.
      {"/Velumbra/1/index.html\0.png"s, host, "", false, 0, 400, "Bad Request", false},
      {"/Velumbra/1/index.html\0"s, host, "", false, 0, 400, "Bad Request", false},
      {"\0/Velumbra/1/index.html"s, host, "", false, 0, 400, "Bad Request", false},
      {"/Velumbra/1/index.html", "localhost\0.evil"s, "", false, 0, 400, "Bad Request", false},
      {"/Velumbra/1/index.html", host, "bytes=0-1\0"s, false, 0, 400, "Bad Request", false},
      {"/Velumbra/1/index.html", host, "", true, 0, 400, "Bad Request", false},
      {"/elsewhere", host, "", true, 0, 400, "Bad Request", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.handler_outcome) + " " + c.host);
    bool called = false;
    const RequestHandlerFunction handler = [&](const HttpRequest&) -> HttpReply {
      called = true;
      if (c.handler_outcome == 1) throw std::runtime_error("disk gone");
      if (c.handler_outcome == 2) throw 7;
      return TextReply(200, "text/html", "ok");
    };
    HttpRequest request;
    request.path = c.path;
    request.host = c.host;
    request.range = c.range;
    request.malformed_head = c.malformed_head;
    HttpReply reply = ReplyFor("/Velumbra/1/", handler, request);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(called, c.handler_called);
    EXPECT_EQ(reply.content_type, c.status == 200 ? "text/html" : "text/plain; charset=utf-8");
    EXPECT_EQ(BodyText(reply), c.body);
    const std::vector<std::pair<std::string, std::string>> guards = {
        {"Cross-Origin-Resource-Policy", "same-origin"}};
    EXPECT_EQ(reply.headers, guards);
  }
}

TEST(MemoryReplyBodyTest, ProducesItsSliceInPieces) {
  MemoryReplyBody body(Bytes{'a', 'b', 'c', 'd', 'e', 'f'}, 1, 4);
  char buffer[3] = {};
  ASSERT_EQ(body.Read(buffer, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "bcd");
  ASSERT_EQ(body.Read(buffer, 3), 1u);
  EXPECT_EQ(buffer[0], 'e');
  EXPECT_EQ(body.Read(buffer, 3), 0u);
  EXPECT_THROW(MemoryReplyBody(Bytes(4), 2, 3), std::out_of_range);
}

}  // namespace
}  // namespace velumbra
