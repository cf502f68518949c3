// Answers every request of the local server from the content archive: the request path
// names an entry, the path's extension its media type, and a "Range" header a part of it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "payload/content_archive.h"
#include "platform/file_stream.h"
#include "server/archive_cache.h"
#include "server/http_exchange.h"

namespace velumbra {

enum class ContentServingMode {
  // Directory kept per archive file, entries streamed in bounded chunks, ranges read only
  // up to their end and resumed from cipher checkpoints.
  kStreamed,
  // Every request reads the directory again and the whole entry into memory, then sends the
  // requested part: the plain design, kept to measure the streamed one against.
  kWholeEntry,
};

class ContentRequestHandler {
 public:
  using RunSegmentFunction = std::function<std::string()>;

  // Serves the archive at `archive_path`, worked out once by the caller. The file is the one
  // `copied` keeps once the start-up has copied it out; without one, the file at the path,
  // opened by the first request for an entry that finds it. Either way it stays open: another
  // application that replaces the archive at that path afterwards never changes what this
  // handler serves.
  // `run_segment` is asked per accepted request, since the server makes a fresh one at every start.
  // `password` is UTF-8 text.
  ContentRequestHandler(std::string archive_path, RunSegmentFunction run_segment,
                        std::string_view password,
                        ContentServingMode mode = ContentServingMode::kStreamed,
                        std::shared_ptr<const CopiedArchive> copied = nullptr);
  // For a segment fixed in advance.
  ContentRequestHandler(std::string archive_path, std::string run_segment,
                        std::string_view password,
                        ContentServingMode mode = ContentServingMode::kStreamed,
                        std::shared_ptr<const CopiedArchive> copied = nullptr);

  // Safe to call from several threads at once; never throws. A streamed body may throw
  // later, when the entry turns out damaged after the reply's head has gone out.
  HttpReply Handle(const HttpRequest& request);
  // The same reply when memory alone decides it: refusals, names the directory lacks and the
  // small entries already read. Nothing when the reply needs the disk (or the archive is not
  // open yet). Never waits, never throws.
  std::optional<HttpReply> HandleImmediately(const HttpRequest& request);

 private:
  HttpReply Serve(const HttpRequest& request);
  HttpReply ServeStreamed(const std::string& entry_name, const HttpRequest& request,
                          const std::string& content_type);
  HttpReply ServeWholeEntry(const std::string& entry_name, const HttpRequest& request,
                            const std::string& content_type);

  // The open archive file and its parsed directory, made once and read by every request.
  struct HeldArchive {
    platform::FileWindow file;
    std::shared_ptr<CachedArchive> archive;
  };
  // The archive this handler serves (the file, or the payload in the executable that stands in
  // for it), opened once; empty while it can't be opened.
  platform::FileWindow HeldFile();
  // The same with its directory; null while the file can't be opened. Throws ZipError when
  // the file holds no archive. Lives as long as the handler.
  const HeldArchive* Held();

  const std::string archive_path_;
  RunSegmentFunction run_segment_;
  std::string ansi_password_;
  ContentServingMode mode_;
  std::shared_ptr<const CopiedArchive> copied_;
  std::mutex open_mutex_;
  platform::FileWindow file_;                      // under open_mutex_
  std::unique_ptr<const HeldArchive> held_owner_;  // under open_mutex_, set once
  // Set once; requests read it without a lock or a reference count.
  std::atomic<const HeldArchive*> held_{nullptr};
};

// A handler shared by the server's worker threads: the shell passes its content archive (under
// the per-installation folder), the process-wide RunSegment accessor and the packaged content
// password; the packer's preview passes the archive it copied.
RequestHandlers MakeContentRequestHandlers(std::string archive_path,
                                           ContentRequestHandler::RunSegmentFunction run_segment,
                                           std::string_view password,
                                           ContentServingMode mode = ContentServingMode::kStreamed,
                                           std::shared_ptr<const CopiedArchive> copied = nullptr);

}  // namespace velumbra
