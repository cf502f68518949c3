// velumbra-pack: builds packaged executables and looks inside them.
#include <iostream>
#include <string>
#include <vector>

#include "tools/packer/packer_cli.h"

int main(int argc, char** argv) {
  return velumbra::packer::RunPackerCommand(std::vector<std::string>(argv + 1, argv + argc),
                                            std::cout, std::cerr);
}
