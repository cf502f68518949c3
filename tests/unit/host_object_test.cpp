#include "browser/host_object.h"

#include <gtest/gtest.h>

#include "browser/host_object_bridge.h"

namespace velumbra {
namespace {

TEST(HostObjectTest, OriginsAreComparedAsBrowsersReportThem) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://localhost:49300/Velumbra/1/index.html", "http://localhost:49300"},
      {"HTTPS://Example.ORG/app?x=1#top", "https://example.org"},
      {"https://example.org:443/", "https://example.org"},
      {"http://example.org:80", "http://example.org"},
      {"http://example.org:8080/", "http://example.org:8080"},
      {"https://user:secret@example.org/", "https://example.org"},
      {"about:blank", ""},
      {"index.html", ""},
      {"", ""},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(OriginOfUrl(url), origin) << url;
}

TEST(HostObjectTest, AFirstPageOnAnotherOriginThanTheStartAddressIsNamed) {
  const std::string start = "https://app.example.org/start";
  EXPECT_EQ(LandingOutsideTrustedOrigin(start, "https://APP.example.org:443/home?x=1"),
            std::nullopt);
  EXPECT_EQ(LandingOutsideTrustedOrigin(start, "https://login.example.org/sign-in"),
            "The start address https://app.example.org/start led to "
            "https://login.example.org/sign-in: the host object answers only pages of "
            "https://app.example.org");
  EXPECT_TRUE(LandingOutsideTrustedOrigin(start, "http://app.example.org/start"));   // scheme
  EXPECT_TRUE(LandingOutsideTrustedOrigin(start, "https://app.example.org:8443/"));  // port
  EXPECT_EQ(LandingOutsideTrustedOrigin("start.html", "https://example.org/"),
            "The start address start.html led to https://example.org/: the host object "
            "answers only pages of no origin");
}

struct Calls {
  int terminations = 0, power_offs = 0, log_offs = 0, reboots = 0;
};

HostActions RecordingActions(Calls& calls) {
  return {[&] { ++calls.terminations; },
          [&] { return ++calls.power_offs, false; },  // a refused request still succeeds
          [&] { return ++calls.log_offs, true; }, [&] { return ++calls.reboots, true; }};
}

TEST(HostObjectTest, EachMethodDoesItsOneThing) {
  Calls calls;
  const TmyAutomation object(RecordingActions(calls), "http://localhost:49300");
  const HostCaller app{"http://localhost:49300", true};

  EXPECT_TRUE(object.Invoke("PowerOff", {}, app).succeeded);
  EXPECT_TRUE(object.Invoke("LogOff", {}, app).succeeded);
  EXPECT_TRUE(object.Invoke("Reboot", {}, app).succeeded);
  EXPECT_TRUE(object.Invoke("ChangeSkin", {"Carbon"}, app).succeeded);
  EXPECT_TRUE(object.Invoke("CloseProgram", {}, app).succeeded);
  EXPECT_EQ(calls.power_offs, 1);
  EXPECT_EQ(calls.log_offs, 1);
  EXPECT_EQ(calls.reboots, 1);
  EXPECT_EQ(calls.terminations, 1);

  EXPECT_EQ(FindHostMethod("CloseProgram")->dispatch_id, 201);
  EXPECT_EQ(FindHostMethod("ChangeSkin")->dispatch_id, 205);
  EXPECT_FALSE(FindHostMethod("closeprogram"));
}

TEST(HostObjectTest, RefusedCallsDoNothing) {
  Calls calls;
  const TmyAutomation object(RecordingActions(calls), "http://localhost:49300");
  const struct {
    std::string method;
    std::vector<std::string> arguments;
    HostCaller caller;
  } refused[] = {
      {"PowerOff", {}, {"https://evil.example", true}},
      {"PowerOff", {}, {"http://localhost:49300", false}},  // a frame inside the page
      {"PowerOff", {}, {"http://localhost:49301", true}},
      {"PowerOff", {"now"}, {"http://localhost:49300", true}},
      {"ChangeSkin", {}, {"http://localhost:49300", true}},
      {"Shutdown", {}, {"http://localhost:49300", true}},
  };
  for (const auto& call : refused) {
    const auto result = object.Invoke(call.method, call.arguments, call.caller);
    EXPECT_FALSE(result.succeeded) << call.method << " from " << call.caller.origin;
    EXPECT_FALSE(result.error.empty());
  }
  EXPECT_EQ(calls.power_offs, 0);

  // Without a known origin (a start page that is not a URL) nobody may call.
  const TmyAutomation nowhere(RecordingActions(calls), TrustedHostOrigin("index.html"));
  EXPECT_FALSE(nowhere.Invoke("CloseProgram", {}, {"", true}).succeeded);
  EXPECT_EQ(calls.terminations, 0);
}

TEST(HostObjectTest, PageScriptDefinesBothFormsOfTheObject) {
  const std::string script = HostObjectPageScript("Demo");
  EXPECT_NE(script.find("const objectName = \"Demo\""), std::string::npos);
  for (const auto& method : HostMethods()) {
    EXPECT_NE(script.find("\"" + std::string(method.name) + "\":"), std::string::npos);
  }
  EXPECT_EQ(script.find("@"), std::string::npos);
  EXPECT_NE(HostObjectRelayScript().find(kHostBridgeHandlerName), std::string::npos);
}

}  // namespace
}  // namespace velumbra
