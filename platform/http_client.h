// Fetching a resource over HTTP or HTTPS (libcurl on Linux, WinHTTP on Windows), for the
// online update. Only http and https addresses are fetched, also after a redirect.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/bytes.h"

namespace velumbra::platform {

struct HttpGetLimits {
  int max_redirects = 5;
  // A body that grows beyond this ends the transfer with kTooLarge.
  std::uint64_t max_body_bytes = 0;
  // The transfer ends with kNetworkError when no byte arrives for this long.
  int stall_seconds = 30;
  int connect_seconds = 15;
  // When set and true, the transfer ends soon with kCancelled, also while it connects.
  const std::atomic<bool>* stop = nullptr;
};

enum class HttpOutcome {
  kOk,         // a 2xx answer, its whole body delivered
  kHttpError,  // an answer outside 2xx
  kTooManyRedirects,
  kTooLarge,
  kCancelled,     // the body sink returned false, or `stop` was set
  kNetworkError,  // no answer, a broken or stalled transfer, a short body
  kBadAddress,    // not an http or https address
};

struct HttpGetResult {
  HttpOutcome outcome = HttpOutcome::kNetworkError;
  int status = 0;     // the last HTTP status seen, 0 without one
  std::string error;  // the client's own words, for the log
};

// Receives each piece of the body in order; returning false cancels the transfer.
using HttpBodySink = std::function<bool(ByteView piece)>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // GETs `address`, following redirects within the limits. Blocking; call it off the UI
  // thread. Safe to use from one thread at a time.
  virtual HttpGetResult Get(const std::string& address, const HttpGetLimits& limits,
                            const HttpBodySink& sink) = 0;
};

std::unique_ptr<HttpClient> CreateHttpClient(const std::string& user_agent);

}  // namespace velumbra::platform
