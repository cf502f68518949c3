// The test runtime as the tests install it: the loader written out of the test program, the
// runtime's registration in the prefix's registry, and the test engine library laid out as an
// installer lays out a runtime. The engine's journal and commands are reached through the
// library the loader loaded.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "browser/webview2_loader_overrides.h"
#include "browser/webview2_runtime_search.h"
#include "extras/resource_utils.h"
#include "platform/utf8_path.h"
#include "platform/win_text.h"
#include "tests/unit/test_folder.h"

namespace velumbra::testing {

using webview2::kEvergreenClientKey;
using webview2::RegistrationScope;
using webview2::ReleaseChannel;

// The loader written out of this test program, in a folder of its own.
class WrittenLoader {
 public:
  WrittenLoader() : path_(folder_.File("WebView2Loader32.dll")) {
    ExtractResourceToFile("WebView32", path_, false);
  }
  const std::string& path() const { return path_; }

 private:
  TestFolder folder_;
  std::string path_;
};

// One registration of the runtime in the registry, removed again at the end.
class ScopedRegistration {
 public:
  ScopedRegistration(RegistrationScope scope, const std::string& version,
                     const std::string& location, ReleaseChannel channel = ReleaseChannel::Stable)
      : scope_(scope), channel_(channel) {
    HKEY key = nullptr;
    EXPECT_EQ(::RegCreateKeyExW(Root(scope_), KeyPath(channel_).c_str(), 0, nullptr, 0,
                                KEY_SET_VALUE | View(scope_), nullptr, &key, nullptr),
              ERROR_SUCCESS);
    SetText(key, L"pv", version);
    SetText(key, L"location", location);
    ::RegCloseKey(key);
  }
  ~ScopedRegistration() {
    ::RegDeleteKeyExW(Root(scope_), KeyPath(channel_).c_str(), View(scope_), 0);
  }
  ScopedRegistration(const ScopedRegistration&) = delete;
  ScopedRegistration& operator=(const ScopedRegistration&) = delete;

  static bool Exists(RegistrationScope scope) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(Root(scope), KeyPath(ReleaseChannel::Stable).c_str(), 0,
                        KEY_QUERY_VALUE | View(scope), &key) != ERROR_SUCCESS) {
      return false;
    }
    ::RegCloseKey(key);
    return true;
  }

 private:
  static HKEY Root(RegistrationScope scope) {
    return scope == RegistrationScope::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  }
  static REGSAM View(RegistrationScope scope) {
    return scope == RegistrationScope::Machine ? KEY_WOW64_32KEY : 0;
  }
  static std::wstring KeyPath(ReleaseChannel channel) {
    return platform::Utf8ToWide(webview2::ClientKeyOf(channel));
  }
  static void SetText(HKEY key, const wchar_t* name, const std::string& value) {
    const std::wstring wide = platform::Utf8ToWide(value);
    EXPECT_EQ(::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                               static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

  RegistrationScope scope_;
  ReleaseChannel channel_;
};

// One WebView2 loader policy value (text or number) in the registry, removed with its key at
// the end.
class ScopedPolicy {
 public:
  ScopedPolicy(webview2::PolicyRoot root, std::string_view policy, const std::string& value_name,
               const std::variant<std::string, DWORD>& value)
      : root_(root == webview2::PolicyRoot::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER),
        path_(
            platform::Utf8ToWide(std::string(webview2::kPolicyKey) + "\\" + std::string(policy))) {
    HKEY key = nullptr;
    EXPECT_EQ(::RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    const std::wstring name = platform::Utf8ToWide(value_name);
    if (const auto* text = std::get_if<std::string>(&value)) {
      const std::wstring wide = platform::Utf8ToWide(*text);
      EXPECT_EQ(::RegSetValueExW(key, name.c_str(), 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(wide.c_str()),
                                 static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))),
                ERROR_SUCCESS);
    } else {
      const DWORD number = std::get<DWORD>(value);
      EXPECT_EQ(::RegSetValueExW(key, name.c_str(), 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&number), sizeof(number)),
                ERROR_SUCCESS);
    }
    ::RegCloseKey(key);
  }
  ~ScopedPolicy() { ::RegDeleteTreeW(root_, path_.c_str()); }
  ScopedPolicy(const ScopedPolicy&) = delete;
  ScopedPolicy& operator=(const ScopedPolicy&) = delete;

 private:
  HKEY root_;
  std::wstring path_;
};

// Registrations the tests make must not meet a real installation.
inline bool RealRuntimeRegistered() {
  return ScopedRegistration::Exists(RegistrationScope::Machine) ||
         ScopedRegistration::Exists(RegistrationScope::User);
}

// The test runtime's engine library installed as runtime VERSION under a folder of its own,
// as the installer lays a runtime out, and registered for the user.
class InstalledTestRuntime {
 public:
  explicit InstalledTestRuntime(const std::string& version) {
    const std::filesystem::path engine_folder =
        folder_.path() / version / "EBWebView" / (sizeof(void*) == 8 ? "x64" : "x86");
    std::filesystem::create_directories(engine_folder);
    engine_path_ = platform::PathToUtf8(engine_folder / "EmbeddedBrowserWebView.dll");
    ExtractResourceToFile("TEST_ENGINE", engine_path_, true);
    registration_ = std::make_unique<ScopedRegistration>(RegistrationScope::User, version,
                                                         platform::PathToUtf8(folder_.path()));
  }
  ~InstalledTestRuntime() {
    // The loader keeps the engine loaded; let go of it so its folder can be removed.
    if (HMODULE engine = ::GetModuleHandleW(platform::Utf8ToWide(engine_path_).c_str())) {
      ::FreeLibrary(engine);
    }
  }

  // How often the engine was started, with the last start's profile folder and access option.
  int LastStart(std::string& user_data_folder, BOOL& exclusive_access) const {
    HMODULE engine = ::GetModuleHandleW(platform::Utf8ToWide(engine_path_).c_str());
    if (engine == nullptr) return 0;
    using LastStartFunction = int(STDAPICALLTYPE*)(wchar_t*, int, BOOL*);
    const auto last_start = reinterpret_cast<LastStartFunction>(
        reinterpret_cast<void*>(::GetProcAddress(engine, "TestEngineLastStart")));
    if (last_start == nullptr) return 0;
    std::wstring folder(MAX_PATH, L'\0');
    const int count = last_start(folder.data(), static_cast<int>(folder.size()), &exclusive_access);
    folder.resize(wcslen(folder.c_str()));
    user_data_folder = platform::WideToUtf8(folder);
    return count;
  }

  // What the engine was asked and did so far, one event a line.
  std::string Journal() const {
    using JournalFunction = int(STDAPICALLTYPE*)(char*, int);
    const auto journal = reinterpret_cast<JournalFunction>(Entry("TestEngineJournal"));
    if (journal == nullptr) return {};
    std::string text(static_cast<std::size_t>(journal(nullptr, 0)) + 1, '\0');
    journal(text.data(), static_cast<int>(text.size()));
    text.resize(text.size() - 1);
    return text;
  }

  // What a user or a page does (see the engine's TestEngineCommand).
  HRESULT Command(const std::string& command) const {
    using CommandFunction = HRESULT(STDAPICALLTYPE*)(const char*);
    const auto run = reinterpret_cast<CommandFunction>(Entry("TestEngineCommand"));
    return run != nullptr ? run(command.c_str()) : E_NOINTERFACE;
  }

 private:
  void* Entry(const char* name) const {
    HMODULE engine = ::GetModuleHandleW(platform::Utf8ToWide(engine_path_).c_str());
    return engine != nullptr ? reinterpret_cast<void*>(::GetProcAddress(engine, name)) : nullptr;
  }

  TestFolder folder_;
  std::string engine_path_;
  std::unique_ptr<ScopedRegistration> registration_;
};

}  // namespace velumbra::testing
