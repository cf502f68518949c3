#include "payload/extract_payload.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "payload/payload_footer.h"
#include "platform/file_stream.h"
#include "platform/utf8_path.h"

namespace velumbra {
namespace {

using platform::FileAccess;
using platform::FileCreation;
using platform::FileStream;

void CopyRange(FileStream& source, std::int64_t offset, std::int64_t size,
               FileStream& destination) {
  std::vector<std::uint8_t> buffer(kPayloadCopyChunk);
  source.Seek(offset);
  while (size > 0) {
    const auto wanted =
        static_cast<std::size_t>(std::min(size, static_cast<std::int64_t>(buffer.size())));
    source.ReadExact(buffer.data(), wanted);
    destination.Write(buffer.data(), wanted);
    size -= static_cast<std::int64_t>(wanted);
  }
}

}  // namespace

bool ExtractPayload(const std::string& sourceFile, const std::string& destinationFile,
                    std::string& message) {
  message.clear();
  std::error_code error;
  if (!std::filesystem::exists(platform::PathFromUtf8(sourceFile), error)) {
    message = "A2_1: 源文件 " + sourceFile + " 不存在";
    return false;
  }
  bool destination_created = false;
  try {
    FileStream source(sourceFile, FileAccess::kRead, FileCreation::kOpenExisting,
                      platform::kShareRead);
    PayloadFooter footer;
    message = CheckPayloadFooter(source, footer);
    if (!message.empty()) return false;

    FileStream destination(destinationFile, FileAccess::kWrite, FileCreation::kCreateAlways,
                           platform::kShareRead);
    destination_created = true;
    CopyRange(source, footer.PayloadOffset, footer.PayloadSize, destination);
    message = "A2_9: 附加数据解包成功";
    return true;
  } catch (const std::exception& failure) {
    message = failure.what();
  }
  // Only a file this call created can be half-written; one it failed to open is not ours.
  if (destination_created) std::filesystem::remove(platform::PathFromUtf8(destinationFile), error);
  return false;
}

}  // namespace velumbra
