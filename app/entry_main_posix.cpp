#include <exception>
#include <iostream>

#include "app/startup.h"

int main() {
  try {
    return velumbra::RunShell();
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
