// velumbra-pack on Windows: the arguments as UTF-16, so paths and texts outside the ANSI code
// page arrive whole; the packer works in UTF-8 and writes UTF-8 to the console.
#include <windows.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/packer/packer_cli.h"

namespace {

std::string Utf8(const wchar_t* wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(size - 1));
  return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  ::SetConsoleOutputCP(CP_UTF8);
  std::vector<std::string> words;
  for (int index = 1; index < argc; ++index) words.push_back(Utf8(argv[index]));
  return velumbra::packer::RunPackerCommand(words, std::cout, std::cerr);
}
