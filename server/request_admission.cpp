#include "server/request_admission.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "server/memory_reply_body.h"

namespace velumbra {
namespace {

enum class Framing { kNoBody, kBody, kConflicting };

std::string_view TrimmedSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A decimal length; nothing for anything else (signs, spaces inside, overflow).
std::optional<std::uint64_t> LengthValue(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Every field and every item of a field's list must name the same length.
Framing ContentLengthFraming(const std::vector<std::string>& fields) {
  std::optional<std::uint64_t> length;
  for (const std::string& field : fields) {
    std::string_view rest = field;
    while (true) {
      const std::size_t comma = rest.find(',');
      const std::optional<std::uint64_t> value = LengthValue(TrimmedSpaces(rest.substr(0, comma)));
      if (!value || (length && *length != *value)) return Framing::kConflicting;
      length = value;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return length.value_or(0) > 0 ? Framing::kBody : Framing::kNoBody;
}

Framing FramingOf(const HttpRequest& request) {
  if (request.transfer_encoding)
    return request.content_lengths.empty() ? Framing::kBody : Framing::kConflicting;
  return ContentLengthFraming(request.content_lengths);
}

HttpReply Refusal(int status, std::string_view text, bool close_connection) {
  HttpReply reply = PlainTextReply(status, text);
  reply.close_connection = close_connection;
  return reply;
}

bool IsServedMethod(const std::string& method) { return method == "GET" || method == "HEAD"; }

}  // namespace

std::optional<HttpReply> RefusalOfHead(const HttpRequest& request) {
  const Framing framing = FramingOf(request);
  if (framing == Framing::kConflicting) return Refusal(400, "Bad Request", true);
  if (!IsServedMethod(request.method)) {
    HttpReply reply = Refusal(405, "Method Not Allowed", framing == Framing::kBody);
    reply.headers.emplace_back("Allow", "GET, HEAD");
    return reply;
  }
  if (framing == Framing::kBody) return Refusal(413, "Content Too Large", true);
  return std::nullopt;
}

}  // namespace velumbra
