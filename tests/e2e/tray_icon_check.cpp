// A GtkTrayIcon on its own, driven through stdin for tray_icon_test.py. Arguments: the
// application id and the language id. Input lines "hide" and "show" set the visibility, "quit"
// ends the program; each change is answered with "visible 0|1" and each chosen menu item
// prints "command Show|About|Exit".
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <string>

#include "toolkit/gtk/tray_icon_gtk.h"

namespace {

std::unique_ptr<velumbra::GtkTrayIcon> tray;

const char* CommandName(velumbra::TrayMenuCommand command) {
  switch (command) {
    case velumbra::TrayMenuCommand::Show:
      return "Show";
    case velumbra::TrayMenuCommand::About:
      return "About";
    case velumbra::TrayMenuCommand::Exit:
      return "Exit";
    case velumbra::TrayMenuCommand::IconClick:
      return "IconClick";
    case velumbra::TrayMenuCommand::Separator:
      break;
  }
  return "Separator";
}

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void SayVisibility() { Say(tray->IsVisible() ? "visible 1" : "visible 0"); }

gboolean OnInput(GIOChannel* channel, GIOCondition, gpointer) {
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();  // the test went away
    return FALSE;
  }
  const std::string request = g_strstrip(line);
  g_free(line);
  if (request == "quit") {
    gtk_main_quit();
    return FALSE;
  }
  tray->SetVisible(request == "show");
  SayVisibility();
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: velumbra_tray_check APPLICATION_ID LANGUAGE_ID\n");
    return 2;
  }
  tray = std::make_unique<velumbra::GtkTrayIcon>(
      argv[1], std::stoi(argv[2]), [](velumbra::TrayMenuCommand command) {
        Say(std::string("command ") + CommandName(command));
      });
  SayVisibility();
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), OnInput, nullptr);
  gtk_main();
  g_io_channel_unref(input);
  tray.reset();
  return 0;
}
