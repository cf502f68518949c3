// Answers the local server's requests from a folder on disk instead of the content archive:
// the development run of an app, where the vendor edits the files while the shell shows them.
// Same path rule, media types, ranges and refusals as the archive's handler; nothing outside
// the folder is ever served.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "server/http_exchange.h"

namespace velumbra {

// The regular file inside `folder` (an absolute, existing folder) that the entry name names,
// with every link resolved; nothing when the name is empty, absolute, has a ".." part, or
// resolves to a place outside the folder or to something that is not a regular file.
std::optional<std::filesystem::path> FileInsideFolder(const std::filesystem::path& folder,
                                                      std::string_view entry_name);

class FolderRequestHandler {
 public:
  using RunSegmentFunction = std::function<std::string()>;
  // Told the request path of every 404, so the vendor sees the name a page asked for.
  using NotFoundSink = std::function<void(const std::string& path)>;

  // `folder` is UTF-8; it is made absolute and resolved once here.
  FolderRequestHandler(const std::string& folder, RunSegmentFunction run_segment,
                       NotFoundSink on_not_found = {});

  // Safe to call from several threads at once; never throws.
  HttpReply Handle(const HttpRequest& request);

 private:
  HttpReply Serve(const HttpRequest& request);
  HttpReply NotFound(const HttpRequest& request);

  std::filesystem::path folder_;
  RunSegmentFunction run_segment_;
  NotFoundSink on_not_found_;
};

RequestHandlers MakeFolderRequestHandlers(const std::string& folder,
                                          FolderRequestHandler::RunSegmentFunction run_segment,
                                          FolderRequestHandler::NotFoundSink on_not_found = {});

}  // namespace velumbra
