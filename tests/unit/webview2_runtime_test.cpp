#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "browser/webview2_loader_overrides.h"
#include "browser/webview2_runtime_search.h"
#include "browser/webview2_runtime_version.h"

namespace velumbra::webview2 {
namespace {

TEST(WebView2VersionTest, ParsesFourNumbersWithOptionalChannel) {
  struct Case {
    const char* text;
    std::optional<BrowserVersion> expected;
  };
  const std::vector<Case> cases = {
      {"111.0.1661.44", BrowserVersion{{111, 0, 1661, 44}}},
      {"0.0.0.0", BrowserVersion{{0, 0, 0, 0}}},
      {"112.0.1722.7 beta", BrowserVersion{{112, 0, 1722, 7}}},
      {"4294967295.1.2.3", BrowserVersion{{4294967295u, 1, 2, 3}}},
      {"", std::nullopt},
      {"111.0.1661", std::nullopt},
      {"111.0.1661.44.1", std::nullopt},
      {"111.0..44", std::nullopt},
      {"111.0.1661.44 ", std::nullopt},
      {"111.0.1661.44 beta2", std::nullopt},
      {" 111.0.1661.44", std::nullopt},
      {"-1.0.1661.44", std::nullopt},
      {"+1.0.1661.44", std::nullopt},
      {"4294967296.0.0.0", std::nullopt},
      {"111.0.1661.44x", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseBrowserVersion(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(WebView2VersionTest, ComparesNumberByNumber) {
  struct Case {
    const char* first;
    const char* second;
    std::optional<int> expected;
  };
  const std::vector<Case> cases = {
      {"111.0.1661.44", "111.0.1661.44", 0},
      {"111.0.1661.43", "111.0.1661.44", -1},
      {"111.0.1661.45", "111.0.1661.44", 1},
      // Numerically, not as text: 9 < 10 and 1700 > 1661.
      {"111.0.1661.9", "111.0.1661.10", -1},
      {"111.0.1700.0", "111.0.1661.44", 1},
      {"110.99.9999.9999", "111.0.0.0", -1},
      {"112.0.1722.7 beta", "112.0.1722.7", 0},
      {"111.0.1661.44", "not a version", std::nullopt},
      {"", "111.0.1661.44", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto order = CompareBrowserVersionTexts(c.first, c.second);
    ASSERT_EQ(order.has_value(), c.expected.has_value()) << c.first << " vs " << c.second;
    if (order) {
      EXPECT_EQ((*order > 0) - (*order < 0), *c.expected) << c.first << " vs " << c.second;
    }
  }
}

TEST(WebView2VersionTest, MinimumRuntimeIs111_0_1661_44) {
  EXPECT_TRUE(MeetsMinimumRuntimeVersion("111.0.1661.44"));
  EXPECT_TRUE(MeetsMinimumRuntimeVersion("111.0.1661.45"));
  EXPECT_TRUE(MeetsMinimumRuntimeVersion("131.0.2903.70"));
  EXPECT_FALSE(MeetsMinimumRuntimeVersion("111.0.1661.43"));
  EXPECT_FALSE(MeetsMinimumRuntimeVersion("110.0.1587.69"));
  EXPECT_FALSE(MeetsMinimumRuntimeVersion(""));
  EXPECT_FALSE(MeetsMinimumRuntimeVersion("garbage"));
  EXPECT_EQ(kRuntimeRequiredMessage, "WebView2 Runtime 111.0.1661.44 or higher is required");
}

// A registry as the reader sees it, recording the order it is asked in.
struct FakeRegistry {
  std::map<RegistrationScope, RegistrationValues> keys;
  std::vector<RegistrationScope> asked;

  RegistrationReader Reader() {
    return [this](RegistrationScope scope) -> std::optional<RegistrationValues> {
      asked.push_back(scope);
      const auto found = keys.find(scope);
      if (found == keys.end()) return std::nullopt;
      return found->second;
    };
  }
};

constexpr const char* kMachineLocation =
    "C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application";
constexpr const char* kUserLocation =
    "C:\\Users\\u\\AppData\\Local\\Microsoft\\EdgeWebView\\Application";

TEST(WebView2RuntimeSearchTest, ReadsMachineThenUserAndTakesTheFirstUsable) {
  struct Case {
    const char* name;
    std::optional<RegistrationValues> machine;
    std::optional<RegistrationValues> user;
    std::optional<InstalledRuntime> expected;
  };
  const RegistrationValues machine_111{"111.0.1661.44", kMachineLocation};
  const RegistrationValues user_120{"120.0.2210.91", kUserLocation};
  const RegistrationValues user_111{"111.0.1661.44", kUserLocation};
  const InstalledRuntime from_machine{RegistrationScope::Machine, "111.0.1661.44",
                                      std::string(kMachineLocation) + "\\111.0.1661.44"};
  const InstalledRuntime from_user{RegistrationScope::User, "120.0.2210.91",
                                   std::string(kUserLocation) + "\\120.0.2210.91"};
  const std::vector<Case> cases = {
      {"nothing registered", std::nullopt, std::nullopt, std::nullopt},
      {"machine only", machine_111, std::nullopt, from_machine},
      {"user only", std::nullopt, user_120, from_user},
      // The documented order, not the newer of both.
      {"user newer: machine still first", machine_111, user_120, from_machine},
      {"equal versions: machine wins", machine_111, user_111, from_machine},
      {"uninstalled machine key (0.0.0.0)", RegistrationValues{"0.0.0.0", kMachineLocation},
       user_120, from_user},
      {"no version value", RegistrationValues{std::nullopt, kMachineLocation}, std::nullopt,
       std::nullopt},
      {"empty version value", RegistrationValues{"", kMachineLocation}, std::nullopt, std::nullopt},
      {"version that is not one", RegistrationValues{"latest", kMachineLocation}, std::nullopt,
       std::nullopt},
      {"no location", RegistrationValues{"111.0.1661.44", std::nullopt}, user_111,
       InstalledRuntime{RegistrationScope::User, "111.0.1661.44",
                        std::string(kUserLocation) + "\\111.0.1661.44"}},
      {"empty location", RegistrationValues{"111.0.1661.44", ""}, std::nullopt, std::nullopt},
      {"location with trailing backslash",
       RegistrationValues{"111.0.1661.44", std::string(kMachineLocation) + "\\"}, std::nullopt,
       from_machine},
  };
  for (const Case& c : cases) {
    FakeRegistry registry;
    if (c.machine) registry.keys[RegistrationScope::Machine] = *c.machine;
    if (c.user) registry.keys[RegistrationScope::User] = *c.user;
    EXPECT_EQ(FindInstalledRuntime(registry.Reader()), c.expected) << c.name;
    EXPECT_EQ(registry.asked,
              (std::vector<RegistrationScope>{RegistrationScope::Machine, RegistrationScope::User}))
        << c.name;
  }
}

// Where the fake registrations below put VERSION: C:\VERSION\VERSION.
std::string EngineFolderOf(const std::string& version) {
  std::string folder = "C:\\";
  folder += version;
  folder += '\\';
  folder += version;
  return folder;
}

TEST(WebView2RuntimeSearchTest, ChannelByChannelMachineBeforeUser) {
  using Key = std::pair<ReleaseChannel, RegistrationScope>;
  struct Case {
    const char* name;
    std::map<Key, const char*> installed;  // version per key; locations are "C:\<version>"
    bool preview_first;
    std::optional<Key> expected;
  };
  const Key stable_machine{ReleaseChannel::Stable, RegistrationScope::Machine};
  const Key stable_user{ReleaseChannel::Stable, RegistrationScope::User};
  const Key beta_user{ReleaseChannel::Beta, RegistrationScope::User};
  const Key dev_machine{ReleaseChannel::Dev, RegistrationScope::Machine};
  const Key canary_user{ReleaseChannel::Canary, RegistrationScope::User};
  const std::vector<Case> cases = {
      {"runtime first", {{beta_user, "125.0.0.1"}, {stable_user, "120.0.0.1"}}, false, stable_user},
      {"runtime of the machine before the user's",
       {{stable_user, "120.0.0.2"}, {stable_machine, "110.0.0.1"}},
       false,
       stable_machine},
      {"no runtime: the most stable preview",
       {{canary_user, "130.0.0.1"}, {dev_machine, "128.0.0.1"}, {beta_user, "126.0.0.1"}},
       false,
       beta_user},
      {"preview first: the least stable",
       {{stable_machine, "120.0.0.1"}, {dev_machine, "128.0.0.1"}, {canary_user, "130.0.0.1"}},
       true,
       canary_user},
      {"preview first, only the runtime", {{stable_user, "120.0.0.1"}}, true, stable_user},
      {"uninstalled entries are passed over",
       {{stable_machine, "0.0.0.0"}, {beta_user, "126.0.0.1"}},
       false,
       beta_user},
      {"nothing", {}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<Key> asked;
    const auto read = [&](ReleaseChannel channel,
                          RegistrationScope scope) -> std::optional<RegistrationValues> {
      asked.emplace_back(channel, scope);
      const auto found = c.installed.find({channel, scope});
      if (found == c.installed.end()) return std::nullopt;
      return RegistrationValues{found->second, std::string("C:\\") + found->second};
    };
    const auto runtime = FindInstalledRuntime(read, c.preview_first);
    ASSERT_EQ(runtime.has_value(), c.expected.has_value()) << c.name;
    if (!runtime) continue;
    EXPECT_EQ(runtime->channel, c.expected->first) << c.name;
    EXPECT_EQ(runtime->scope, c.expected->second) << c.name;
    const std::string version = c.installed.at(*c.expected);
    EXPECT_EQ(runtime->folder, EngineFolderOf(version)) << c.name;
    EXPECT_EQ(asked.back(), *c.expected) << c.name;  // the search ends at the first found
  }
  EXPECT_EQ(ClientKeyOf(ReleaseChannel::Stable), kEvergreenClientKey);
  EXPECT_EQ(ClientKeyOf(ReleaseChannel::Beta),
            "Software\\Microsoft\\EdgeUpdate\\Clients\\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}");
}

// Environment variables and policy values as the loader would read them.
struct FakeOverrides {
  std::map<std::string, std::string> environment;
  // "Machine|Policy|value name" -> value
  std::map<std::string, std::string> policies;

  OverrideReaders Readers() const {
    OverrideReaders readers;
    readers.environment = [this](std::string_view name) -> std::optional<std::string> {
      const auto found = environment.find(std::string(name));
      if (found == environment.end()) return std::nullopt;
      return found->second;
    };
    readers.policy = [this](PolicyRoot root, std::string_view policy,
                            std::string_view value_name) -> std::optional<std::string> {
      const std::string key = std::string(root == PolicyRoot::Machine ? "Machine|" : "User|") +
                              std::string(policy) + "|" + std::string(value_name);
      const auto found = policies.find(key);
      if (found == policies.end()) return std::nullopt;
      return found->second;
    };
    return readers;
  }
};

TEST(WebView2LoaderOverridesTest, VariablesThenMachineThenUserPoliciesExecutableBeforeStar) {
  struct Case {
    const char* name;
    FakeOverrides overrides;
    LoaderSettings expected;
  };
  const LoaderSettings caller{"", "C:\\Profile", "--caller", false};
  const std::vector<Case> cases = {
      {"nothing set", {}, caller},
      {"variables",
       {{{"WEBVIEW2_USER_DATA_FOLDER", "D:\\Env"},
         {"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "--env"},
         {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "1"},
         {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "D:\\Fixed"}},
        {}},
       {"D:\\Fixed", "D:\\Env", "--caller --env", true}},
      {"an empty variable sets nothing",
       {{{"WEBVIEW2_USER_DATA_FOLDER", ""}}, {{"User|UserDataFolder|*", "D:\\UserStar"}}},
       {"", "D:\\UserStar", "--caller", false}},
      {"a variable beats every policy",
       {{{"WEBVIEW2_USER_DATA_FOLDER", "D:\\Env"}},
        {{"Machine|UserDataFolder|app.exe", "D:\\MachineApp"}}},
       {"", "D:\\Env", "--caller", false}},
      {"the machine's policy beats the user's",
       {{},
        {{"Machine|UserDataFolder|*", "D:\\MachineStar"},
         {"User|UserDataFolder|app.exe", "D:\\UserApp"}}},
       {"", "D:\\MachineStar", "--caller", false}},
      {"within a root the executable's value beats \"*\"",
       {{},
        {{"User|AdditionalBrowserArguments|*", "--star"},
         {"User|AdditionalBrowserArguments|app.exe", "--app"}}},
       {"", "C:\\Profile", "--caller --app", false}},
      {"another executable's value does not count",
       {{}, {{"Machine|ReleaseChannelPreference|other.exe", "1"}}},
       caller},
      {"channel preference other than 1 keeps the runtime first",
       {{{"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "0"}},
        {{"Machine|ReleaseChannelPreference|*", "1"}}},
       caller},
      {"channel preference by policy",
       {{}, {{"User|ReleaseChannelPreference|app.exe", "1"}}},
       {"", "C:\\Profile", "--caller", true}},
      {"fixed runtime by policy",
       {{}, {{"Machine|BrowserExecutableFolder|*", "E:\\Runtime"}}},
       {"E:\\Runtime", "C:\\Profile", "--caller", false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ApplyOverrides(caller, "app.exe", c.overrides.Readers()), c.expected) << c.name;
  }
  // Arguments appended to none stand alone.
  FakeOverrides arguments{{{"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "--env"}}, {}};
  EXPECT_EQ(ApplyOverrides({}, "app.exe", arguments.Readers()).additional_browser_arguments,
            "--env");
}

TEST(WebView2RuntimeSearchTest, EngineLibraryLiesInTheVersionFolderPerArchitecture) {
  EXPECT_EQ(EngineLibraryPath("C:\\R\\111.0.1661.44", "x86"),
            "C:\\R\\111.0.1661.44\\EBWebView\\x86\\EmbeddedBrowserWebView.dll");
  EXPECT_EQ(EngineLibraryPath("C:\\R\\111.0.1661.44\\", "x64"),
            "C:\\R\\111.0.1661.44\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
  EXPECT_EQ(kEvergreenClientKey,
            "Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}");
}

}  // namespace
}  // namespace velumbra::webview2
