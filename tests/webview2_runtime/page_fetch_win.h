// How the test engine loads a page: one GET over a plain socket, as a browser would ask the shell's
// own server, with the status, the body and the document's title.
#pragma once

#include <string>

namespace velumbra::test_engine {

struct FetchedPage {
  int status = 0;  // 0: no answer (the error says why)
  std::string body;
  std::string title;  // the text of <title>, empty without one
  std::string error;
};

FetchedPage FetchPage(const std::wstring& url);

// The text between <title> and </title>, as found; empty when there is none.
std::string TitleOf(const std::string& html);

}  // namespace velumbra::test_engine
