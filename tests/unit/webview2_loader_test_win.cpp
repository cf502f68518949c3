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
#include <tuple>
#include <utility>
#include <vector>

#include "browser/engine_folder.h"
#include "browser/webview2_environment_options_win.h"
#include "browser/webview2_loader_library_win.h"
#include "browser/webview2_runtime_search.h"
#include "browser/webview2_runtime_version.h"
#include "extras/resource_utils.h"
#include "platform/utf8_path.h"
#include "platform/win_text.h"
#include "tests/unit/scoped_environment.h"
#include "tests/unit/test_folder.h"
#include "tests/unit/webview2_test_runtime_win.h"

namespace velumbra::webview2 {
namespace {

using velumbra::testing::InstalledTestRuntime;
using velumbra::testing::RealRuntimeRegistered;
using velumbra::testing::ScopedEnvironmentVariable;
using velumbra::testing::ScopedPolicy;
using velumbra::testing::ScopedRegistration;
using velumbra::testing::TestFolder;
using velumbra::testing::WrittenLoader;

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
      // Machine-wide first, as documented, not the newer of both.
      {"old machine-wide, newer per-user",
       {{RegistrationScope::Machine, "110.0.1587.69"}, {RegistrationScope::User, "112.0.1722.39"}},
       "110.0.1587.69",
       false},
      {"machine-wide and newer per-user",
       {{RegistrationScope::Machine, "111.0.1661.44"}, {RegistrationScope::User, "120.0.2210.91"}},
       "111.0.1661.44",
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
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code,
                                   ICoreWebView2Environment* environment) override {
    ++calls;
    last_error_code = error_code;
    environment_given = environment != nullptr;
    return S_OK;
  }

  int calls = 0;
  bool environment_given = false;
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
  // The engine answers through the thread's message loop, as a real one does.
  EXPECT_EQ(handler.calls, 0);
  for (MSG message; handler.calls == 0 && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) {
    ::DispatchMessageW(&message);
  }
  EXPECT_EQ(handler.calls, 1);
  EXPECT_EQ(handler.last_error_code, S_OK);
  EXPECT_TRUE(handler.environment_given);

  std::string started_folder;
  BOOL exclusive_access = -1;
  EXPECT_EQ(runtime.LastStart(started_folder, exclusive_access), 1);
  EXPECT_EQ(started_folder, profile_folder);
  EXPECT_EQ(exclusive_access, FALSE);
}

std::string OwnExecutableFileName() {
  wchar_t path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return platform::PathToUtf8(std::filesystem::path(std::wstring(path, length)).filename());
}

// Policies and variables as administrators set them, read by the loader from this process's
// environment and the prefix's registry.
TEST(WebView2LoaderOverridesTest, ChannelPreferenceFromVariableOrPolicy) {
  if (RealRuntimeRegistered()) GTEST_SKIP() << "a WebView2 runtime is registered here";
  WrittenLoader written;
  LoaderLibrary loader(written.path());
  ScopedRegistration runtime(RegistrationScope::Machine, "120.0.2210.91", "C:\\Runtime");
  ScopedRegistration beta(RegistrationScope::User, "125.0.2535.6", "C:\\Beta",
                          ReleaseChannel::Beta);
  EXPECT_EQ(loader.AvailableBrowserVersion(), "120.0.2210.91");
  {
    ScopedEnvironmentVariable preference("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "1");
    EXPECT_EQ(loader.AvailableBrowserVersion(), "125.0.2535.6");
  }
  {
    ScopedPolicy preference(webview2::PolicyRoot::User, "ReleaseChannelPreference", "*",
                            std::string("1"));
    EXPECT_EQ(loader.AvailableBrowserVersion(), "125.0.2535.6");
    // The variable wins over the policy.
    ScopedEnvironmentVariable variable("WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "0");
    EXPECT_EQ(loader.AvailableBrowserVersion(), "120.0.2210.91");
  }
  {
    ScopedPolicy preference(webview2::PolicyRoot::Machine, "ReleaseChannelPreference",
                            OwnExecutableFileName(), DWORD{1});
    EXPECT_EQ(loader.AvailableBrowserVersion(), "125.0.2535.6");
  }
  {
    ScopedPolicy elsewhere(webview2::PolicyRoot::Machine, "ReleaseChannelPreference", "other.exe",
                           DWORD{1});
    EXPECT_EQ(loader.AvailableBrowserVersion(), "120.0.2210.91");
  }
}

TEST(WebView2LoaderOverridesTest, FoldersAndArgumentsFromVariablesAndPolicies) {
  if (RealRuntimeRegistered()) GTEST_SKIP() << "a WebView2 runtime is registered here";
  WrittenLoader written;
  LoaderLibrary loader(written.path());
  InstalledTestRuntime runtime("111.0.1661.44");
  TestFolder profile;
  const std::string own_folder = platform::PathToUtf8(profile.path());
  const std::string executable = OwnExecutableFileName();
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> variables;
    // root, policy, value name, value
    std::vector<std::tuple<webview2::PolicyRoot, std::string, std::string, std::string>> policies;
    HRESULT expected_result;
    std::string expected_folder;  // empty: the caller's
    std::string expected_arguments;
  };
  using webview2::PolicyRoot;
  const std::vector<Case> cases = {
      {"nothing set", {}, {}, S_OK, "", "--shell"},
      {"variables",
       {{"WEBVIEW2_USER_DATA_FOLDER", "C:\\FromVariable"},
        {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "--variable"}},
       {{PolicyRoot::Machine, "AdditionalBrowserArguments", "*", "--policy"}},
       S_OK,
       "C:\\FromVariable",
       "--shell --variable"},
      {"machine policy for this executable before the user's",
       {},
       {{PolicyRoot::User, "UserDataFolder", executable, "C:\\UserPolicy"},
        {PolicyRoot::Machine, "UserDataFolder", executable, "C:\\MachinePolicy"},
        {PolicyRoot::User, "AdditionalBrowserArguments", "*", "--user-policy"}},
       S_OK,
       "C:\\MachinePolicy",
       "--shell --user-policy"},
      {"a fixed runtime by variable",
       {{"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "C:\\Fixed"}},
       {},
       HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED),
       "",
       ""},
      {"a fixed runtime by policy",
       {},
       {{PolicyRoot::User, "BrowserExecutableFolder", "*", "C:\\Fixed"}},
       HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED),
       "",
       ""},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> variables;
    for (const auto& [name, value] : c.variables) {
      variables.push_back(std::make_unique<ScopedEnvironmentVariable>(name, value));
    }
    std::vector<std::unique_ptr<ScopedPolicy>> policies;
    for (const auto& [root, policy, value_name, value] : c.policies) {
      policies.push_back(std::make_unique<ScopedPolicy>(root, policy, value_name, value));
    }
    EnvironmentOptions* options = EnvironmentOptions::Create();
    options->put_AdditionalBrowserArguments(L"--shell");
    RecordingEnvironmentHandler handler;
    std::string folder_before;
    BOOL exclusive = FALSE;
    const int starts_before = runtime.LastStart(folder_before, exclusive);
    EXPECT_EQ(loader.CreateEnvironment(own_folder, options, &handler), c.expected_result) << c.name;
    options->Release();
    for (MSG message; handler.calls == 0 && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) {
      ::DispatchMessageW(&message);
    }
    std::string started_folder;
    const int starts = runtime.LastStart(started_folder, exclusive);
    if (FAILED(c.expected_result)) {
      EXPECT_EQ(starts, starts_before) << c.name;
      continue;
    }
    EXPECT_EQ(starts, starts_before + 1) << c.name;
    EXPECT_EQ(started_folder, c.expected_folder.empty() ? own_folder : c.expected_folder) << c.name;
    const std::string journal = runtime.Journal();
    const auto last = journal.rfind("Environment arguments=");
    ASSERT_NE(last, std::string::npos) << c.name;
    EXPECT_EQ(journal.substr(last, journal.find('\n', last) - last),
              "Environment arguments=" + c.expected_arguments)
        << c.name;
  }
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
