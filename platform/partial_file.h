// A file written under a name of its own beside its target and moved over the target once
// complete, so readers see the old file or the whole new one, never half of it.
#pragma once

#include <string>

#include "platform/file_stream.h"

namespace velumbra::platform {

class PartialFile {
 public:
  // Creates "TARGET.<random>.partial" exclusively: a file or link planted under that name is
  // never written through, and two writers of one target never share a partial file.
  // Throws FileError.
  explicit PartialFile(const std::string& utf8_target);
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  // Removes the partial file unless Commit() succeeded.
  ~PartialFile();

  FileStream& stream() { return stream_; }
  const std::string& path() const { return path_; }

  // Closes the file and renames it over the target. Throws FileError (the partial file is
  // then still removed by the destructor).
  void Commit();

 private:
  std::string target_;
  std::string path_;
  FileStream stream_;
  bool committed_ = false;
};

}  // namespace velumbra::platform
