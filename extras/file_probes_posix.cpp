#include <sys/stat.h>

#include "extras/file_probes.h"

namespace velumbra {

bool IsFileReadOnly(const std::string& FileName) {
  struct stat info {};
  if (::stat(FileName.c_str(), &info) != 0) return false;
  return (info.st_mode & S_IWUSR) == 0;
}

}  // namespace velumbra
