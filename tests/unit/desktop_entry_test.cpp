#include "platform/desktop_entry.h"

#include <gtest/gtest.h>

namespace velumbra::platform {
namespace {

TEST(DesktopEntryTest, ExecValueQuotesThePathWithBothLevelsOfEscapes) {
  const struct {
    const char* command;
    const char* exec;
  } cases[] = {
      {R"("/usr/bin/app")", R"("/usr/bin/app")"},
      {"/usr/bin/app", R"("/usr/bin/app")"},
      {R"("/opt/My App/run")", R"("/opt/My App/run")"},
      // $ and ` take one backslash for Exec, which the string rules double.
      {R"("/opt/$HOME/`x`")", R"("/opt/\\$HOME/\\`x\\`")"},
      // A literal backslash ends up as four.
      {R"("/opt/a\b")", R"("/opt/a\\\\b")"},
      {R"("/opt/x"y")", R"("/opt/x\\"y")"},
      {R"("/opt/100%")", R"("/opt/100%%")"},
      {"\"/opt/a\nb\tc\"", R"("/opt/a\nb\tc")"},
      {R"("")", R"("")"},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopExecValue(c.command), c.exec) << c.command;
}

TEST(DesktopEntryTest, AutostartEntryText) {
  EXPECT_EQ(AutostartDesktopEntry("My App", R"("/opt/My App/run")"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=My App\n"
            "Exec=\"/opt/My App/run\"\n"
            "X-GNOME-Autostart-enabled=true\n");
  // Name is a plain string value: line breaks escaped, a leading blank kept.
  EXPECT_NE(AutostartDesktopEntry(" a\\b\nc", "/x").find("Name=\\sa\\\\b\\nc\n"),
            std::string::npos);
}

}  // namespace
}  // namespace velumbra::platform
