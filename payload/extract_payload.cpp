#include "payload/extract_payload.h"

#include <filesystem>
#include <system_error>

#include "payload/payload_footer.h"
#include "platform/file_stream.h"
#include "platform/utf8_path.h"

namespace velumbra {

using platform::FileAccess;
using platform::FileCreation;
using platform::FileStream;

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
    source.CopyRangeTo(footer.PayloadOffset, footer.PayloadSize, destination);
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
