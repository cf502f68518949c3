#include "platform/signature.h"

namespace velumbra::platform {

// One digest over the same incremental hasher each target implements with its own library.
Sha256Digest Sha256(ByteView data) {
  Sha256Hasher hasher;
  hasher.Update(data);
  return hasher.Finish();
}

}  // namespace velumbra::platform
