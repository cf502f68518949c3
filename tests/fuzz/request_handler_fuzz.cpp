// Hostile requests: path, Range and Host from the input (NULs included), and whether the head
// named Host twice, against a small archive written once, through the servers' shared request
// handling. Nothing may throw, crash or hang; a reply's body must produce exactly its length; a
// request with a NUL or a repeated Host is a 400 that never reaches the handler; and the
// streamed and the whole-entry modes must give the same replies.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_stream.h"
#include "platform/stream.h"
#include "platform/utf8_path.h"
#include "server/content_request_handler.h"
#include "server/reply_for.h"
#include "tools/packer/zip_writer.h"
#include "velumbra/build_settings.h"

namespace {

using velumbra::Bytes;
using velumbra::ContentRequestHandler;
using velumbra::ContentServingMode;
using velumbra::HttpReply;
using velumbra::HttpRequest;
using velumbra::packer::ZipCompression;

constexpr std::string_view kRun = "2024050607080912342";

Bytes Pattern(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  for (auto& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 23);
  }
  return bytes;
}

// The archive file, removed when the process ends.
class FuzzArchive {
 public:
  FuzzArchive() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    folder_ =
        std::filesystem::temp_directory_path() / ("velumbra-request-fuzz-" + std::to_string(stamp));
    std::filesystem::create_directories(folder_);
    path_ = velumbra::platform::PathToUtf8(folder_ / "UI.zip");
    velumbra::platform::FileStream out(path_, velumbra::platform::FileAccess::kWrite,
                                       velumbra::platform::FileCreation::kCreateAlways,
                                       velumbra::platform::kShareNone);
    velumbra::packer::ZipWriter writer(out, std::string(velumbra::settings::kContentPassword));
    const std::string page = "<html><body>velumbra</body></html>";
    writer.AddEntry("index.html", Bytes(page.begin(), page.end()), {});
    writer.AddEntry("css/site.css", Pattern(5000, 1), {ZipCompression::kDeflate});
    writer.AddEntry("media/v.mp4", Pattern((1u << 20) + 4099, 2), {ZipCompression::kStore});
    writer.AddEntry("a b/\xE4\xB8\xAD.txt", Pattern(100, 3), {ZipCompression::kStore});
    writer.AddEntry("empty.txt", {}, {ZipCompression::kDeflate});
    writer.AddEntry("empty.bin", {}, {ZipCompression::kStore});
    writer.Finish();
  }
  ~FuzzArchive() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

struct Outcome {
  int status = 0;
  std::string type;
  std::vector<std::pair<std::string, std::string>> headers;
  Bytes body;
  bool operator==(const Outcome&) const = default;
};

Outcome Drain(HttpReply reply) {
  Outcome outcome{reply.status, reply.content_type, reply.headers, {}};
  if (reply.body) {
    std::uint8_t buffer[65536];
    while (const std::size_t got = reply.body->Read(buffer, sizeof buffer))
      outcome.body.insert(outcome.body.end(), buffer, buffer + got);
  }
  if (outcome.body.size() != reply.content_length) std::abort();
  return outcome;
}

std::string_view NextLine(std::string_view& input) {
  const std::size_t end = input.find('\n');
  const std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzArchive archive;
  static ContentRequestHandler streamed(archive.path(), std::string(kRun),
                                        velumbra::settings::kContentPassword,
                                        ContentServingMode::kStreamed);
  static ContentRequestHandler whole(archive.path(), std::string(kRun),
                                     velumbra::settings::kContentPassword,
                                     ContentServingMode::kWholeEntry);

  // Lines: path (under the run's base unless it starts with "!"), Range, Host, peer, and a
  // line whose first byte, when odd, marks a head that named Host twice.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view path = NextLine(input);
  HttpRequest request;
  request.method = "GET";
  request.path = path.starts_with("!") ? std::string(path.substr(1))
                                       : "/Velumbra/" + std::string(kRun) + "/" + std::string(path);
  request.range = NextLine(input);
  request.host = input.empty() ? "localhost:80" : std::string(NextLine(input));
  request.peer_address = input.empty() ? "127.0.0.1" : std::string(NextLine(input));
  const std::string_view flags = NextLine(input);
  request.malformed_head = !flags.empty() && (flags[0] & 1) != 0;

  const std::string base = "/Velumbra/" + std::string(kRun) + "/";
  bool reached_handler = false;
  const auto through = [&](ContentRequestHandler& handler) {
    return Drain(velumbra::ReplyFor(
        base,
        [&](const HttpRequest& accepted) {
          reached_handler = true;
          return handler.Handle(accepted);
        },
        request));
  };
  const Outcome fast = through(streamed);
  const bool holds_nul = request.path.find('\0') != std::string::npos ||
                         request.host.find('\0') != std::string::npos ||
                         request.range.find('\0') != std::string::npos;
  if ((holds_nul || request.malformed_head) && (fast.status != 400 || reached_handler))
    std::abort();
  if (fast.status != 400 && fast.status != 403 && fast.status != 404 && fast.status != 200 &&
      fast.status != 206 && fast.status != 416)
    std::abort();  // the archive is sound: no server error
  if (!(fast == through(whole))) std::abort();
  return 0;
}
