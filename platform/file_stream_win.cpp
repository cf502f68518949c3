// Win32 files: CreateFileW with the caller's sharing mode, 64-bit positions.
#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/file_stream.h"
#include "platform/win_text.h"

namespace velumbra::platform {
namespace {

HANDLE AsHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

[[noreturn]] void ThrowLastError(const std::string& what) {
  throw FileError(what + ": " + SystemErrorText(::GetLastError()));
}

DWORD DesiredAccess(FileAccess access) {
  switch (access) {
    case FileAccess::kRead:
      return GENERIC_READ;
    case FileAccess::kWrite:
      return GENERIC_WRITE;
    case FileAccess::kReadWrite:
      return GENERIC_READ | GENERIC_WRITE;
  }
  // Reached only for a value outside the enum.
  return GENERIC_READ;
}

DWORD Disposition(FileCreation creation) {
  switch (creation) {
    case FileCreation::kOpenExisting:
      return OPEN_EXISTING;
    case FileCreation::kOpenAlways:
      return OPEN_ALWAYS;
    case FileCreation::kCreateAlways:
      return CREATE_ALWAYS;
    case FileCreation::kCreateNew:
      return CREATE_NEW;
  }
  return OPEN_EXISTING;
}

// Maps each kShare bit to its FILE_SHARE flag; for example, kShareRead | kShareDelete gives
// FILE_SHARE_READ | FILE_SHARE_DELETE, and kShareNone gives 0, which shuts out every other opener.
DWORD ShareMode(unsigned share) {
  DWORD mode = 0;
  if (share & kShareRead) mode |= FILE_SHARE_READ;
  if (share & kShareWrite) mode |= FILE_SHARE_WRITE;
  if (share & kShareDelete) mode |= FILE_SHARE_DELETE;
  return mode;
}

}  // namespace

FileStream::FileStream(const std::string& utf8_path, FileAccess access, FileCreation creation,
                       unsigned share) {
  // Opened without FILE_FLAG_OVERLAPPED, so the handle is synchronous, which the positional reads
  // in ReadAt rely on.
  const HANDLE file =
      ::CreateFileW(Utf8ToWide(utf8_path).c_str(), DesiredAccess(access), ShareMode(share), nullptr,
                    Disposition(creation), FILE_ATTRIBUTE_NORMAL, nullptr);
  // On failure handle_ stays -1 and the exception names the path.
  if (file == INVALID_HANDLE_VALUE) ThrowLastError(utf8_path);
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

// Windows runs any file by its name; there is no execute permission to give.
void FileStream::MakeExecutable() {}

// -1 marks a closed stream, so a second Close, or the destructor after Close, does nothing.
void FileStream::Close() {
  if (handle_ != -1) ::CloseHandle(AsHandle(std::exchange(handle_, -1)));
}

std::size_t FileStream::Read(void* buffer, std::size_t size) {
  DWORD got = 0;
  // ReadFile counts in DWORD, so one call reads at most 1 GiB. Callers may get fewer bytes than
  // asked for and must loop; 0 means end of file.
  const DWORD wanted = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  if (!::ReadFile(AsHandle(handle_), buffer, wanted, &got, nullptr)) ThrowLastError("read");
  return got;
}

std::size_t FileStream::ReadAt(std::int64_t offset, void* buffer, std::size_t size) const {
  // On a handle opened for synchronous I/O the offset in OVERLAPPED makes the read positional.
  OVERLAPPED at{};
  // Splits the 64-bit offset into two halves; for example, 0x100000010 gives Offset 0x10 and
  // OffsetHigh 1.
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD got = 0;
  const DWORD wanted = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  if (!::ReadFile(AsHandle(handle_), buffer, wanted, &got, &at)) {
    // A positional read at or past the end fails with ERROR_HANDLE_EOF instead of returning 0
    // bytes. It is mapped to 0, which is what callers take as end of file.
    if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
    ThrowLastError("read");
  }
  return got;
}

void FileStream::CopyRangeTo(std::int64_t offset, std::int64_t size,
                             FileStream& destination) const {
  // Large sequential pieces: far fewer system calls and cache-manager round trips than 1 MiB.
  constexpr std::int64_t kPiece = 8 << 20;
  // The buffer is the smaller of the request and 8 MiB, so copying 3 MiB allocates 3 MiB, not the
  // full piece.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min(size, kPiece)));
  while (size > 0) {
    const auto wanted = static_cast<std::size_t>(std::min(size, kPiece));
    const std::size_t got = ReadAt(offset, buffer.data(), wanted);
    // Zero bytes means the source ended before `size` bytes were copied. Whatever was already
    // written to the destination stays there.
    if (got == 0) throw FileError("read: the file ends early");
    destination.Write(buffer.data(), got);
    offset += static_cast<std::int64_t>(got);
    size -= static_cast<std::int64_t>(got);
  }
}

void FileStream::Write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    // Each WriteFile call is capped at 1 GiB to fit its DWORD count, and the loop continues after
    // short writes until every byte is out.
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD put = 0;
    if (!::WriteFile(AsHandle(handle_), bytes, chunk, &put, nullptr)) ThrowLastError("write");
    bytes += put;
    size -= put;
  }
}

// The position is absolute, from the file's start.
void FileStream::Seek(std::int64_t position) {
  LARGE_INTEGER distance;
  distance.QuadPart = position;
  if (!::SetFilePointerEx(AsHandle(handle_), distance, nullptr, FILE_BEGIN)) ThrowLastError("seek");
}

std::int64_t FileStream::Position() const {
  LARGE_INTEGER zero{}, position{};
  // Moving by zero from the current point reports the position without changing it.
  if (!::SetFilePointerEx(AsHandle(handle_), zero, &position, FILE_CURRENT)) {
    ThrowLastError("seek");
  }
  return position.QuadPart;
}

std::int64_t FileStream::Size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(AsHandle(handle_), &size)) ThrowLastError("size");
  return size.QuadPart;
}

FileIdentity FileStream::Identity() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(AsHandle(handle_), &info)) ThrowLastError("identity");
  // The change time moves with every write, rename and attribute change, as ctime does.
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(AsHandle(handle_), FileBasicInfo, &basic, sizeof basic))
    ThrowLastError("identity");
  // Joins two 32-bit halves; for example, high 1 and low 2 give 0x100000002.
  const auto join = [](DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
  };
  // The volume serial is widened to 64 bits. Both times are FILETIME-style counts of 100 ns, the
  // write time from BY_HANDLE_FILE_INFORMATION and the change time from FILE_BASIC_INFO.
  return FileIdentity{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                      static_cast<std::int64_t>(join(info.nFileSizeHigh, info.nFileSizeLow)),
                      static_cast<std::int64_t>(join(info.ftLastWriteTime.dwHighDateTime,
                                                     info.ftLastWriteTime.dwLowDateTime)),
                      basic.ChangeTime.QuadPart};
}

}  // namespace velumbra::platform
