// Windows: the HTTP Server API (http.sys) used directly. A server session with one URL group
// bound to one request queue; worker threads receive requests with overlapped calls so Stop
// can wake them, call the handler and send its reply: small ones in one call, larger ones
// as headers followed by the body in pieces.
// winsock2 before windows.h, http.h after both.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <http.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/win_text.h"
#include "server/http_server.h"
#include "server/reply_for.h"
#include "server/request_target.h"

namespace velumbra {
namespace {

// Each worker answers one request at a time, so at most four requests are handled at once; a fifth
// waits in the http.sys queue.
constexpr unsigned kWorkerThreads = 4;
// Largest piece read from the body and sent in one HttpSendResponseEntityBody call, which bounds
// the memory each streamed reply holds at one time.
constexpr std::size_t kBodyPieceSize = 1024 * 1024;
constexpr std::size_t kWholeReplyLimit = 64 * 1024;  // sent with the headers in one call
// Starting size of each worker's receive buffer; ReceiveRequest grows it when a request head is
// larger, and the worker keeps the larger buffer for later requests.
constexpr ULONG kInitialRequestBuffer = 16 * 1024;

[[noreturn]] void ThrowApiError(const char* operation, ULONG code) {
  throw std::runtime_error(std::string(operation) + ": " + platform::SystemErrorText(code));
}

[[noreturn]] void ThrowUrlRefused(const std::string& url, ULONG code) {
  const std::string error = platform::SystemErrorText(code);
  // The fixed text is well under 512 bytes, so the URL and the error text always fit and snprintf
  // never cuts them off.
  std::vector<char> text(512 + url.size() + error.size());
  std::snprintf(text.data(), text.size(),
                "Could not add the following Url to the server.\r\nBe sure that you have "
                "reserved the Url in Http.Sys with proper permissions.\r\n\r\nUrl: %s\r\n"
                "Error: %s",
                url.c_str(), error.c_str());
  throw std::runtime_error(text.data());
}

// An absent header and a header with an empty value both come back as "", so callers that must
// tell them apart use HasKnownHeader.
std::string KnownHeader(const HTTP_REQUEST& request, HTTP_HEADER_ID id) {
  const HTTP_KNOWN_HEADER& header = request.Headers.KnownHeaders[id];
  return header.pRawValue ? std::string(header.pRawValue, header.RawValueLength) : "";
}

std::string VerbText(const HTTP_REQUEST& request) {
  static constexpr std::pair<HTTP_VERB, const char*> kVerbs[] = {
      {HttpVerbGET, "GET"},    {HttpVerbHEAD, "HEAD"},     {HttpVerbPOST, "POST"},
      {HttpVerbPUT, "PUT"},    {HttpVerbDELETE, "DELETE"}, {HttpVerbOPTIONS, "OPTIONS"},
      {HttpVerbTRACE, "TRACE"}};
  // Known verbs come as an enum value; any other verb is only available as raw text in
  // pUnknownVerb, and a request with neither gives "".
  for (const auto& [verb, text] : kVerbs)
    if (request.Verb == verb) return text;
  return request.pUnknownVerb ? std::string(request.pUnknownVerb, request.UnknownVerbLength) : "";
}

std::string PeerAddress(const HTTP_REQUEST& request) {
  const SOCKADDR* address = request.Address.pRemoteAddress;
  if (!address) return "";
  // INET6_ADDRSTRLEN is large enough for both the IPv4 and the IPv6 text form.
  char text[INET6_ADDRSTRLEN] = {};
  const void* bytes = nullptr;
  if (address->sa_family == AF_INET)
    bytes = &reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
  else if (address->sa_family == AF_INET6)
    bytes = &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
  // A family other than IPv4 or IPv6, or a failed conversion, gives an empty address rather than
  // an error.
  if (!bytes || !inet_ntop(address->sa_family, bytes, text, sizeof text)) return "";
  return text;
}

bool HasKnownHeader(const HTTP_REQUEST& request, HTTP_HEADER_ID id) {
  return request.Headers.KnownHeaders[id].pRawValue != nullptr;
}

// http.sys hands over the head only: a body is never read (HttpReceiveRequestEntityBody is not
// called), and the answer to a request that announces one closes the connection.
HttpRequest RequestFrom(const HTTP_REQUEST& request) {
  HttpRequest result;
  result.method = VerbText(request);
  // A request without a raw URL is treated as asking for the root.
  const std::string_view target =
      request.pRawUrl ? std::string_view(request.pRawUrl, request.RawUrlLength) : "/";
  result.path = PathFromRequestTarget(target);
  result.range = KnownHeader(request, HttpHeaderRange);
  result.host = HostOfRequest(target, KnownHeader(request, HttpHeaderHost));
  result.peer_address = PeerAddress(request);
  // Presence is tested instead of the text, so a Content-Length with an empty value still counts
  // as announcing a body; this path adds at most one entry.
  if (HasKnownHeader(request, HttpHeaderContentLength))
    result.content_lengths.push_back(KnownHeader(request, HttpHeaderContentLength));
  // Only the presence of Transfer-Encoding is kept, not its value.
  result.transfer_encoding = HasKnownHeader(request, HttpHeaderTransferEncoding);
  return result;
}

const char* ReasonFor(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Content Too Large";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      // An unlisted status goes out with an empty reason phrase.
      return "";
  }
}

// Response headers http.sys knows by number; others go out as unknown headers.
bool KnownResponseHeader(const std::string& name, HTTP_HEADER_ID& id) {
  static constexpr std::pair<const char*, HTTP_HEADER_ID> kKnown[] = {
      {"Accept-Ranges", HttpHeaderAcceptRanges},       {"Content-Range", HttpHeaderContentRange},
      {"Cache-Control", HttpHeaderCacheControl},       {"Location", HttpHeaderLocation},
      {"Content-Encoding", HttpHeaderContentEncoding}, {"ETag", HttpHeaderEtag},
      {"Last-Modified", HttpHeaderLastModified}};
  for (const auto& [known, known_id] : kKnown) {
    // Names match case-insensitively, so "etag" and "ETag" both map to HttpHeaderEtag.
    if (_stricmp(known, name.c_str()) == 0) {
      id = known_id;
      return true;
    }
  }
  return false;
}

// An HTTP_RESPONSE whose pointers stay valid as long as this object lives.
class ResponseHeaders {
 public:
  // length_text_ is initialised before the body runs, so Set can point at it. Content type, names
  // and values point into `reply`, which must outlive this object. Content-Length is always set,
  // even when no body is sent, as for HEAD.
  ResponseHeaders(const HttpReply& reply) : length_text_(std::to_string(reply.content_length)) {
    response_.StatusCode = static_cast<USHORT>(reply.status);
    response_.pReason = ReasonFor(reply.status);
    response_.ReasonLength = static_cast<USHORT>(std::strlen(response_.pReason));
    if (!reply.content_type.empty()) Set(HttpHeaderContentType, reply.content_type);
    Set(HttpHeaderContentLength, length_text_);
    unknown_.reserve(reply.headers.size());
    for (const auto& [name, value] : reply.headers) {
      HTTP_HEADER_ID id{};
      // A known name given twice keeps only its last value, because Set overwrites the slot.
      if (KnownResponseHeader(name, id)) {
        Set(id, value);
      } else {
        HTTP_UNKNOWN_HEADER header{};
        header.pName = name.c_str();
        header.NameLength = static_cast<USHORT>(name.size());
        header.pRawValue = value.c_str();
        header.RawValueLength = static_cast<USHORT>(value.size());
        unknown_.push_back(header);
      }
    }
    response_.Headers.UnknownHeaderCount = static_cast<USHORT>(unknown_.size());
    // The array pointer is taken only after every push_back, so later growth of the vector cannot
    // leave it dangling.
    response_.Headers.pUnknownHeaders = unknown_.empty() ? nullptr : unknown_.data();
  }

  HTTP_RESPONSE* get() { return &response_; }

 private:
  void Set(HTTP_HEADER_ID id, const std::string& value) {
    response_.Headers.KnownHeaders[id].pRawValue = value.c_str();
    response_.Headers.KnownHeaders[id].RawValueLength = static_cast<USHORT>(value.size());
  }

  HTTP_RESPONSE response_{};
  std::string length_text_;
  std::vector<HTTP_UNKNOWN_HEADER> unknown_;
};

// The flags of a reply's last send call: a request whose body was not read ends its connection.
ULONG EndFlags(const HttpReply& reply) {
  return reply.close_connection ? HTTP_SEND_RESPONSE_FLAG_DISCONNECT : 0;
}

HTTP_DATA_CHUNK MemoryChunk(const char* data, std::size_t size) {
  HTTP_DATA_CHUNK chunk{};
  chunk.DataChunkType = HttpDataChunkFromMemory;
  chunk.FromMemory.pBuffer = const_cast<char*>(data);
  chunk.FromMemory.BufferLength = static_cast<ULONG>(size);
  return chunk;
}

// Fills `buffer` with up to `wanted` bytes of the body; a body that ends early is an error.
std::size_t ReadPiece(ReplyBody& body, std::vector<char>& buffer, std::size_t wanted) {
  // With `wanted` of zero the buffer becomes empty and the body is not read.
  buffer.resize(wanted);
  std::size_t filled = 0;
  while (filled < wanted) {
    const std::size_t got = body.Read(buffer.data() + filled, wanted - filled);
    // A zero-byte read before `wanted` bytes counts as a short body, which Answer turns into a
    // cancelled request.
    if (got == 0) throw std::runtime_error("reply body ended before its length");
    filled += got;
  }
  return filled;
}

class HttpSysServer final : public HttpServer {
 public:
  ~HttpSysServer() override { Stop(); }

  void Start(const std::string& base_url, std::uint16_t port, RequestHandlers handlers) override {
    // Calling Start on a running server first tears the old one down.
    Stop();
    handlers_ = std::move(handlers);
    base_path_ = BasePathOfUrl(base_url);
    port_ = port;
    try {
      OpenQueue(base_url);
    } catch (...) {
      // Close checks each handle and flag, so it releases only what OpenQueue created before the
      // failure.
      Close();
      throw;
    }
    // The event is manual-reset, so one SetEvent stays signalled and every worker sees it. It must
    // exist before the workers start, because they wait on it.
    stop_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    for (unsigned i = 0; i < kWorkerThreads; ++i) workers_.emplace_back([this] { Serve(); });
    running_ = true;
  }

  void Stop() override {
    // Workers are joined before Close so that none still uses queue_ or stop_event_ after they are
    // closed. Calling Stop on a server that never started does nothing, since there is no worker
    // and no flag is set.
    if (stop_event_) SetEvent(stop_event_);
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    Close();
    running_ = false;
  }

  bool IsRunning() const override { return running_; }
  std::uint16_t Port() const override { return port_; }

 private:
  void OpenQueue(const std::string& base_url) {
    // Each step records what it created in a member (initialized_, session_, group_, queue_,
    // url_added_), and Close reads these, so a failure at any step leaves exactly the created
    // parts to release.
    ULONG result = HttpInitialize(HTTPAPI_VERSION_2, HTTP_INITIALIZE_SERVER, nullptr);
    if (result != NO_ERROR) ThrowApiError("HttpInitialize", result);
    initialized_ = true;
    result = HttpCreateServerSession(HTTPAPI_VERSION_2, &session_, 0);
    if (result != NO_ERROR) ThrowApiError("HttpCreateServerSession", result);
    result = HttpCreateUrlGroup(session_, &group_, 0);
    if (result != NO_ERROR) ThrowApiError("HttpCreateUrlGroup", result);
    result = HttpCreateRequestQueue(HTTPAPI_VERSION_2, nullptr, nullptr, 0, &queue_);
    if (result != NO_ERROR) ThrowApiError("HttpCreateRequestQueue", result);
    HTTP_BINDING_INFO binding{};
    binding.Flags.Present = 1;
    binding.RequestQueueHandle = queue_;
    // Binding the group to the queue is what routes requests for the group's URLs into queue_.
    result = HttpSetUrlGroupProperty(group_, HttpServerBindingProperty, &binding, sizeof binding);
    if (result != NO_ERROR) ThrowApiError("HttpSetUrlGroupProperty", result);
    url_ = platform::Utf8ToWide(base_url);
    result = HttpAddUrlToUrlGroup(group_, url_.c_str(), 0, 0);
    if (result != NO_ERROR) ThrowUrlRefused(base_url, result);
    url_added_ = true;
  }

  void Close() {
    if (url_added_) HttpRemoveUrlFromUrlGroup(group_, url_.c_str(), 0);
    url_added_ = false;
    group_ = 0;  // closed with its session
    if (queue_) HttpCloseRequestQueue(queue_);
    queue_ = nullptr;
    if (session_) HttpCloseServerSession(session_);
    session_ = 0;
    if (initialized_) HttpTerminate(HTTP_INITIALIZE_SERVER, nullptr);
    initialized_ = false;
    if (stop_event_) CloseHandle(stop_event_);
    stop_event_ = nullptr;
  }

  void Serve() {
    std::vector<char> buffer(kInitialRequestBuffer);
    OVERLAPPED overlapped{};
    // Each worker has its own event and buffer, so overlapped receives on the shared queue do not
    // interfere.
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    while (ReceiveRequest(buffer, overlapped)) {
      Answer(*reinterpret_cast<HTTP_REQUEST*>(buffer.data()));
    }
    CloseHandle(overlapped.hEvent);
  }

  // Waits for the next request in `buffer`; false once the server stops.
  bool ReceiveRequest(std::vector<char>& buffer, OVERLAPPED& overlapped) {
    HTTP_REQUEST_ID request_id = HTTP_NULL_ID;
    for (;;) {
      // The manual-reset event stays signalled after a completion; without the reset the next wait
      // would return at once.
      ResetEvent(overlapped.hEvent);
      auto* request = reinterpret_cast<HTTP_REQUEST*>(buffer.data());
      ULONG received = 0;
      ULONG result =
          HttpReceiveHttpRequest(queue_, request_id, 0, request, static_cast<ULONG>(buffer.size()),
                                 &received, &overlapped);
      if (result == ERROR_IO_PENDING) {
        const HANDLE events[] = {overlapped.hEvent, stop_event_};
        // WAIT_OBJECT_0 means the receive finished; any other result, including the stop event,
        // abandons it.
        if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
          CancelIoEx(queue_, &overlapped);
          DWORD ignored = 0;
          // Waiting for the cancelled receive to finish keeps the kernel from writing into
          // `buffer` or `overlapped` after Serve releases them.
          GetOverlappedResult(queue_, &overlapped, &ignored, TRUE);
          return false;
        }
        DWORD transferred = 0;
        // FALSE is enough here because the event already shows the operation is complete.
        result = GetOverlappedResult(queue_, &overlapped, &transferred, FALSE) ? NO_ERROR
                                                                               : GetLastError();
        received = transferred;
      }
      if (result == NO_ERROR) return true;
      if (result == ERROR_MORE_DATA) {
        // The request is larger than the buffer: fetch the same request again, whole.
        request_id = request->RequestId;
        // The new size is the larger of the size http.sys reports and double the current size. For
        // example, received 40000 with a 16384 buffer gives 40000; received 20000 gives 32768.
        buffer.resize(std::max<std::size_t>(received, buffer.size() * 2));
        continue;
      }
      if (result == ERROR_CONNECTION_INVALID && request_id != HTTP_NULL_ID) {
        request_id = HTTP_NULL_ID;  // the client left while we grew the buffer
        continue;
      }
      // Any other error is retried with the same request ID, unless the server is stopping or the
      // queue is gone.
      if (WaitForSingleObject(stop_event_, 0) == WAIT_OBJECT_0) return false;
      if (result == ERROR_OPERATION_ABORTED || result == ERROR_INVALID_HANDLE) return false;
    }
  }

  void Answer(const HTTP_REQUEST& raw_request) {
    const HTTP_REQUEST_ID id = raw_request.RequestId;
    HttpRequest request = RequestFrom(raw_request);
    // Work under way gives up once the server stops.
    request.still_wanted = [this] { return WaitForSingleObject(stop_event_, 0) != WAIT_OBJECT_0; };
    HttpReply reply = ReplyFromEither(base_path_, handlers_, request);
    // A HEAD reply, an empty body or a missing body sends headers only; Content-Length still
    // states reply.content_length.
    const bool send_body = reply.body && reply.content_length > 0 && request.method != "HEAD";
    try {
      if (!send_body) {
        SendWhole(id, reply, nullptr, 0);
      } else if (reply.content_length <= kWholeReplyLimit) {
        std::vector<char> bytes;
        ReadPiece(*reply.body, bytes, static_cast<std::size_t>(reply.content_length));
        SendWhole(id, reply, bytes.data(), bytes.size());
      } else {
        SendStreamed(id, reply);
      }
    } catch (const std::exception&) {
      // The body failed part way: the client must not take a short reply for a whole one.
      HttpCancelHttpRequest(queue_, id, nullptr);
    }
  }

  void SendWhole(HTTP_REQUEST_ID id, const HttpReply& reply, const char* data, std::size_t size) {
    ResponseHeaders headers(reply);
    HTTP_DATA_CHUNK chunk = MemoryChunk(data, size);
    // The chunk is attached only when there are bytes, so a headers-only reply carries no entity
    // chunk.
    if (size > 0) {
      headers.get()->EntityChunkCount = 1;
      headers.get()->pEntityChunks = &chunk;
    }
    ULONG sent = 0;
    HttpSendHttpResponse(queue_, id, EndFlags(reply), headers.get(), nullptr, &sent, nullptr, 0,
                         nullptr, nullptr);
  }

  void SendStreamed(HTTP_REQUEST_ID id, const HttpReply& reply) {
    ResponseHeaders headers(reply);
    ULONG sent = 0;
    // MORE_DATA sends the headers and keeps the response open for the body calls. If this call
    // fails, the body is never read.
    ULONG result =
        HttpSendHttpResponse(queue_, id, HTTP_SEND_RESPONSE_FLAG_MORE_DATA, headers.get(), nullptr,
                             &sent, nullptr, 0, nullptr, nullptr);
    std::vector<char> buffer;
    std::uint64_t remaining = reply.content_length;
    // The loop stops at the first failed send. For 2621440 bytes it sends 1048576, 1048576 and
    // then 524288; only the last call uses EndFlags.
    while (result == NO_ERROR && remaining > 0) {
      const std::size_t piece =
          ReadPiece(*reply.body, buffer,
                    static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kBodyPieceSize)));
      remaining -= piece;
      HTTP_DATA_CHUNK chunk = MemoryChunk(buffer.data(), piece);
      // Only the final piece may carry the disconnect flag; earlier pieces must keep the response
      // open.
      const ULONG flags = remaining > 0 ? HTTP_SEND_RESPONSE_FLAG_MORE_DATA : EndFlags(reply);
      result = HttpSendResponseEntityBody(queue_, id, flags, 1, &chunk, &sent, nullptr, 0, nullptr,
                                          nullptr);
    }
  }

  RequestHandlers handlers_{RequestHandlerFunction{}};
  std::string base_path_;
  std::wstring url_;
  std::uint16_t port_ = 0;
  bool running_ = false;
  bool initialized_ = false;
  bool url_added_ = false;
  HTTP_SERVER_SESSION_ID session_ = 0;
  HTTP_URL_GROUP_ID group_ = 0;
  HANDLE queue_ = nullptr;
  HANDLE stop_event_ = nullptr;
  std::vector<std::thread> workers_;
};

}  // namespace

// The server is returned unstarted; Start must be called before it receives requests.
std::unique_ptr<HttpServer> CreateHttpServer() { return std::make_unique<HttpSysServer>(); }

}  // namespace velumbra
