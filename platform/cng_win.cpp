/*
 * Implements the CNG helpers: Require turns a failed NTSTATUS into an exception, and HashObject
 * feeds data and takes the digest through its handle.
 */
#include "platform/cng_win.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace velumbra::platform::cng {

void Require(NTSTATUS status, const char* what) {
  if (!BCRYPT_SUCCESS(status)) {
    // The status is printed as an unsigned decimal number.
    throw std::runtime_error(std::string("CNG: ") + what + " failed, status " +
                             std::to_string(static_cast<unsigned long>(status)));
  }
}

void HashObject::Update(ByteView data) {
  // Pieces of 1<<30 bytes fit the ULONG length, so 2.5 GiB goes in as 1 GiB, 1 GiB and 0.5 GiB.
  // Empty data makes no call at all.
  constexpr std::size_t kPiece = 1u << 30;
  for (std::size_t offset = 0; offset < data.size(); offset += kPiece) {
    const std::size_t piece = std::min(kPiece, data.size() - offset);
    // The API's data parameter is non-const, hence the cast.
    Require(BCryptHashData(handle_, const_cast<PUCHAR>(data.data() + offset),
                           static_cast<ULONG>(piece), 0),
            "hash data");
  }
}

void HashObject::Finish(std::uint8_t* digest, std::size_t size) {
  // size must equal the algorithm's digest length for the call to succeed.
  Require(BCryptFinishHash(handle_, digest, static_cast<ULONG>(size), 0), "finish hash");
}

}  // namespace velumbra::platform::cng
