#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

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

TEST(WebView2RuntimeSearchTest, ReadsMachineThenUserAndTakesTheNewest) {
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
      {"user newer", machine_111, user_120, from_user},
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
