// The loader library the build makes for this architecture, as the shell meets it: carried as
// the resource "WebView32", written into the engine folder, loaded, and asked for the
// installed runtime, which the tests register in the (test) prefix's registry themselves.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/engine_folder.h"
#include "browser/webview2_environment_options_win.h"
#include "browser/webview2_loader_library_win.h"
#include "browser/webview2_runtime_search.h"
#include "browser/webview2_runtime_version.h"
#include "extras/resource_utils.h"
#include "platform/utf8_path.h"
#include "platform/win_text.h"
#include "tests/unit/test_folder.h"

namespace velumbra::webview2 {
namespace {

using velumbra::testing::TestFolder;

std::string ReadFile(const std::string& path) {
  std::ifstream in(platform::PathFromUtf8(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(platform::PathFromUtf8(path), std::ios::binary) << content;
}

TEST(WebView2LoaderFileTest, WrittenIntoTheEngineFolderOnceAndNeverReplaced) {
  Bytes carried;
  LoadResourceBytes("WebView32", carried);
  ASSERT_GT(carried.size(), 2u);
  EXPECT_EQ(carried[0], 'M');
  EXPECT_EQ(carried[1], 'Z');

  TestFolder appdata;
  const std::string engine_folder =
      EngineFolderFor(platform::PathToUtf8(appdata.path()), FileNameOfPath("C:\\Apps\\MyApp.exe"));
  PrepareEngineFolder(engine_folder);
  const std::string loader = EngineLoaderPathFor(engine_folder);
  EXPECT_EQ(loader,
            platform::PathToUtf8(platform::PathFromUtf8(engine_folder) / "WebView2Loader32.dll"));
  EXPECT_EQ(ReadFile(loader), std::string(carried.begin(), carried.end()));

  // A vendor's own loader in its place stays, whatever the executable carries.
  WriteFile(loader, "vendor loader");
  PrepareEngineFolder(engine_folder);
  EXPECT_EQ(ReadFile(loader), "vendor loader");
}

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

TEST(WebView2LoaderLibraryTest, LoadFailuresNameTheSystemReasonAndThePath) {
  const std::vector<std::string> unusable = {
      "C:\\no such folder\\WebView2Loader32.dll",
      // A library without the loader's entry points.
      platform::PathToUtf8(std::filesystem::path(L"C:\\windows\\system32\\version.dll")),
  };
  for (const std::string& path : unusable) {
    try {
      LoaderLibrary library(path);
      ADD_FAILURE() << "loaded " << path;
    } catch (const std::runtime_error& error) {
      const std::string text = error.what();
      const std::string suffix = ": " + path;
      ASSERT_GT(text.size(), suffix.size()) << text;
      EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix) << text;
    }
  }
}

TEST(WebView2LoaderLibraryTest, ComparesVersionsLikeThePortableRules) {
  WrittenLoader written;
  LoaderLibrary loader(written.path());
  struct Case {
    const char* first;
    const char* second;
    std::optional<int> expected;
  };
  const std::vector<Case> cases = {
      {"111.0.1661.44", "111.0.1661.44", 0},         {"111.0.1661.43", "111.0.1661.44", -1},
      {"111.0.1661.100", "111.0.1661.44", 1},        {"112.0.1722.7 beta", "112.0.1722.7", 0},
      {"111.0.1661", "111.0.1661.44", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loader.CompareVersions(c.first, c.second), c.expected)
        << c.first << " vs " << c.second;
  }
}

// One registration of the runtime in the registry, removed again at the end.
class ScopedRegistration {
 public:
  ScopedRegistration(RegistrationScope scope, const std::string& version,
                     const std::string& location)
      : scope_(scope) {
    HKEY key = nullptr;
    EXPECT_EQ(::RegCreateKeyExW(Root(scope_), KeyPath().c_str(), 0, nullptr, 0,
                                KEY_SET_VALUE | View(scope_), nullptr, &key, nullptr),
              ERROR_SUCCESS);
    SetText(key, L"pv", version);
    SetText(key, L"location", location);
    ::RegCloseKey(key);
  }
  ~ScopedRegistration() { ::RegDeleteKeyExW(Root(scope_), KeyPath().c_str(), View(scope_), 0); }
  ScopedRegistration(const ScopedRegistration&) = delete;
  ScopedRegistration& operator=(const ScopedRegistration&) = delete;

  static bool Exists(RegistrationScope scope) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(Root(scope), KeyPath().c_str(), 0, KEY_QUERY_VALUE | View(scope), &key) !=
        ERROR_SUCCESS) {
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
  static std::wstring KeyPath() { return platform::Utf8ToWide(kEvergreenClientKey); }
  static void SetText(HKEY key, const wchar_t* name, const std::string& value) {
    const std::wstring wide = platform::Utf8ToWide(value);
    EXPECT_EQ(::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                               static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

  RegistrationScope scope_;
};

// Registrations the tests make must not meet a real installation.
bool RealRuntimeRegistered() {
  return ScopedRegistration::Exists(RegistrationScope::Machine) ||
         ScopedRegistration::Exists(RegistrationScope::User);
}

TEST(WebView2LoaderLibraryTest, FindsTheRegisteredRuntimeAndRequiresTheMinimumVersion) {
  if (RealRuntimeRegistered()) GTEST_SKIP() << "a WebView2 runtime is registered here";
  WrittenLoader written;
  LoaderLibrary loader(written.path());
  struct Registration {
    RegistrationScope scope;
    const char* version;
  };
  struct Case {
    const char* name;
    std::vector<Registration> registrations;
    std::optional<std::string> expected_version;
    bool supported;
  };
  const std::vector<Case> cases = {
      {"nothing installed", {}, std::nullopt, false},
      {"per-user, new enough", {{RegistrationScope::User, "111.0.1661.44"}}, "111.0.1661.44", true},
      {"machine-wide, new enough",
       {{RegistrationScope::Machine, "120.0.2210.91"}},
       "120.0.2210.91",
       true},
      {"per-user, too old", {{RegistrationScope::User, "111.0.1661.43"}}, "111.0.1661.43", false},
      {"old machine-wide, newer per-user",
       {{RegistrationScope::Machine, "110.0.1587.69"}, {RegistrationScope::User, "112.0.1722.39"}},
       "112.0.1722.39",
       true},
      {"uninstalled per-user entry", {{RegistrationScope::User, "0.0.0.0"}}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<ScopedRegistration>> registered;
    for (const Registration& r : c.registrations) {
      registered.push_back(
          std::make_unique<ScopedRegistration>(r.scope, r.version, "C:\\EdgeWebView\\Application"));
    }
    EXPECT_EQ(loader.AvailableBrowserVersion(), c.expected_version) << c.name;
    if (c.supported) {
      EXPECT_NO_THROW(loader.RequireSupportedRuntime()) << c.name;
    } else {
      try {
        loader.RequireSupportedRuntime();
        ADD_FAILURE() << c.name << ": accepted";
      } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), kRuntimeRequiredMessage) << c.name;
      }
    }
  }
  EXPECT_FALSE(RealRuntimeRegistered());
}

// Counts how often the engine reports back; lives on the stack of the test.
class RecordingEnvironmentHandler final
    : public ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == kIid) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, ICoreWebView2Environment*) override {
    ++calls;
    last_error_code = error_code;
    return S_OK;
  }

  int calls = 0;
  HRESULT last_error_code = S_OK;
};

TEST(WebView2LoaderLibraryTest, EnvironmentNeedsARuntimeWithItsEngineLibrary) {
  if (RealRuntimeRegistered()) GTEST_SKIP() << "a WebView2 runtime is registered here";
  WrittenLoader written;
  LoaderLibrary loader(written.path());
  TestFolder profile;
  const std::string profile_folder = platform::PathToUtf8(profile.path());
  EXPECT_EQ(loader.CreateEnvironment(profile_folder, nullptr, nullptr), E_POINTER);

  RecordingEnvironmentHandler handler;
  EXPECT_EQ(loader.CreateEnvironment(profile_folder, nullptr, &handler),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  TestFolder empty_runtime;
  ScopedRegistration registration(RegistrationScope::User, "111.0.1661.44",
                                  platform::PathToUtf8(empty_runtime.path()));
  // Registered, but its folder holds no engine library.
  const HRESULT result = loader.CreateEnvironment(profile_folder, nullptr, &handler);
  EXPECT_TRUE(FAILED(result)) << std::hex << result;
  // A failure is the return value; the handler only hears from a started engine.
  EXPECT_EQ(handler.calls, 0);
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

 private:
  TestFolder folder_;
  std::string engine_path_;
  std::unique_ptr<ScopedRegistration> registration_;
};

TEST(WebView2LoaderLibraryTest, StartsTheRegisteredEngineWithProfileAndOptions) {
  if (RealRuntimeRegistered()) GTEST_SKIP() << "a WebView2 runtime is registered here";
  WrittenLoader written;
  LoaderLibrary loader(written.path());
  InstalledTestRuntime runtime("111.0.1661.44");
  ASSERT_NO_THROW(loader.RequireSupportedRuntime());

  TestFolder profile;
  const std::string profile_folder = platform::PathToUtf8(profile.path());
  EnvironmentOptions* options = EnvironmentOptions::Create();
  RecordingEnvironmentHandler handler;
  EXPECT_EQ(loader.CreateEnvironment(profile_folder, options, &handler), S_OK);
  options->Release();
  // The test engine offers no environment yet and says so through the handler.
  EXPECT_EQ(handler.calls, 1);
  EXPECT_EQ(handler.last_error_code, E_NOTIMPL);

  std::string started_folder;
  BOOL exclusive_access = -1;
  EXPECT_EQ(runtime.LastStart(started_folder, exclusive_access), 1);
  EXPECT_EQ(started_folder, profile_folder);
  EXPECT_EQ(exclusive_access, FALSE);
}

TEST(WebView2EnvironmentOptionsTest, SharedProfileAccessAndTheEnginesDefaults) {
  EnvironmentOptions* options = EnvironmentOptions::Create();
  ICoreWebView2EnvironmentOptions2* options2 = nullptr;
  ASSERT_EQ(options->QueryInterface(ICoreWebView2EnvironmentOptions2::kIid,
                                    reinterpret_cast<void**>(&options2)),
            S_OK);
  BOOL exclusive = TRUE;
  EXPECT_EQ(options2->get_ExclusiveUserDataFolderAccess(&exclusive), S_OK);
  EXPECT_EQ(exclusive, FALSE);

  // Both interfaces lead back to one object.
  IUnknown* through_first = nullptr;
  IUnknown* through_second = nullptr;
  ASSERT_EQ(options->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&through_first)), S_OK);
  ASSERT_EQ(options2->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&through_second)),
            S_OK);
  EXPECT_EQ(through_first, through_second);
  through_first->Release();
  through_second->Release();

  struct Text {
    HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*);
    const wchar_t* expected;
  };
  for (const Text& text :
       {Text{&ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments, L""},
        Text{&ICoreWebView2EnvironmentOptions::get_Language, L""},
        Text{&ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion,
             L"111.0.1661.44"}}) {
    LPWSTR value = nullptr;
    ICoreWebView2EnvironmentOptions* first = options;
    EXPECT_EQ((first->*text.get)(&value), S_OK);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(std::wstring(value), text.expected);
    ::CoTaskMemFree(value);
  }
  void* unknown_interface = nullptr;
  EXPECT_EQ(options->QueryInterface(ICoreWebView2Environment::kIid, &unknown_interface),
            E_NOINTERFACE);
  EXPECT_EQ(unknown_interface, nullptr);
  options2->Release();
  EXPECT_EQ(options->Release(), 0u);
}

}  // namespace
}  // namespace velumbra::webview2
