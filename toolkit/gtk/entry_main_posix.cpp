#include <exception>
#include <iostream>

#include "toolkit/gtk/desktop_toolkit_gtk.h"
#include "app/startup.h"

int main() {
  try {
    const auto toolkit = velumbra::CreateGtkDesktopToolkit();
    return velumbra::RunShell(*toolkit);
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
