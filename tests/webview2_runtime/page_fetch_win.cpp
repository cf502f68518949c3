// winsock2 before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include "tests/webview2_runtime/page_fetch_win.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace velumbra::test_engine {

namespace {

// Only ASCII letters change. The unsigned char cast keeps bytes above 0x7F from reaching tolower
// as negative values. The length is kept, so a position found in the lowered text also holds in
// the original.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Each wchar_t becomes one char. Code units below 0x80 are kept as they are, and any other unit
// becomes '?'.
std::string Narrow(const std::wstring& text) {
  std::string result;
  for (wchar_t c : text) result += static_cast<char>(c < 0x80 ? c : '?');
  return result;
}

// These defaults hold when the URL gives no port or no path.
struct Target {
  std::string host;
  std::string port = "80";
  std::string path = "/";
};

bool ParseHttpUrl(const std::string& url, Target& target) {
  const std::string scheme = "http://";
  if (Lower(url.substr(0, scheme.size())) != scheme) return false;
  const auto authority_end = url.find_first_of("/?#", scheme.size());
  const std::string authority = url.substr(scheme.size(), authority_end - scheme.size());
  const auto colon = authority.rfind(':');
  target.host = authority.substr(0, colon);
  if (colon != std::string::npos) target.port = authority.substr(colon + 1);
  if (authority_end != std::string::npos) target.path = url.substr(authority_end);
  const auto fragment = target.path.find('#');
  if (fragment != std::string::npos) target.path.resize(fragment);
  return !target.host.empty();
}

// The reply is complete once the header block and Content-Length bytes after it are in
// (some servers keep the connection open).
bool Complete(const std::string& raw) {
  // A reply without Content-Length never counts as complete here, so FetchPage keeps reading until
  // recv reports a close or the timeout. The offset 17 is the length of '\r\ncontent-length:', and
  // strtoull skips the spaces after it. Example: with the header block ending at index 100 and
  // 'Content-Length: 5', the reply is complete once raw holds 109 bytes.
  const auto header_end = raw.find("\r\n\r\n");
  if (header_end == std::string::npos) return false;
  const std::string head = Lower(raw.substr(0, header_end));
  const auto length = head.find("\r\ncontent-length:");
  if (length == std::string::npos) return false;
  const auto value = std::strtoull(head.c_str() + length + 17, nullptr, 10);
  return raw.size() - (header_end + 4) >= value;
}

}  // namespace

// The search runs on a lowered copy so that '<TITLE>' and a tag with attributes also match, but
// the text is cut from the original to keep its case. Example: '<title id=t>Home</TITLE>' gives
// 'Home'.
std::string TitleOf(const std::string& html) {
  const std::string lower = Lower(html);
  const auto open = lower.find("<title");
  if (open == std::string::npos) return {};
  const auto text_start = lower.find('>', open);
  const auto close = lower.find("</title>", text_start);
  if (text_start == std::string::npos || close == std::string::npos) return {};
  return html.substr(text_start + 1, close - text_start - 1);
}

// One GET over a plain socket, as HTTP/1.1 with the URL's own Host.
FetchedPage FetchPage(const std::wstring& wide_url) {
  FetchedPage page;
  Target target;
  if (!ParseHttpUrl(Narrow(wide_url), target)) {
    page.error = "not an http URL";
    return page;
  }
  // Winsock starts once per process, on the first fetch, and every later call reuses that first
  // result.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return page.error = "WSAStartup failed", page;
  addrinfo hints{};
  // Only IPv4 addresses are requested, and only the first address found is tried.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(target.host.c_str(), target.port.c_str(), &hints, &found) != 0) {
    return page.error = "no address for " + target.host, page;
  }
  const SOCKET connection = ::socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  const bool connected =
      connection != INVALID_SOCKET &&
      ::connect(connection, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0;
  ::freeaddrinfo(found);
  if (!connected) {
    if (connection != INVALID_SOCKET) ::closesocket(connection);
    return page.error = "connection refused", page;
  }
  // A receive that waits more than 15 seconds fails, which ends the read loop instead of blocking
  // the thread forever.
  const DWORD limit_ms = 15000;
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit_ms),
               sizeof(limit_ms));
  // The Host header always carries the port, even 80. 'Connection: close' lets a reply without
  // Content-Length end when the server closes the connection.
  const std::string request = "GET " + target.path + " HTTP/1.1\r\nHost: " + target.host + ":" +
                              target.port +
                              "\r\nUser-Agent: VelumbraTestEngine/1.0\r\nAccept: */*\r\n"
                              "Connection: close\r\n\r\n";
  ::send(connection, request.data(), static_cast<int>(request.size()), 0);
  std::string raw;
  char buffer[16 * 1024];
  for (;;) {
    // recv returns 0 when the peer closes and a negative value on an error or timeout. Either one
    // ends the loop with what has arrived so far.
    const int got = ::recv(connection, buffer, sizeof(buffer), 0);
    if (got <= 0) break;
    raw.append(buffer, static_cast<std::size_t>(got));
    if (Complete(raw)) break;
  }
  ::closesocket(connection);
  const auto header_end = raw.find("\r\n\r\n");
  // Without a status line and a complete header block the reply counts as none, and the status
  // stays 0.
  if (raw.rfind("HTTP/1.", 0) != 0 || header_end == std::string::npos) {
    return page.error = "no reply", page;
  }
  // The code follows the first space of the status line: 'HTTP/1.1 404 Not Found' gives 404.
  page.status = std::atoi(raw.c_str() + raw.find(' ') + 1);
  // The body is every byte after the blank line, exactly as it was received.
  page.body = raw.substr(header_end + 4);
  page.title = TitleOf(page.body);
  return page;
}

}  // namespace velumbra::test_engine
