#include "tools/packer/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velumbra::packer {
namespace {

TEST(EscapedForTerminalTest, ControlCharactersCannotActOrForgeLines) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    const char* shown;
  };
  const Case cases[] = {
      {"css/site.css", "css/site.css"},
      {"\x1b[2Jclear.html", "\\x1b[2Jclear.html"},
      {"a.txt\r\n  999  stored  forged.txt", "a.txt\\x0d\\x0a  999  stored  forged.txt"},
      {"tab\there", "tab\\x09here"},
      {"nul\0x"s, "nul\\x00x"},
      {"del\x7f", "del\\x7f"},
      {"back\\slash", "back\\\\slash"},
      {"\xe4\xb8\xad\xe6\x96\x87.html", "\xe4\xb8\xad\xe6\x96\x87.html"},  // UTF-8 unchanged
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapedForTerminal(c.text), c.shown);
}

}  // namespace
}  // namespace velumbra::packer
