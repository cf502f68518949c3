// Questions about files that the online update asks before it replaces the executable:
// whether it is marked read-only and whether its folder takes new files.
#pragma once

#include <string>

namespace velumbra {

// True when the file exists and carries the read-only mark: the read-only attribute on
// Windows; on Linux, the owner's write permission bit is clear (a mark on the file, like the
// attribute, and not a question of who asks: root may write anything).
bool IsFileReadOnly(const std::string& FileName);

// Whether "~test_write.tmp" can be created (or truncated) with exclusive read-write access in
// the executable's folder; the probe file is removed again.
bool IsExeFolderWritable();
bool IsFolderWritable(const std::string& Folder);

}  // namespace velumbra
