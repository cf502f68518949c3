#include "server/reply_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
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

TEST(ReplyForTest, OnlyGetAndHeadWithoutABodyReachTheHandler) {
  using Lengths = std::vector<std::string>;
  struct Case {
    const char* method;
    Lengths content_lengths;
    bool transfer_encoding;
    int status;
    bool closes;
  };
  const Case cases[] = {
      {"GET", {}, false, 200, false},
      {"HEAD", {}, false, 200, false},
      {"GET", {"0"}, false, 200, false},
      {"GET", {"0", "0"}, false, 200, false},
      {"GET", {"00, 0"}, false, 200, false},
      // Method names are case-sensitive; every other method is refused with the allowed ones.
      {"get", {}, false, 405, false},
      {"Head", {}, false, 405, false},
      {"POST", {}, false, 405, false},
      {"PUT", {}, false, 405, false},
      {"DELETE", {}, false, 405, false},
      {"PATCH", {}, false, 405, false},
      {"TRACE", {}, false, 405, false},
      {"OPTIONS", {}, false, 405, false},
      {"CONNECT", {}, false, 405, false},
      {"", {}, false, 405, false},
      // A body is never read: its connection ends with the refusal.
      {"POST", {"100000000"}, false, 405, true},
      {"PUT", {}, true, 405, true},
      {"GET", {"1"}, false, 413, true},
      {"HEAD", {"5"}, false, 413, true},
      {"GET", {}, true, 413, true},
      // Framing two parsers could read differently.
      {"GET", {"0", "5"}, false, 400, true},
      {"GET", {"5, 6"}, false, 400, true},
      {"GET", {"5", "5"}, false, 413, true},
      {"GET", {"5,5"}, false, 413, true},
      {"GET", {"-1"}, false, 400, true},
      {"GET", {"+5"}, false, 400, true},
      {"GET", {"0x10"}, false, 400, true},
      {"GET", {""}, false, 400, true},
      {"GET", {"99999999999999999999"}, false, 400, true},
      {"GET", {"0"}, true, 400, true},
      {"POST", {"7"}, true, 400, true},
  };
  for (const Case& c : cases) {
    std::string lengths;
    for (const std::string& length : c.content_lengths) lengths += "[" + length + "]";
    SCOPED_TRACE(std::string(c.method) + " " + lengths + (c.transfer_encoding ? " TE" : ""));
    bool called = false;
    const RequestHandlerFunction handler = [&](const HttpRequest&) {
      called = true;
      return TextReply(200, "text/html", "ok");
    };
    HttpRequest request;
    request.method = c.method;
    request.path = "/Velumbra/1/index.html";
    request.host = "localhost";
    request.content_lengths = c.content_lengths;
    request.transfer_encoding = c.transfer_encoding;
    for (const bool immediate : {false, true}) {
      called = false;
      std::optional<HttpReply> reply = immediate
                                           ? ImmediateReplyFor("/Velumbra/1/", handler, request)
                                           : ReplyFor("/Velumbra/1/", handler, request);
      ASSERT_TRUE(reply.has_value());
      EXPECT_EQ(reply->status, c.status);
      EXPECT_EQ(called, c.status == 200);
      EXPECT_EQ(reply->close_connection, c.closes);
      const bool allows = std::find(reply->headers.begin(), reply->headers.end(),
                                    std::pair<std::string, std::string>("Allow", "GET, HEAD")) !=
                          reply->headers.end();
      EXPECT_EQ(allows, c.status == 405);
    }
  }
}

TEST(ReplyForTest, WorkNobodyWaitsForAnyMoreAsksNoHandler) {
  bool called = false;
  const RequestHandlerFunction handler = [&](const HttpRequest&) {
    called = true;
    return TextReply(200, "text/html", "ok");
  };
  HttpRequest request;
  request.path = "/Velumbra/1/index.html";
  request.host = "localhost";
  request.still_wanted = [] { return false; };
  EXPECT_EQ(ReplyFor("/Velumbra/1/", handler, request).status, 503);
  EXPECT_FALSE(called);
  request.still_wanted = [] { return true; };
  EXPECT_EQ(ReplyFor("/Velumbra/1/", handler, request).status, 200);
  EXPECT_TRUE(called);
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
