/*
 * Runs a GET with WinHTTP and follows redirects in its own loop instead of letting WinHTTP do it.
 * Each hop cracks the current address, opens a connection and a request with redirects turned off,
 * and reads the status. A 3xx answer has its Location resolved and the loop goes on, and any other
 * non-2xx answer ends the call. A 2xx answer goes to ReadBody, which streams 64 KiB chunks to the
 * sink under the size limit and the stop flag.
 */
#include <windows.h>
// winhttp.h needs the base types from windows.h.
#include <winhttp.h>

#include <string>
#include <vector>

#include "platform/http_client.h"
#include "platform/win_text.h"

namespace velumbra::platform {
namespace {

// Owns one WinHTTP handle and closes it at scope end; copying is deleted so no handle is closed
// twice.
class Handle {
 public:
  explicit Handle(HINTERNET handle = nullptr) : handle_(handle) {}
  ~Handle() {
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

HttpGetResult Failure(HttpOutcome outcome, int status = 0) {
  // GetLastError is read here, so this must run right after the failing WinHTTP call, before
  // another call can replace the code.
  return {outcome, status, SystemErrorText(GetLastError())};
}

// Returns 0 when the header is missing or not a number, and callers take 0 as no value.
DWORD QueryNumber(HINTERNET request, DWORD what) {
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (!WinHttpQueryHeaders(request, what | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &value, &size, WINHTTP_NO_HEADER_INDEX)) {
    return 0;
  }
  return value;
}

// WinHTTP follows redirects itself; the shell follows them here, so the count and the
// schemes stay under its own rules.
class WinHttpClient final : public HttpClient {
 public:
  explicit WinHttpClient(const std::string& user_agent)
      : session_(WinHttpOpen(Utf8ToWide(user_agent).c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0)) {}

  HttpGetResult Get(const std::string& address, const HttpGetLimits& limits,
                    const HttpBodySink& sink) override {
    if (!session_) return Failure(HttpOutcome::kNetworkError);
    const int connect_ms = limits.connect_seconds * 1000;
    const int stall_ms = limits.stall_seconds * 1000;
    // Resolve and connect get the connect limit, send and receive get the stall limit; 30 seconds
    // becomes 30000 ms.
    WinHttpSetTimeouts(session_.get(), connect_ms, connect_ms, stall_ms, stall_ms);
    std::wstring current = Utf8ToWide(address);
    // redirects counts hops already followed: with max_redirects 2, the third 3xx answer in a row
    // returns kTooManyRedirects.
    for (int redirects = 0;; ++redirects) {
      if (limits.stop != nullptr && limits.stop->load()) return {HttpOutcome::kCancelled, 0, ""};
      URL_COMPONENTS parts{};
      parts.dwStructSize = sizeof(parts);
      wchar_t host[256] = {};
      // The path cannot be longer than the whole address; host and extra info get fixed buffers,
      // and a part that does not fit makes the crack fail as a bad address.
      std::vector<wchar_t> path(current.size() + 1);
      parts.lpszHostName = host;
      parts.dwHostNameLength = 256;
      parts.lpszUrlPath = path.data();
      parts.dwUrlPathLength = static_cast<DWORD>(path.size());
      wchar_t extra[2048] = {};
      parts.lpszExtraInfo = extra;
      parts.dwExtraInfoLength = 2048;
      if (!WinHttpCrackUrl(current.c_str(), 0, 0, &parts) ||
          (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        return {HttpOutcome::kBadAddress, 0, "not an http or https address"};
      }
      // request is declared after connection, so it is closed first when the hop ends.
      Handle connection(WinHttpConnect(session_.get(), host, parts.nPort, 0));
      if (!connection) return Failure(HttpOutcome::kNetworkError);
      // The extra info holds what follows the path, such as the query, so it is sent along.
      const std::wstring object = std::wstring(path.data()) + extra;
      Handle request(
          WinHttpOpenRequest(connection.get(), L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                             WINHTTP_DEFAULT_ACCEPT_TYPES,
                             parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
      if (!request) return Failure(HttpOutcome::kNetworkError);
      // Without this, WinHTTP would follow the 3xx itself and this loop would never see it.
      DWORD no_redirects = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
      WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &no_redirects,
                       sizeof(no_redirects));
      if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                              WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
          !WinHttpReceiveResponse(request.get(), nullptr)) {
        return Failure(HttpOutcome::kNetworkError);
      }
      const int status = static_cast<int>(QueryNumber(request.get(), WINHTTP_QUERY_STATUS_CODE));
      if (status >= 300 && status < 400) {
        if (redirects >= limits.max_redirects) {
          return {HttpOutcome::kTooManyRedirects, status, "too many redirects"};
        }
        // The first query passes no buffer to learn the size in bytes; one extra character leaves
        // room for the terminator.
        DWORD size = 0;
        WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                            nullptr, &size, WINHTTP_NO_HEADER_INDEX);
        std::wstring location(size / sizeof(wchar_t) + 1, L'\0');
        if (size == 0 || !WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_LOCATION,
                                              WINHTTP_HEADER_NAME_BY_INDEX, location.data(), &size,
                                              WINHTTP_NO_HEADER_INDEX)) {
          return {HttpOutcome::kHttpError, status, "redirect without a location"};
        }
        location.resize(size / sizeof(wchar_t));
        current = Resolve(current, location);
        continue;
      }
      // The body of a non-2xx answer is never read nor handed to the sink.
      if (status < 200 || status >= 300) return {HttpOutcome::kHttpError, status, ""};
      return ReadBody(request.get(), status, limits, sink);
    }
  }

 private:
  // A Location relative to the request's address: absolute, host-absolute or a sibling.
  static std::wstring Resolve(const std::wstring& base, const std::wstring& location) {
    if (location.find(L"://") != std::wstring::npos) return location;
    const auto scheme_end = base.find(L"://");
    const auto host_end = base.find(L'/', scheme_end + 3);
    const std::wstring origin = base.substr(0, host_end);
    if (!location.empty() && location[0] == L'/') return origin + location;
    const auto last_slash = base.rfind(L'/');
    return base.substr(0, last_slash + 1) + location;
  }

  static HttpGetResult ReadBody(HINTERNET request, int status, const HttpGetLimits& limits,
                                const HttpBodySink& sink) {
    const DWORD announced = QueryNumber(request, WINHTTP_QUERY_CONTENT_LENGTH);
    // An announced length over the limit is refused before any byte is read.
    if (announced > limits.max_body_bytes) return {HttpOutcome::kTooLarge, status, ""};
    std::vector<std::uint8_t> buffer(64 * 1024);
    std::uint64_t received = 0;
    for (;;) {
      if (limits.stop != nullptr && limits.stop->load()) {
        return {HttpOutcome::kCancelled, status, ""};
      }
      DWORD count = 0;
      if (!WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &count)) {
        return Failure(HttpOutcome::kNetworkError, status);
      }
      if (count == 0) break;
      // The subtraction keeps the check free of overflow: with limit 100 and 90 received, a
      // 16-byte read is refused.
      if (count > limits.max_body_bytes - received) return {HttpOutcome::kTooLarge, status, ""};
      received += count;
      if (!sink(ByteView(buffer.data(), count))) return {HttpOutcome::kCancelled, status, ""};
    }
    // A nonzero announced length that the bytes do not reach means the connection closed early;
    // without a length, any count is accepted.
    if (announced != 0 && received != announced) {
      return {HttpOutcome::kNetworkError, status, "the connection ended early"};
    }
    return {HttpOutcome::kOk, status, ""};
  }

  // Null when WinHttpOpen failed, and then Get fails at once with a network error.
  Handle session_;
};

}  // namespace

std::unique_ptr<HttpClient> CreateHttpClient(const std::string& user_agent) {
  return std::make_unique<WinHttpClient>(user_agent);
}

}  // namespace velumbra::platform
