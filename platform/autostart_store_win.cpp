/*
 * Keeps per-user login entries as string values of a registry key under HKEY_CURRENT_USER, by
 * default the Run key. Each value name is an entry name and its data is the command. ScopedKey
 * closes every opened key when the method returns, so no handle outlives a call. Write, Remove and
 * CanOpen open the key through RegCreateKeyExW, which creates it when missing, while Exists only
 * opens it for reading. Names and commands arrive as UTF-8 and are converted to UTF-16 for the
 * wide registry calls.
 */
#include <windows.h>

#include <stdexcept>

#include "platform/autostart_store.h"
#include "platform/win_text.h"

// Entries are string values of a key under HKEY_CURRENT_USER.

namespace velumbra::platform {

namespace {

constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

[[noreturn]] void ThrowSystemError(LSTATUS status) {
  throw std::runtime_error(SystemErrorText(static_cast<unsigned long>(status)));
}

// Owns one registry key handle. out() gives its address to an opening call, and the destructor
// closes the handle only if a call filled it.
class ScopedKey {
 public:
  ScopedKey() = default;
  ~ScopedKey() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

class RegistryAutostartStore final : public AutostartStore {
 public:
  explicit RegistryAutostartStore(const std::string& subkey) : subkey_(Utf8ToWide(subkey)) {}

  // Succeeds only when the key can be opened or created with read and write access, so calling it
  // may create the key.
  bool CanOpen() override {
    ScopedKey key;
    return OpenForWriting(key) == ERROR_SUCCESS;
  }

  bool Exists(const std::string& name) override {
    ScopedKey key;
    // A missing key means there are no entries, so this returns false instead of throwing and does
    // not create the key.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, KEY_READ, key.out()) !=
        ERROR_SUCCESS) {
      return false;
    }
    // With every output pointer null, the call only tests whether the value exists, whatever its
    // type.
    return ::RegQueryValueExW(key.get(), Utf8ToWide(name).c_str(), nullptr, nullptr, nullptr,
                              nullptr) == ERROR_SUCCESS;
  }

  void Write(const std::string& name, const std::string& command) override {
    ScopedKey key;
    if (const LSTATUS status = OpenForWriting(key); status != ERROR_SUCCESS) {
      ThrowSystemError(status);
    }
    const std::wstring data = Utf8ToWide(command);
    // The size is in bytes and includes the terminating null: a 10-character command is stored as
    // 22 bytes.
    const LSTATUS status = ::RegSetValueExW(
        key.get(), Utf8ToWide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) ThrowSystemError(status);
  }

  void Remove(const std::string& name) override {
    ScopedKey key;
    if (const LSTATUS status = OpenForWriting(key); status != ERROR_SUCCESS) {
      ThrowSystemError(status);
    }
    const LSTATUS status = ::RegDeleteValueW(key.get(), Utf8ToWide(name).c_str());
    // A value that is already gone counts as removed.
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) ThrowSystemError(status);
  }

 private:
  LSTATUS OpenForWriting(ScopedKey& key) const {
    return ::RegCreateKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, 0,
                             KEY_READ | KEY_WRITE, nullptr, key.out(), nullptr);
  }

  std::wstring subkey_;
};

}  // namespace

std::unique_ptr<AutostartStore> SystemAutostartStore() { return AutostartStoreAt(kRunKey); }

std::unique_ptr<AutostartStore> AutostartStoreAt(const std::string& location) {
  return std::make_unique<RegistryAutostartStore>(location);
}

}  // namespace velumbra::platform
