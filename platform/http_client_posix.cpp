/*
 * Runs one GET through libcurl and streams the body into the caller's sink, within size, redirect,
 * timeout and stop limits. Get builds a fresh easy handle for each call and points the body,
 * progress and header callbacks at a per-call Transfer and at the client's StatusCheck. Those
 * callbacks end a transfer early by returning a short count or nonzero, and they set flags. Get
 * reads those flags before the curl code to pick one HttpOutcome, because such an abort shows up
 * only as a generic callback error.
 */
#include <curl/curl.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/http_client.h"

namespace velumbra::platform {
namespace {

// Per-call state shared by the body and progress callbacks; received never passes limit, because
// OnBody refuses a chunk before adding it.
struct Transfer {
  const HttpBodySink* sink = nullptr;
  std::uint64_t limit = 0;
  std::uint64_t received = 0;
  bool too_large = false;
  bool cancelled = false;
  const std::atomic<bool>* stop = nullptr;
};

std::size_t OnBody(char* data, std::size_t, std::size_t size, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  // Written as a subtraction so no sum can overflow: with limit 100 and 90 received, a 20-byte
  // chunk gives 20 > 10 and is refused.
  if (size > transfer->limit - transfer->received) {
    transfer->too_large = true;
    return 0;  // a short count ends the transfer
  }
  transfer->received += size;
  if (!(*transfer->sink)(ByteView(reinterpret_cast<const std::uint8_t*>(data), size))) {
    transfer->cancelled = true;
    return 0;
  }
  return size;
}

// Called about once a second even while nothing arrives, so a stop is seen while connecting.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->stop != nullptr && transfer->stop->load()) {
    transfer->cancelled = true;
    return 1;
  }
  return 0;
}

void InitializeCurlOnce() {
  static std::once_flag once;
  // call_once runs curl_global_init a single time in the process, whichever client is created
  // first.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(std::string user_agent) : user_agent_(std::move(user_agent)) {
    InitializeCurlOnce();
  }

  HttpGetResult Get(const std::string& address, const HttpGetLimits& limits,
                    const HttpBodySink& sink) override {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return {HttpOutcome::kNetworkError, 0, "curl_easy_init failed"};
    Transfer transfer{&sink, limits.max_body_bytes};
    transfer.stop = limits.stop;
    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(limits.max_redirects));
    curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent_.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect_seconds));
    // Together these abort a transfer that averages under one byte per second for stall_seconds,
    // which is how a stalled download ends.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_seconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // The announced length is refused up front; a body that grows past it is cut by OnBody.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(limits.max_body_bytes));
    // An answer whose status is not 2xx must not reach the sink: it is checked on its headers.
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &status_check_);
    // Cleared before each transfer, because the flag lives in the client and would otherwise carry
    // a refusal over from the previous call.
    status_check_ = {};
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    HttpGetResult result;
    result.status = static_cast<int>(status);
    // The message libcurl wrote into the buffer is preferred; when it wrote none, the generic text
    // for the code is used.
    result.error = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    // Checked first: a header refusal also ends the transfer with a write error, which would
    // otherwise land in the network branch.
    if (status_check_.refused) {
      result.outcome = HttpOutcome::kHttpError;
    } else if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED) {
      result.outcome = HttpOutcome::kTooLarge;
    } else if (transfer.cancelled) {
      result.outcome = HttpOutcome::kCancelled;
    } else if (code == CURLE_TOO_MANY_REDIRECTS) {
      result.outcome = HttpOutcome::kTooManyRedirects;
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT) {
      result.outcome = HttpOutcome::kBadAddress;
    } else if (code != CURLE_OK) {
      result.outcome = HttpOutcome::kNetworkError;
    } else {
      // A clean finish can still carry a non-2xx status, e.g. a 3xx answer libcurl did not follow,
      // which OnHeader let through.
      result.outcome = status >= 200 && status < 300 ? HttpOutcome::kOk : HttpOutcome::kHttpError;
    }
    return result;
  }

 private:
  struct StatusCheck {
    bool refused = false;
  };

  // Headers arrive for every answer along the redirects; the status line of a final answer
  // outside 2xx (not a redirect that is followed) ends the transfer before its body.
  static std::size_t OnHeader(char* data, std::size_t, std::size_t size, void* user) {
    auto* check = static_cast<StatusCheck*>(user);
    const std::string line(data, size);
    // Only the status line starts with "HTTP/"; every other header line passes untouched.
    if (line.rfind("HTTP/", 0) == 0) {
      const auto space = line.find(' ');
      // From "HTTP/1.1 404 Not Found", atoi reads 404 after the first space; a line with no space
      // yields 0, which is refused.
      const int status = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
      const bool redirect = status >= 300 && status < 400;
      if (!redirect && (status < 200 || status >= 300)) {
        check->refused = true;
        return 0;
      }
    }
    return size;
  }

  std::string user_agent_;
  // Shared across calls and reset by Get before each transfer; OnHeader reaches it through
  // CURLOPT_HEADERDATA.
  StatusCheck status_check_;
};

}  // namespace

std::unique_ptr<HttpClient> CreateHttpClient(const std::string& user_agent) {
  return std::make_unique<CurlHttpClient>(user_agent);
}

}  // namespace velumbra::platform
