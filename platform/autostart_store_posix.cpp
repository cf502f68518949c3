/*
 * Keeps per-user login entries as .desktop files in one folder, by default the autostart folder
 * under the XDG config home. SystemAutostartStore finds that folder from XDG_CONFIG_HOME, HOME or
 * the password database and passes it to FolderAutostartStore. Every method of that store maps a
 * name to FOLDER/NAME.desktop. Write builds the text with AutostartDesktopEntry and swaps it in
 * through a temporary file and a rename; Remove unlinks the file. The folder path is the only
 * state, so each call checks the file system afresh.
 */
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/autostart_store.h"
#include "platform/desktop_entry.h"
#include "platform/process_env.h"

// Entries are files NAME.desktop in an XDG autostart folder.

namespace velumbra::platform {

namespace {

// Turns an errno value into an exception that carries the system's message for it.
[[noreturn]] void ThrowSystemError(int error) { throw std::runtime_error(std::strerror(error)); }

// A name with a slash would place the entry outside the folder.
bool IsValidName(const std::string& name) {
  // Empty names and embedded NUL bytes are refused as well, since a NUL would cut the C path short
  // at the system call. Example: "app" becomes FOLDER/app.desktop, while "a/b" is rejected.
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string HomeFolder() {
  // An unset or empty HOME falls back to the password database entry of the real user.
  if (auto home = GetEnvironmentVariableUtf8("HOME"); home && !home->empty()) return *home;
  const passwd* user = ::getpwuid(::getuid());
  // If neither source gives a folder, the result is empty and ConfigHome becomes "/.config".
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

std::string ConfigHome() {
  // A relative XDG_CONFIG_HOME is invalid and ignored.
  if (auto xdg = GetEnvironmentVariableUtf8("XDG_CONFIG_HOME"); xdg && xdg->starts_with('/')) {
    return *xdg;
  }
  // Example: with HOME=/home/u and no absolute XDG_CONFIG_HOME the result is /home/u/.config, so
  // the store uses /home/u/.config/autostart.
  return HomeFolder() + "/.config";
}

// 0 or the errno of the failed write.
int WriteAll(int fd, const std::string& text) {
  std::size_t written = 0;
  // write may accept fewer bytes than asked, so the loop resumes at the first unwritten byte; a
  // call cut short by a signal is simply retried.
  while (written < text.size()) {
    const ssize_t result = ::write(fd, text.data() + written, text.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result < 0) return errno;
    written += static_cast<std::size_t>(result);
  }
  return 0;
}

// Temporary file and rename, so a reader never sees half an entry.
void ReplaceFileAtomically(const std::string& path, const std::string& text) {
  // mkstemp replaces the six X's in place with a unique suffix and creates the file beside the
  // entry, so the later rename stays on one file system.
  std::string temp_path = path + ".XXXXXX";
  const int fd = ::mkstemp(temp_path.data());
  if (fd < 0) ThrowSystemError(errno);
  // mkstemp makes the file readable only by its owner, and 0644 lets others read the entry. Each
  // later step runs only when every step before it succeeded, and the first error is the one
  // reported.
  int error = ::fchmod(fd, 0644) != 0 ? errno : 0;
  if (error == 0) error = WriteAll(fd, text);
  // The data reaches the disk before the rename, so the entry's name never points at contents that
  // were not yet stored.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp_path.c_str(), path.c_str()) != 0) error = errno;
  // On any failure the temporary file is deleted and the existing entry is left untouched.
  if (error != 0) {
    ::unlink(temp_path.c_str());
    ThrowSystemError(error);
  }
}

class FolderAutostartStore final : public AutostartStore {
 public:
  explicit FolderAutostartStore(std::string folder) : folder_(std::move(folder)) {}

  // Creating the folder first means a fresh account can still succeed; the check then asks for
  // write and search permission, which adding and removing entries need.
  bool CanOpen() override {
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    return !error && ::access(folder_.c_str(), W_OK | X_OK) == 0;
  }

  bool Exists(const std::string& name) override {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file also counts. An invalid name is
    // reported as absent instead of throwing.
    return IsValidName(name) && ::stat(EntryPath(name).c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
  }

  void Write(const std::string& name, const std::string& command) override {
    RequireValidName(name);
    std::error_code error;
    // The folder is created again here because it may be missing when CanOpen was never called or
    // the folder was removed since.
    std::filesystem::create_directories(folder_, error);
    if (error) ThrowSystemError(error.value());
    ReplaceFileAtomically(EntryPath(name), AutostartDesktopEntry(name, command));
  }

  void Remove(const std::string& name) override {
    RequireValidName(name);
    // A missing entry counts as removed, so Remove can be repeated.
    if (::unlink(EntryPath(name).c_str()) != 0 && errno != ENOENT) ThrowSystemError(errno);
  }

 private:
  static void RequireValidName(const std::string& name) {
    if (!IsValidName(name)) throw std::runtime_error("Invalid autostart name: " + name);
  }
  std::string EntryPath(const std::string& name) const { return folder_ + "/" + name + ".desktop"; }

  std::string folder_;
};

}  // namespace

std::unique_ptr<AutostartStore> SystemAutostartStore() {
  return AutostartStoreAt(ConfigHome() + "/autostart");
}

std::unique_ptr<AutostartStore> AutostartStoreAt(const std::string& location) {
  return std::make_unique<FolderAutostartStore>(location);
}

}  // namespace velumbra::platform
