#include "platform/path_identity.h"

namespace velumbra::platform {

std::string PathIdentityText(const std::string& utf8_path) { return utf8_path; }

}  // namespace velumbra::platform
