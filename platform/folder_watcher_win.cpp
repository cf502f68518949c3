/*
 * Keeps one overlapped ReadDirectoryChangesW request pending on the folder. The constructor issues
 * the first request. Each WaitForChanges waits on its event, turns the filled buffer into full
 * paths, resets the event and issues the next request, so changes between calls are collected by
 * the system. The destructor cancels the pending request and waits for it to finish before closing
 * the handles.
 */
#include <windows.h>

#include <stdexcept>

#include "platform/folder_watcher.h"
#include "platform/win_text.h"

namespace velumbra::platform {
namespace {

constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                           FILE_NOTIFY_CHANGE_CREATION;

class DirectoryChangesWatcher final : public FolderWatcher {
 public:
  DirectoryChangesWatcher(const std::string& folder, bool subfolders)
      : folder_(folder), subfolders_(subfolders) {
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder handle, and FILE_FLAG_OVERLAPPED
    // allows the asynchronous request. Full sharing lets others still create, rename and delete
    // inside the folder.
    folder_handle_ =
        CreateFileW(Utf8ToWide(folder).c_str(), FILE_LIST_DIRECTORY,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder_handle_ == INVALID_HANDLE_VALUE) Fail();
    // A manual-reset event stays signaled until WaitForChanges resets it after reading the buffer.
    overlapped_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!overlapped_.hEvent) Fail();
    if (!Ask()) Fail();
  }
  ~DirectoryChangesWatcher() override {
    CancelIoEx(folder_handle_, &overlapped_);
    DWORD ignored = 0;
    // Waits for the cancelled request to complete, because until then the system may still write
    // into buffer_ and overlapped_.
    GetOverlappedResult(folder_handle_, &overlapped_, &ignored, TRUE);
    CloseHandle(overlapped_.hEvent);
    CloseHandle(folder_handle_);
  }
  DirectoryChangesWatcher(const DirectoryChangesWatcher&) = delete;
  DirectoryChangesWatcher& operator=(const DirectoryChangesWatcher&) = delete;

  std::vector<std::string> WaitForChanges(std::chrono::milliseconds limit) override {
    std::vector<std::string> changed;
    // A timeout or a failed wait leaves the request pending and returns nothing.
    if (WaitForSingleObject(overlapped_.hEvent, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
      return changed;
    DWORD got = 0;
    const bool read = GetOverlappedResult(folder_handle_, &overlapped_, &got, FALSE) != 0;
    // A successful completion with zero bytes means the changes overflowed the buffer, so the
    // folder's own path stands for all of them.
    if (read && got == 0) changed.push_back(folder_);  // more than the buffer held: "something"
    if (read && got > 0) Take(changed);
    // Reset before the next Ask, so that any later signal belongs to the new request.
    ResetEvent(overlapped_.hEvent);
    Ask();
    return changed;
  }

 private:
  [[noreturn]] void Fail() const {
    throw std::runtime_error("cannot watch " + folder_ + ": " + SystemErrorText(GetLastError()));
  }

  bool Ask() {
    return ReadDirectoryChangesW(folder_handle_, buffer_, sizeof buffer_,
                                 subfolders_ ? TRUE : FALSE, kChanges, nullptr, &overlapped_,
                                 nullptr) != 0;
  }

  void Take(std::vector<std::string>& changed) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_);
    for (DWORD at = 0;;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(bytes + at);
      // FileNameLength is in bytes and the name has no terminator; for example, 10 bytes is 5
      // characters. The name is relative to the watched folder, including names from its
      // subfolders.
      const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      changed.push_back(folder_ + "\\" + WideToUtf8(name));
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
  }

  std::string folder_;
  bool subfolders_;
  HANDLE folder_handle_ = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped_{};
  // ReadDirectoryChangesW needs a DWORD-aligned buffer for its FILE_NOTIFY_INFORMATION records.
  alignas(DWORD) unsigned char buffer_[64 * 1024];
};

}  // namespace

std::unique_ptr<FolderWatcher> WatchFolder(const std::string& folder, bool subfolders) {
  return std::make_unique<DirectoryChangesWatcher>(folder, subfolders);
}

}  // namespace velumbra::platform
