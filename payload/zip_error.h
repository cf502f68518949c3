// The one error the zip reader raises; the kind lets a caller pick its reply
// (an unrecognised file is answered differently from a broken entry).
#pragma once

#include <stdexcept>
#include <string>

namespace velumbra {

enum class ZipErrorKind {
  kNotAnArchive,  // no end-of-central-directory record, or a broken directory
  kEntryNotFound,
  kUnsupported,  // compression method other than stored or deflate
  kBadPassword,  // encryption header check byte mismatch
  kCorruptData,  // deflate stream can't be decompressed, or sizes disagree
  kCrcMismatch,
  kTruncated,  // data reaches past the end of the archive
};

class ZipError : public std::runtime_error {
 public:
  ZipError(ZipErrorKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  ZipErrorKind kind() const { return kind_; }

 private:
  ZipErrorKind kind_;
};

}  // namespace velumbra
