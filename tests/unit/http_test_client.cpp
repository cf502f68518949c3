#include "tests/unit/http_test_client.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace velumbra::testing {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

RawHttpReply ParseReply(const std::string& raw) {
  RawHttpReply reply;
  const auto header_end = raw.find("\r\n\r\n");
  if (header_end == std::string::npos || raw.rfind("HTTP/1.", 0) != 0) return reply;
  reply.status = std::atoi(raw.c_str() + raw.find(' ') + 1);
  std::size_t line_start = raw.find("\r\n") + 2;
  while (line_start < header_end) {
    const auto line_end = raw.find("\r\n", line_start);
    const std::string line = raw.substr(line_start, line_end - line_start);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
      const auto value_start = line.find_first_not_of(' ', colon + 1);
      reply.headers[Lower(line.substr(0, colon))] =
          value_start == std::string::npos ? "" : line.substr(value_start);
    }
    line_start = line_end + 2;
  }
  reply.body = raw.substr(header_end + 4);
  const auto length = reply.headers.find("content-length");
  reply.complete = length != reply.headers.end() &&
                   reply.body.size() == std::strtoull(length->second.c_str(), nullptr, 10);
  return reply;
}

}  // namespace

bool RawReplyIsComplete(const std::string& raw) { return ParseReply(raw).complete; }

RawHttpReply FetchFromLoopback(std::uint16_t port, const std::string& target,
                               const std::string& host, const std::string& range) {
  std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  if (!range.empty()) request += "Range: " + range + "\r\n";
  request += "Connection: close\r\n\r\n";
  return ParseReply(ExchangeWithLoopback(port, request));
}

}  // namespace velumbra::testing
