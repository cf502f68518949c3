// What a test page's scripts would report, since the test engine runs no script: each
// <script> element may say it in an attribute, and the engine raises it as the DevTools
// protocol's Runtime event a real engine would, with the element's place in the page.
//   data-test-engine-throws="ReferenceError: x is not defined"   an uncaught error
//   data-test-engine-rejects="TypeError: Failed to fetch"        an unhandled rejection
//   data-test-engine-console-TYPE="TEXT"                         console.TYPE(TEXT), TYPE as
//                                                                the protocol names it (error,
//                                                                log, warning, ...)
// Attribute values are written as HTML writes them (&quot; &amp; &lt; &gt; &#10;).
#pragma once

#include <string>
#include <vector>

namespace velumbra::test_engine {

struct PageScriptReport {
  std::string event;       // the protocol's event name
  std::string parameters;  // its parameter object, as JSON
};

// The reports of the page at `url` whose text is `html`, in the order of its elements.
std::vector<PageScriptReport> PageScriptReports(const std::string& url, const std::string& html);

}  // namespace velumbra::test_engine
