#include "server/web_server_module.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "server/local_server_start.h"
#include "server/run_segment.h"
#include "tests/unit/fake_web_server.h"

namespace velumbra {
namespace {
using testing::FakePlatform;
using testing::ReservationLog;
using testing::ServerLog;

HttpReply NoReply(const HttpRequest&) { return {}; }

TEST(WebServerModuleTest, BuildsTheThreeUrlForms) {
  EXPECT_EQ(ReservationPrefix(80), "http://+:80/Velumbra/");
  EXPECT_EQ(ServerBaseUrl("+", 80, "2024010203040500642"),
            "http://+:80/Velumbra/2024010203040500642/");
  EXPECT_EQ(ServerBaseUrl("127.0.0.1", 49200, "1"), "http://127.0.0.1:49200/Velumbra/1/");
  EXPECT_EQ(StartPageUrl(80, "2024010203040500642"),
            "http://localhost:80/Velumbra/2024010203040500642/index.html");
}

TEST(WebServerModuleTest, StartsUnderAFreshRunSegment) {
  ServerLog server;
  ReservationLog reservation;
  TDataModule_WebServer module(NoReply, FakePlatform(server, reservation, true));
  std::string errmsg = "untouched";

  ASSERT_TRUE(module.StartWebServer(errmsg, 80));
  const std::string first = RunSegment();
  ASSERT_TRUE(module.StartWebServer(errmsg, 80));

  EXPECT_EQ(errmsg, "untouched");
  EXPECT_EQ(reservation.prefixes, std::vector<std::string>(2, "http://+:80/Velumbra/"));
  ASSERT_EQ(server.started_urls.size(), 2u);
  EXPECT_EQ(server.started_urls[0], "http://+:80/Velumbra/" + first + "/");
  EXPECT_EQ(server.started_urls[1], "http://+:80/Velumbra/" + RunSegment() + "/");
  EXPECT_EQ(server.stops, 1);  // the restart stopped the running server first
  EXPECT_EQ(module.BaseUrl(), server.started_urls[1]);
  EXPECT_EQ(module.StartPageUrl(), "http://localhost:80/Velumbra/" + RunSegment() + "/index.html");
  EXPECT_TRUE(module.IsListening());
}

TEST(WebServerModuleTest, UrlsNameThePortActuallyServed) {
  ServerLog server;
  ReservationLog reservation;
  TDataModule_WebServer module(NoReply, FakePlatform(server, reservation, false, 49999));
  std::string errmsg;
  ASSERT_TRUE(module.StartWebServer(errmsg, 49998));
  EXPECT_EQ(module.ServedPort(), 49999);
  EXPECT_EQ(module.BaseUrl(), "http://+:49999/Velumbra/" + RunSegment() + "/");
  EXPECT_EQ(module.StartPageUrl(),
            "http://localhost:49999/Velumbra/" + RunSegment() + "/index.html");
}

TEST(WebServerModuleTest, ReservationOutcomes) {
  struct Case {
    bool full_token;
    std::string reservation_error;
    bool reservation_tried;
    bool starts;
  };
  const Case cases[] = {
      {true, "", true, true},
      {true, "HTTP Server API Error.\r\nCannot create a file when that file already exists.", true,
       true},
      {true, "HTTP Server API Error.\r\nAccess is denied.", true, true},
      {true, "out of memory", true, false},
      {false, "out of memory", false, true},  // a limited token never tries
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reservation_error + (c.full_token ? " full" : " limited"));
    ServerLog server;
    ReservationLog reservation;
    reservation.error = c.reservation_error;
    TDataModule_WebServer module(NoReply, FakePlatform(server, reservation, c.full_token));
    std::string errmsg = "before";

    EXPECT_EQ(module.StartWebServer(errmsg, 80), c.starts);

    EXPECT_EQ(reservation.prefixes.size(), c.reservation_tried ? 1u : 0u);
    EXPECT_EQ(server.started_urls.size(), c.starts ? 1u : 0u);
    EXPECT_EQ(errmsg, c.starts ? "before" : "端口设置失败！");
  }
}

TEST(WebServerModuleTest, ServerThatCannotStartGivesItsMessage) {
  ServerLog server;
  server.start_error = "Could not add the following Url to the server.";
  ReservationLog reservation;
  TDataModule_WebServer module(NoReply, FakePlatform(server, reservation, false));
  std::string errmsg;

  EXPECT_FALSE(module.StartWebServer(errmsg, 80));

  EXPECT_EQ(errmsg, "Could not add the following Url to the server.");
  EXPECT_FALSE(module.IsListening());
  EXPECT_EQ(RunSegment().size() >= 18, true);  // made before the attempt
}

// Answers the prompt as told and remembers the question.
class ScriptedPrompt final : public UserPrompt {
 public:
  explicit ScriptedPrompt(bool answer) : answer_(answer) {}
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    asked.push_back({text, caption});
    return answer_;
  }
  std::vector<ServerStartPrompt> asked;

 private:
  bool answer_;
};

TEST(LocalServerStartTest, PromptTextsByLanguage) {
  struct Case {
    int language;
    const char* text;
    const char* caption;
  };
  const Case cases[] = {
      {0, "首次打开，需要管理员权限设置Web服务，确认设置吗(Y/N)？", "提示"},
      {1, "首次打开，需要管理员权限设置Web服务，确认设置吗(Y/N)？", "提示"},
      {2,
       "First launch requires administrator privileges to configure the web service. Confirm "
       "configuration(Y/N)?",
       "Information"},
      {3, "", ""},
      {-1, "", ""},
  };
  for (const Case& c : cases) {
    const ServerStartPrompt prompt = ServerStartPromptFor(c.language);
    EXPECT_EQ(prompt.text, c.text) << c.language;
    EXPECT_EQ(prompt.caption, c.caption) << c.language;
  }
}

TEST(LocalServerStartTest, FailedStartAsksAndRestartsOnlyOnYes) {
  for (const bool answer : {true, false}) {
    SCOPED_TRACE(answer ? "Yes" : "No");
    ServerLog server;
    server.start_error = "refused";
    ReservationLog reservation;
    TDataModule_WebServer module(NoReply, FakePlatform(server, reservation, false));
    ScriptedPrompt prompt(answer);
    int restarts = 0;
    std::string errmsg = "stale";

    EXPECT_FALSE(StartLocalServer(module, 80, 0, errmsg, prompt, [&] { ++restarts; }));

    EXPECT_EQ(errmsg, "refused");
    ASSERT_EQ(prompt.asked.size(), 1u);
    // Language 0: Chinese.
    EXPECT_EQ(prompt.asked[0].caption, "提示");
    EXPECT_EQ(prompt.asked[0].text, ServerStartPromptFor(0).text);
    EXPECT_EQ(restarts, answer ? 1 : 0);
  }
}

TEST(LocalServerStartTest, AsksInTheLanguageItIsGiven) {
  ServerLog server;
  server.start_error = "refused";
  ReservationLog reservation;
  TDataModule_WebServer module(NoReply, FakePlatform(server, reservation, false));
  ScriptedPrompt prompt(false);
  std::string errmsg;

  EXPECT_FALSE(StartLocalServer(module, 80, 2, errmsg, prompt, [] {}));

  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0].caption, "Information");
  EXPECT_EQ(prompt.asked[0].text, ServerStartPromptFor(2).text);
}

TEST(LocalServerStartTest, StartedServerAsksNothing) {
  ServerLog server;
  ReservationLog reservation;
  TDataModule_WebServer module(NoReply, FakePlatform(server, reservation, true));
  ScriptedPrompt prompt(true);
  int restarts = 0;
  std::string errmsg = "stale";

  EXPECT_TRUE(StartLocalServer(module, 80, 0, errmsg, prompt, [&] { ++restarts; }));

  EXPECT_EQ(errmsg, "");
  EXPECT_TRUE(prompt.asked.empty());
  EXPECT_EQ(restarts, 0);
}

TEST(LocalServerStartTest, ElevatedRestartRunsTheGivenExecutableAndEndsOnlyWhenAccepted) {
  for (const bool accepted : {true, false}) {
    SCOPED_TRACE(accepted ? "accepted" : "refused");
    ServerLog server;
    ReservationLog reservation;
    reservation.elevation_accepted = accepted;
    TDataModule_WebServer module(NoReply, FakePlatform(server, reservation, false));
    int terminations = 0;

    EXPECT_EQ(RestartElevated(module, "/opt/app/Viewer.exe", [&] { ++terminations; }), accepted);

    EXPECT_EQ(reservation.elevated_runs, std::vector<std::string>{"/opt/app/Viewer.exe"});
    EXPECT_EQ(terminations, accepted ? 1 : 0);
  }
}

}  // namespace
}  // namespace velumbra
