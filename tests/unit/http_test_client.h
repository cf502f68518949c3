// A tiny HTTP/1.1 client over loopback sockets for the server tests: one request per
// connection, the reply read until the server closes or resets the connection.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace velumbra::testing {

struct RawHttpReply {
  int status = 0;                              // 0: no status line arrived
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;                            // bytes after the header block
  bool complete = false;                       // body holds Content-Length bytes
};

// Sends "GET target" with the given Host (and Range when not empty) to 127.0.0.1:port.
RawHttpReply FetchFromLoopback(std::uint16_t port, const std::string& target,
                               const std::string& host, const std::string& range = "");

// True once `raw` holds a header block and Content-Length bytes after it: some servers (wine's
// http.sys) keep the connection open despite "Connection: close".
bool RawReplyIsComplete(const std::string& raw);

// The raw bytes the server sent for `request_text`, until the reply is complete or the
// connection is closed or reset (per target).
std::string ExchangeWithLoopback(std::uint16_t port, const std::string& request_text);

// The port the server tests ask for: any free one on Linux, 80 for http.sys.
std::uint16_t ServerTestPort();

// True inside wine, whose http.sys covers only part of the real one.
bool RunningUnderWine();

}  // namespace velumbra::testing
