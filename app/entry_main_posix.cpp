/*
 * Runs the shell on the GTK platform. Any std::exception that escapes is printed to standard
 * error, and the process exits with 1.
 */
#include <exception>
#include <iostream>

#include "app/shell_platform_gtk.h"
#include "app/startup.h"

int main() {
  try {
    const auto platform = velumbra::CreateGtkShellPlatform();
    return velumbra::RunShell(*platform);
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
