/*
 * Answers loopback requests from files in a folder on disk. Handle refuses peers or Host headers
 * that aren't local with 403, then Serve turns the request path into an entry name and
 * FileInsideFolder checks it and resolves it to a regular file under the resolved folder. Files of
 * at most 64 KiB are read whole and answered through ReplyFromBytes; larger ones have their Range
 * header parsed and are streamed by FileRangeReplyBody. Any exception thrown while choosing or
 * opening the file becomes a 500 reply.
 */
#include "server/folder_request_handler.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/file_stream.h"
#include "platform/stream.h"
#include "platform/utf8_path.h"
#include "server/byte_range.h"
#include "server/content_type.h"
#include "server/entry_name.h"
#include "server/memory_reply_body.h"
#include "server/ranged_reply.h"
#include "server/request_origin.h"

namespace velumbra {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTextType = "text/plain; charset=utf-8";
// Files up to this size are read at once; larger ones (media) are streamed in pieces.
constexpr std::uint64_t kReadAtOnceLimit = std::uint64_t{64} * 1024;

HttpReply ForbiddenReply() { return TextReply(403, kTextType, "Forbidden"); }

// The bytes [first, first + length) of an open file, read as the server pulls them.
class FileRangeReplyBody final : public ReplyBody {
 public:
  // next_ is the file offset of the next byte to hand out and left_ the bytes still owed, so next_
  // + left_ stays at the range's end.
  FileRangeReplyBody(std::unique_ptr<platform::FileStream> file, std::uint64_t first,
                     std::uint64_t length)
      : file_(std::move(file)), next_(first), left_(length) {}

  std::size_t Read(void* buffer, std::size_t size) override {
    // Clamping to left_ keeps reads inside the range, and once left_ reaches 0 Read returns 0,
    // which ends the body.
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, left_));
    if (wanted == 0) return 0;
    const std::size_t got = file_->ReadAt(static_cast<std::int64_t>(next_), buffer, wanted);
    // A file cut short while it is served must not end the reply as if it were complete.
    if (got == 0) throw platform::FileError("the file became shorter while it was served");
    next_ += got;
    left_ -= got;
    return got;
  }

 private:
  std::unique_ptr<platform::FileStream> file_;
  std::uint64_t next_;
  std::uint64_t left_;
};

// Compares whole path elements, not characters: folder /a/b holds /a/b/c.css but not /a/bc/x, and
// the folder itself doesn't count, since file must have at least one element more.
bool IsInside(const fs::path& folder, const fs::path& file) {
  const auto [folder_end, file_end] =
      std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return folder_end == folder.end() && file_end != file.end();
}

// Entry names are relative, "/"-separated and never climb: a drive letter or a "\" would
// let a Windows path name another place than the name says.
bool IsPlainRelativeName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find_first_of("\\:") != std::string_view::npos) return false;
  std::size_t start = 0;
  // Runs while start <= size, so the part after a trailing "/" is checked as well; "css/../x"
  // fails on its middle part.
  while (start <= name.size()) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    if (name.substr(start, slash - start) == "..") return false;
    start = slash + 1;
  }
  return true;
}

fs::path ResolvedFolder(const std::string& folder) {
  std::error_code error;
  const fs::path absolute = fs::absolute(platform::PathFromUtf8(folder), error);
  const fs::path resolved = fs::weakly_canonical(absolute, error);
  // When resolving reports an error, the absolute path is kept as it is.
  return error ? absolute : resolved;
}

}  // namespace

std::optional<fs::path> FileInsideFolder(const fs::path& folder, std::string_view entry_name) {
  if (!IsPlainRelativeName(entry_name)) return std::nullopt;
  std::error_code error;
  // Checked on the resolved path: a link inside the folder may point out of it.
  const fs::path resolved = fs::canonical(folder / platform::PathFromUtf8(entry_name), error);
  // canonical fails on a missing file, so a name that names nothing also ends here as not found.
  if (error || !IsInside(folder, resolved)) return std::nullopt;
  // Directories and other non-regular files give nothing, so a folder name is answered with 404.
  if (!fs::is_regular_file(resolved, error)) return std::nullopt;
  return resolved;
}

FolderRequestHandler::FolderRequestHandler(const std::string& folder,
                                           RunSegmentFunction run_segment,
                                           NotFoundSink on_not_found)
    : folder_(ResolvedFolder(folder)),
      run_segment_(std::move(run_segment)),
      on_not_found_(std::move(on_not_found)) {}

HttpReply FolderRequestHandler::Handle(const HttpRequest& request) {
  // The origin is checked before anything touches the disk.
  if (!IsLoopbackPeer(request.peer_address) || !IsLocalHostHeader(request.host))
    return ForbiddenReply();
  try {
    // Only errors thrown while Serve runs are caught; a streamed body's Read runs later, when the
    // server pulls it.
    return Serve(request);
  } catch (...) {
    return TextReply(500, kTextType, "The file can't be read.");
  }
}

HttpReply FolderRequestHandler::NotFound(const HttpRequest& request) {
  if (on_not_found_) on_not_found_(request.path);
  return TextReply(404, kTextType, "Not found");
}

HttpReply FolderRequestHandler::Serve(const HttpRequest& request) {
  const std::optional<fs::path> file =
      FileInsideFolder(folder_, EntryNameFromPath(request.path, run_segment_()));
  if (!file) return NotFound(request);
  // Shared every way: the vendor's editor replaces files while the page loads them.
  auto stream = std::make_unique<platform::FileStream>(
      platform::PathToUtf8(*file), platform::FileAccess::kRead,
      platform::FileCreation::kOpenExisting,
      platform::kShareRead | platform::kShareWrite | platform::kShareDelete);
  // The size is taken once; if the file shrinks afterwards, FileRangeReplyBody's Read throws
  // instead of ending early.
  const auto size = static_cast<std::uint64_t>(stream->Size());
  const std::string content_type = GetContentType(request.path);
  // Exactly 65536 bytes is still read whole; 65537 is streamed.
  if (size <= kReadAtOnceLimit) {
    return ReplyFromBytes(std::make_shared<const Bytes>(platform::ReadAll(*stream)), request,
                          content_type);
  }
  const ByteRangeDecision range = ParseByteRange(request.range, size);
  if (range.kind == ByteRangeDecision::Kind::kUnsatisfiable) return UnsatisfiableReply(size);
  const bool partial = range.kind == ByteRangeDecision::Kind::kPartial;
  // A request that isn't partial streams the whole file, from 0 for size bytes.
  const std::uint64_t first = partial ? range.first : 0;
  const std::uint64_t length = partial ? range.length() : size;
  return EntryReply(range, size, content_type,
                    std::make_unique<FileRangeReplyBody>(std::move(stream), first, length));
}

RequestHandlers MakeFolderRequestHandlers(const std::string& folder,
                                          FolderRequestHandler::RunSegmentFunction run_segment,
                                          FolderRequestHandler::NotFoundSink on_not_found) {
  // The lambda holds the shared handler, so it lives as long as any copy of the returned handlers.
  auto handler = std::make_shared<FolderRequestHandler>(folder, std::move(run_segment),
                                                        std::move(on_not_found));
  // Only a full handler is given, so the immediate handler stays empty.
  return RequestHandlers(
      [handler](const HttpRequest& request) { return handler->Handle(request); });
}

}  // namespace velumbra
