#include <exception>
#include <iostream>

#include "app/startup.h"
#include "toolkit/gtk/desktop_toolkit_gtk.h"

int main() {
  try {
    const auto toolkit = velumbra::CreateGtkDesktopToolkit();
    return velumbra::RunShell(*toolkit);
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
