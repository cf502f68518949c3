/*
 * Answers HTTP requests from the content archive. Both entry points first refuse any request that
 * is not from a loopback peer with a local Host header. Handle maps the path to an entry name and
 * then either streams the entry through a CachedArchive or re-reads the directory and the whole
 * entry, turning every exception into an error reply. In streamed mode, Held builds the open file
 * and its directory once and publishes them through an atomic pointer. Later requests and
 * HandleImmediately then read it without taking open_mutex_. Small entries are read whole and
 * offered to the cache, and larger ones go through range parsing and a streaming body.
 */
#include "server/content_request_handler.h"

#include <memory>
#include <optional>

#include "payload/zip_entry_reader.h"
#include "payload/zip_error.h"
#include "payload/zip_read.h"
#include "platform/ansi_codepage.h"
#include "platform/file_stream.h"
#include "server/byte_range.h"
#include "server/content_type.h"
#include "server/entry_name.h"
#include "server/entry_reply_body.h"
#include "server/memory_reply_body.h"
#include "server/ranged_reply.h"
#include "server/request_origin.h"

namespace velumbra {
namespace {

// Body of the 503 reply sent while the archive file can't be opened; it is served as HTML.
constexpr std::string_view kMissingArchiveText = "文件损坏(UI找不到)";
constexpr std::string_view kTextType = "text/plain; charset=utf-8";

HttpReply ForbiddenReply() { return TextReply(403, kTextType, "Forbidden"); }
HttpReply NotFoundReply() { return TextReply(404, kTextType, "Not found"); }
HttpReply MissingArchiveReply() {
  return TextReply(503, "text/html; charset=utf-8", kMissingArchiveText);
}

// Only a missing entry becomes a 404. A file that is not an archive, and every other kind of
// ZipError, gives a 500 with its own text.
HttpReply ErrorReplyFor(const ZipError& error) {
  switch (error.kind()) {
    case ZipErrorKind::kNotAnArchive:
      return TextReply(500, kTextType, "The content archive is not a zip archive.");
    case ZipErrorKind::kEntryNotFound:
      return NotFoundReply();
    default:
      return TextReply(500, kTextType, "The content entry is damaged.");
  }
}

HttpReply UnreadableReply() {
  return TextReply(500, kTextType, "The content archive can't be read.");
}

// This works because CachedArchive::Find returns a pointer into directory().entries(). An entry
// taken from another directory would give a meaningless index.
std::size_t IndexOf(const CachedArchive& archive, const ZipEntryInfo& entry) {
  return static_cast<std::size_t>(&entry - archive.directory().entries().data());
}

// The reply from the entry's bytes when the archive keeps them in memory; nothing otherwise.
std::optional<HttpReply> KeptEntryReply(const CachedArchive& archive, std::size_t index,
                                        const HttpRequest& request,
                                        const std::string& content_type) {
  // A null result means the entry was never kept, either because it was not read yet or because it
  // did not fit the size limit or budget.
  if (auto bytes = archive.SmallEntry(index))
    return ReplyFromBytes(std::move(bytes), request, content_type);
  return std::nullopt;
}

// Full sharing: other copies of the shell may read the archive and replace its name (by
// rename) while this one keeps serving the file it opened.
std::unique_ptr<platform::FileStream> OpenArchive(const std::string& path) {
  // Only FileError is turned into null, which callers answer with the 503 missing-archive reply;
  // other exceptions pass on to Handle.
  try {
    return std::make_unique<platform::FileStream>(
        path, platform::FileAccess::kRead, platform::FileCreation::kOpenExisting,
        platform::kShareRead | platform::kShareWrite | platform::kShareDelete);
  } catch (const platform::FileError&) {
    return nullptr;
  }
}

// The first entry that `entry_name` names; an empty name names none.
const ZipEntryInfo* FindEntry(const ZipDirectory& directory, const std::string& entry_name) {
  return entry_name.empty() ? nullptr : directory.Find(entry_name);
}

}  // namespace

ContentRequestHandler::ContentRequestHandler(std::string archive_path,
                                             RunSegmentFunction run_segment,
                                             std::string_view password, ContentServingMode mode,
                                             std::shared_ptr<const CopiedArchive> copied)
    : archive_path_(std::move(archive_path)),
      run_segment_(std::move(run_segment)),
      ansi_password_(platform::Utf8ToAnsi(password)),
      mode_(mode),
      copied_(std::move(copied)) {}

// The fixed segment is captured by value in a lambda, so both constructors end up asking
// run_segment_ the same way.
ContentRequestHandler::ContentRequestHandler(std::string archive_path, std::string run_segment,
                                             std::string_view password, ContentServingMode mode,
                                             std::shared_ptr<const CopiedArchive> copied)
    : ContentRequestHandler(
          std::move(archive_path), [segment = std::move(run_segment)] { return segment; }, password,
          mode, std::move(copied)) {}

HttpReply ContentRequestHandler::Handle(const HttpRequest& request) {
  // The origin check runs before the try block, so a refused request never touches the archive.
  if (!IsLoopbackPeer(request.peer_address) || !IsLocalHostHeader(request.host))
    return ForbiddenReply();
  // Every exception stops here: ZipError maps by kind, an abandoned request gets 503, and anything
  // else gets the 500 unreadable reply.
  try {
    return Serve(request);
  } catch (const ZipError& error) {
    return ErrorReplyFor(error);
  } catch (const RequestAbandoned&) {
    return TextReply(503, kTextType, "Service Unavailable");
  } catch (...) {
    return UnreadableReply();
  }
}

std::optional<HttpReply> ContentRequestHandler::HandleImmediately(const HttpRequest& request) {
  if (!IsLoopbackPeer(request.peer_address) || !IsLocalHostHeader(request.host))
    return ForbiddenReply();
  // Whole-entry mode reads the disk for every request, so nothing can be answered from memory.
  if (mode_ == ContentServingMode::kWholeEntry) return std::nullopt;
  const std::string entry_name = EntryNameFromPath(request.path, run_segment_());
  if (entry_name.empty()) return NotFoundReply();
  const HeldArchive* held = held_.load(std::memory_order_acquire);
  // held_ stays null until some Handle call has finished Held. This path never opens the file
  // itself.
  if (!held) return std::nullopt;  // opening the archive and reading its directory may wait
  const CachedArchive& archive = *held->archive;
  const ZipEntryInfo* entry = archive.Find(entry_name);
  if (!entry) return NotFoundReply();
  // A name the directory lacks has already been answered with 404. A known entry that is not kept
  // yields nothing, which leaves it to Handle.
  return KeptEntryReply(archive, IndexOf(archive, *entry), request, GetContentType(request.path));
}

HttpReply ContentRequestHandler::Serve(const HttpRequest& request) {
  const std::string content_type = GetContentType(request.path);
  // The segment is asked for on every request.
  const std::string entry_name = EntryNameFromPath(request.path, run_segment_());
  // Only a request for an entry opens the archive: the shell copies its archive out after the
  // server has started, and the first page request comes after that.
  if (entry_name.empty()) return NotFoundReply();
  if (mode_ == ContentServingMode::kWholeEntry)
    return ServeWholeEntry(entry_name, request, content_type);
  return ServeStreamed(entry_name, request, content_type);
}

platform::FileWindow ContentRequestHandler::HeldFile() {
  const std::lock_guard lock(open_mutex_);
  // Once file_ is set, nothing is opened again. The copied window is tried before the file at the
  // path.
  if (!file_ && copied_) file_ = copied_->Window();
  if (!file_) file_.file = OpenArchive(archive_path_);
  return file_;
}

const ContentRequestHandler::HeldArchive* ContentRequestHandler::Held() {
  // This acquire load pairs with the release store below, so a non-null pointer always comes with
  // a fully built HeldArchive.
  if (const HeldArchive* held = held_.load(std::memory_order_acquire)) return held;
  platform::FileWindow file = HeldFile();
  if (!file) return nullptr;
  // Read outside the lock; requests that race here each read the directory, and the first one
  // kept serves them all after.
  platform::SharedFileView view(file);
  // ZipDirectory::Read may throw ZipError, which leaves held_ unset, so a later request reads the
  // directory again.
  auto made = std::make_unique<const HeldArchive>(
      HeldArchive{file, std::make_shared<CachedArchive>(ZipDirectory::Read(view))});
  const std::lock_guard lock(open_mutex_);
  // Only the first request to finish publishes its HeldArchive. A racing request's copy is
  // destroyed on return, and every caller gets the published one.
  if (!held_owner_) {
    held_owner_ = std::move(made);
    held_.store(held_owner_.get(), std::memory_order_release);
  }
  return held_owner_.get();
}

HttpReply ContentRequestHandler::ServeStreamed(const std::string& entry_name,
                                               const HttpRequest& request,
                                               const std::string& content_type) {
  const HeldArchive* held = Held();
  if (!held) return MissingArchiveReply();
  CachedArchive& archive = *held->archive;
  const ZipEntryInfo* entry = archive.Find(entry_name);
  if (!entry) return NotFoundReply();
  const std::size_t index = IndexOf(archive, *entry);
  if (std::optional<HttpReply> reply = KeptEntryReply(archive, index, request, content_type))
    return std::move(*reply);

  // Each request reads through its own view of the one shared file window.
  auto file = std::make_unique<platform::SharedFileView>(held->file);
  // Entries up to 64 KiB skip range parsing here: they are decrypted whole, and the request with
  // its Range header goes along to ReplyFromBytes.
  if (entry->uncompressed_size <= CachedArchive::kSmallEntryLimit) {
    auto bytes = std::make_shared<const Bytes>(ReadWholeZipEntry(*file, *entry, ansi_password_));
    // The cache may decline the bytes because of its budget; the reply is served from them either
    // way.
    archive.KeepSmallEntry(index, bytes);
    return ReplyFromBytes(std::move(bytes), request, content_type);
  }
  const std::uint64_t size = entry->uncompressed_size;
  // For a 1,000,000-byte entry, "bytes=999000-" gives a partial range 999000..999999, whose length
  // is 1000.
  const ByteRangeDecision range = ParseByteRange(request.range, size);
  if (range.kind == ByteRangeDecision::Kind::kUnsatisfiable) {
    ZipEntryReader check(*file, *entry, ansi_password_);  // a wrong password is still a 500
    return UnsatisfiableReply(size);
  }

  const bool partial = range.kind == ByteRangeDecision::Kind::kPartial;
  // A whole reply starts at plain offset 0 and spans size bytes. The body shares the
  // CachedArchive, so its checkpoints and trail locks serve every request for this entry.
  auto body = std::make_unique<EntryReplyBody>(
      std::move(file), held->archive, index, ansi_password_, partial ? range.first : 0,
      partial ? range.length() : size, request.still_wanted);
  // Prime runs inside Handle's try block, so anything it throws still becomes an error reply.
  body->Prime();
  return EntryReply(range, size, content_type, std::move(body));
}

HttpReply ContentRequestHandler::ServeWholeEntry(const std::string& entry_name,
                                                 const HttpRequest& request,
                                                 const std::string& content_type) {
  // This mode shares the opened file but builds no CachedArchive: the directory is parsed afresh
  // on every request.
  const platform::FileWindow held = HeldFile();
  if (!held) return MissingArchiveReply();
  platform::SharedFileView file(held);
  const ZipDirectory directory = ZipDirectory::Read(file);
  // Unlike the streamed path, the lookup here goes through ZipDirectory::Find rather than the
  // lower-cased index.
  const ZipEntryInfo* entry = FindEntry(directory, entry_name);
  if (!entry) return NotFoundReply();
  return ReplyFromBytes(
      std::make_shared<const Bytes>(ReadWholeZipEntry(file, *entry, ansi_password_)), request,
      content_type);
}

namespace {

RequestHandlers ShareHandler(const std::shared_ptr<ContentRequestHandler>& handler) {
  // Both lambdas hold the shared_ptr, so the handler lives as long as either function is kept.
  return {[handler](const HttpRequest& request) { return handler->Handle(request); },
          [handler](const HttpRequest& request) { return handler->HandleImmediately(request); }};
}

}  // namespace

RequestHandlers MakeContentRequestHandlers(std::string archive_path,
                                           ContentRequestHandler::RunSegmentFunction run_segment,
                                           std::string_view password, ContentServingMode mode,
                                           std::shared_ptr<const CopiedArchive> copied) {
  return ShareHandler(std::make_shared<ContentRequestHandler>(
      std::move(archive_path), std::move(run_segment), password, mode, std::move(copied)));
}

}  // namespace velumbra
