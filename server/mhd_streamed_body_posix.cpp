#include "server/mhd_streamed_body_posix.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

namespace velumbra {

StreamedBody::StreamedBody(std::unique_ptr<ReplyBody> body, std::uint64_t length,
                           MHD_Connection* connection, GrowingThreadPool& pool)
    : body_(std::move(body)), length_(length), connection_(connection), pool_(pool) {}

ssize_t StreamedBody::Fill(std::uint64_t position, char* buffer, std::size_t max) {
  std::unique_lock guard(lock_);
  if (next_ < filled_) {
    const std::size_t count = std::min(max, filled_ - next_);
    std::memcpy(buffer, data_ + next_, count);
    next_ += count;
    // Drained: the next piece is read while this one goes out.
    const bool read_ahead = next_ == filled_ && produced_ < length_ && !failed_ && !reading_;
    if (read_ahead) reading_ = true;
    if (next_ == filled_ && produced_ == length_) {  // the last piece has gone
      piece_ = {};
      data_ = nullptr;
    }
    guard.unlock();
    if (read_ahead) StartReading();
    return static_cast<ssize_t>(count);
  }
  if (failed_) return MHD_CONTENT_READER_END_WITH_ERROR;
  if (position >= length_) return MHD_CONTENT_READER_END_OF_STREAM;
  const bool start = !reading_;
  reading_ = true;
  suspended_ = true;
  MHD_suspend_connection(connection_);  // before the read can resume it
  guard.unlock();
  if (start) StartReading();
  return 0;
}

void StreamedBody::Released() {
  const std::lock_guard guard(lock_);
  released_ = true;
}

void StreamedBody::StartReading() {
  pool_.Run([self = shared_from_this()] { self->ReadPiece(); });
}

void StreamedBody::ReadPiece() {
  const auto wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(kPieceSize, length_ - produced_));
  const std::uint8_t* data = nullptr;
  std::size_t got = 0;
  bool failed = false;
  try {
    if (const std::optional<std::span<const std::uint8_t>> view = body_->NextPiece(wanted)) {
      data = view->data();
      got = view->size();
    } else {
      if (piece_.size() < wanted) piece_.resize(wanted);
      data = piece_.data();
      while (got < wanted) {
        const std::size_t count = body_->Read(piece_.data() + got, wanted - got);
        if (count == 0) break;
        got += count;
      }
    }
    // A body that ends before its announced length must not look complete.
    failed = got == 0 && wanted > 0;
  } catch (...) {
    failed = true;
  }
  bool resume = false;
  {
    const std::lock_guard guard(lock_);
    produced_ += got;
    data_ = data;
    next_ = 0;
    filled_ = got;
    failed_ = failed_ || failed;
    reading_ = false;
    resume = suspended_ && !released_;
    suspended_ = false;
  }
  // A suspended connection stays open until resumed, so it is still there.
  if (resume) MHD_resume_connection(connection_);
}

namespace {

// What libmicrohttpd holds for a streamed response; freed with the response.
struct StreamedSource {
  std::shared_ptr<StreamedBody> body;
};

ssize_t ReadStreamed(void* cls, std::uint64_t position, char* buffer, std::size_t max) {
  return static_cast<StreamedSource*>(cls)->body->Fill(position, buffer, max);
}

void FreeStreamed(void* cls) {
  auto* source = static_cast<StreamedSource*>(cls);
  source->body->Released();
  delete source;
}

// Bytes in memory stay alive with their body until the response is freed.
void FreeInMemory(void* cls) { delete static_cast<ReplyBody*>(cls); }

MHD_Response* StreamedResponse(std::shared_ptr<StreamedBody> body) {
  // libmicrohttpd allocates one buffer of this size per response: small replies get a small one.
  const auto block = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(body->length(), 4096, StreamedBody::kPieceSize));
  const std::uint64_t length = body->length();
  auto* source = new StreamedSource{std::move(body)};
  MHD_Response* response =
      MHD_create_response_from_callback(length, block, ReadStreamed, source, FreeStreamed);
  if (!response) delete source;
  return response;
}

MHD_Response* BodyResponse(HttpReply& reply, std::shared_ptr<StreamedBody> prepared,
                           MHD_Connection* connection, GrowingThreadPool& pool) {
  if (prepared) return StreamedResponse(std::move(prepared));
  if (!reply.body || reply.content_length == 0)
    return MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
  if (const std::uint8_t* bytes = reply.body->InMemory()) {
    // Sent straight from the bytes (a cached entry), the head and body in one write.
    ReplyBody* body = reply.body.release();
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        static_cast<std::size_t>(reply.content_length), const_cast<std::uint8_t*>(bytes),
        FreeInMemory, body);
    if (!response) delete body;
    return response;
  }
  return StreamedResponse(std::make_shared<StreamedBody>(std::move(reply.body),
                                                         reply.content_length, connection, pool));
}

}  // namespace

MHD_Response* ResponseFromReply(HttpReply& reply, std::shared_ptr<StreamedBody> prepared,
                                MHD_Connection* connection, GrowingThreadPool& pool) {
  MHD_Response* response = BodyResponse(reply, std::move(prepared), connection, pool);
  if (!response) return nullptr;
  if (!reply.content_type.empty())
    MHD_add_response_header(response, "Content-Type", reply.content_type.c_str());
  for (const auto& [name, value] : reply.headers)
    MHD_add_response_header(response, name.c_str(), value.c_str());
  return response;
}

}  // namespace velumbra
