// One HTTP exchange as the portable request handling sees it, independent of the server
// underneath (http.sys on Windows, libmicrohttpd on Linux).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace velumbra {

struct HttpRequest {
  // As sent: names are case-sensitive.
  std::string method = "GET";
  std::string path;          // percent-escapes resolved, without query and fragment
  std::string range;         // the "Range" header's value; empty when absent
  std::string host;          // the Host header's value, or an absolute-form target's authority
  std::string peer_address;  // numeric address of the client: "127.0.0.1", "::1", ...
  // How the head announces a body: every "Content-Length" value as sent (one per field), and
  // whether "Transfer-Encoding" is there. The content server takes no body: reply_for refuses
  // one before any of it is read.
  std::vector<std::string> content_lengths{};
  bool transfer_encoding = false;
  // False once nobody waits for the reply any more (its client has gone, or the server stops):
  // long work checks it between pieces and gives up. Empty: always wanted.
  std::function<bool()> still_wanted{};
  // Set by the server when the request's head can't be passed on faithfully: a header named
  // twice that must be there once (Host), or a header holding a NUL.
  bool malformed_head = false;
};

// The body of a reply, pulled by the server in pieces. A body that fails half way (a damaged
// entry found out only at its end) throws: the server must then end the connection
// abnormally instead of completing the reply as if the data were good.
class ReplyBody {
 public:
  virtual ~ReplyBody() = default;
  // Fills up to `size` bytes; returns 0 once the whole body has been produced.
  virtual std::size_t Read(void* buffer, std::size_t size) = 0;
  // The whole body when it lies in memory already and stays there while this object lives,
  // so a server can send it as it is instead of pulling copies; null otherwise. Asked before
  // the first Read.
  virtual const std::uint8_t* InMemory() const { return nullptr; }
  // The next at most `most` bytes where the body holds them already, consumed as by Read and
  // valid until the next call of either; empty at the end. A server that copies the bytes
  // anyway then needs no buffer of its own. Bodies without one give nothing: use Read.
  virtual std::optional<std::span<const std::uint8_t>> NextPiece(std::size_t /*most*/) {
    return std::nullopt;
  }
};

struct HttpReply {
  int status = 200;
  std::string content_type;                                  // empty: none sent
  std::vector<std::pair<std::string, std::string>> headers;  // besides type and length
  std::uint64_t content_length = 0;                          // bytes the body produces
  std::unique_ptr<ReplyBody> body;                           // null: no body
  // The connection ends after this reply: its request's body, if any, was never read, so
  // nothing after it on the connection can be told apart from that body.
  bool close_connection = false;
};

// Whether long work for `request` should go on.
inline bool StillWanted(const HttpRequest& request) {
  return !request.still_wanted || request.still_wanted();
}

// May wait: for the disk, for a lock, for as long as a reply takes to make. Called from
// several threads at once.
using RequestHandlerFunction = std::function<HttpReply(const HttpRequest&)>;

// Answers at once from what is in memory, without waiting for anything, or returns nothing
// when the request needs the full handler. A server that watches many connections on a few
// threads answers these there and sends the others to threads that may wait.
using ImmediateRequestHandlerFunction = std::function<std::optional<HttpReply>(const HttpRequest&)>;

struct RequestHandlers {
  RequestHandlers(RequestHandlerFunction full, ImmediateRequestHandlerFunction immediate)
      : full(std::move(full)), immediate(std::move(immediate)) {}
  // A full handler alone (a function, lambda or RequestHandlerFunction) is a complete set.
  template <typename Full, typename = std::enable_if_t<
                               std::is_invocable_r_v<HttpReply, Full&, const HttpRequest&>>>
  // NOLINTNEXTLINE(google-explicit-constructor)
  RequestHandlers(Full full) : full(std::move(full)) {}

  RequestHandlerFunction full;
  ImmediateRequestHandlerFunction immediate;  // may be empty
};

}  // namespace velumbra
