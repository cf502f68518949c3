#include <exception>
#include <iostream>

#include "app/menu_entry_switch.h"
#include "app/startup.h"
#include "platform/executable_replacement.h"
#include "toolkit/gtk/desktop_toolkit_gtk.h"

int main() {
  try {
    if (const auto code = velumbra::RunDesktopEntrySwitch(velumbra::platform::ProcessArguments(),
                                                          std::cout, std::cerr)) {
      return *code;
    }
    const auto toolkit = velumbra::CreateGtkDesktopToolkit();
    return velumbra::RunShell(*toolkit);
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
