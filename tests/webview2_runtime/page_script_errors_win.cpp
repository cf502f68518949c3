/*
 * Turns marker attributes on a page's script tags into the events that a script engine would
 * raise. PageScriptReports walks the script tags in document order. It reads each marker's value
 * through FindValue and Unescaped and places the event just after the tag with PlaceOf. It then
 * builds a Runtime.exceptionThrown or Runtime.consoleAPICalled event, with its parameters
 * serialized as JSON. Exception ids and timestamps come from function-local counters that keep
 * growing across all calls in the process.
 */
#include "tests/webview2_runtime/page_script_errors_win.h"

#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

namespace velumbra::test_engine {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kThrows = "data-test-engine-throws=\"";
constexpr std::string_view kRejects = "data-test-engine-rejects=\"";
// The throws and rejects prefixes end with the opening quote, so the value starts right after
// them. The console prefix stops before the type, which runs up to the following '="'.
constexpr std::string_view kConsole = "data-test-engine-console-";

struct Place {
  int line = 0;  // from 0, as the protocol counts
  int column = 0;
};

Place PlaceOf(const std::string& html, std::size_t offset) {
  Place place;
  for (std::size_t index = 0; index < offset && index < html.size(); ++index) {
    if (html[index] == '\n') {
      ++place.line;
      place.column = 0;
    } else {
      ++place.column;
    }
  }
  return place;
}

// Replaces the five listed entities from left to right in a single pass and copies anything else
// unchanged, other numeric references included. Replaced text is not scanned again, so '&amp;lt;'
// becomes '&lt;', not '<'.
std::string Unescaped(std::string_view text) {
  const std::pair<std::string_view, char> entities[] = {
      {"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&#10;", '\n'}};
  std::string result;
  for (std::size_t index = 0; index < text.size();) {
    bool replaced = false;
    for (const auto& [entity, character] : entities) {
      if (text.substr(index, entity.size()) == entity) {
        result += character;
        index += entity.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) result += text[index++];
  }
  return result;
}

// The attribute's value, when the tag text has it.
bool FindValue(std::string_view tag, std::string_view start, std::string& value) {
  // The marker is matched as a plain substring of the tag. The value ends at the next double
  // quote, so a quote inside a value must be written as &quot;.
  const auto found = tag.find(start);
  if (found == std::string_view::npos) return false;
  const auto begin = found + start.size();
  const auto end = tag.find('"', begin);
  if (end == std::string_view::npos) return false;
  value = Unescaped(tag.substr(begin, end - begin));
  return true;
}

// The protocol's time stamps are milliseconds since 1970; the engine's own clock is enough.
double Timestamp() {
  // Starts from a fixed count of milliseconds and adds 1 on each call, so the stamps rise strictly
  // and repeat the same in every run.
  static double next = 1700000000000.0;
  return next += 1.0;
}

// As the engine describes an error object: its text, then the frame it was thrown in.
Json ErrorObject(const std::string& text, const std::string& url, Place place) {
  const auto colon = text.find(':');
  return {{"type", "object"},
          {"subtype", "error"},
          {"className", colon == std::string::npos ? "Error" : text.substr(0, colon)},
          {"description", text + "\n    at " + url + ":" + std::to_string(place.line + 1) + ":" +
                              std::to_string(place.column + 1)},
          {"objectId", "1.1." + std::to_string(place.line)}};
}

PageScriptReport Exception(const char* text, const std::string& error, const std::string& url,
                           Place place) {
  // Exception ids count from 1 over the life of the process and are not reset between pages.
  static int next_exception = 0;
  const Json details = {{"exceptionId", ++next_exception},
                        {"text", text},
                        {"lineNumber", place.line},
                        {"columnNumber", place.column},
                        {"scriptId", "7"},
                        {"url", url},
                        {"exception", ErrorObject(error, url, place)},
                        {"executionContextId", 1}};
  return {"Runtime.exceptionThrown",
          Json{{"timestamp", Timestamp()}, {"exceptionDetails", details}}.dump()};
}

PageScriptReport ConsoleCall(const std::string& type, const std::string& text,
                             const std::string& url, Place place) {
  const Json frame = {{"functionName", ""},
                      {"scriptId", "7"},
                      {"url", url},
                      {"lineNumber", place.line},
                      {"columnNumber", place.column}};
  // The console text is passed as the only argument, as a string. The stack holds a single frame
  // at the tag's place.
  const Json parameters = {{"type", type},
                           {"args", Json::array({{{"type", "string"}, {"value", text}}})},
                           {"executionContextId", 1},
                           {"timestamp", Timestamp()},
                           {"stackTrace", {{"callFrames", Json::array({frame})}}}};
  return {"Runtime.consoleAPICalled", parameters.dump()};
}

}  // namespace

std::vector<PageScriptReport> PageScriptReports(const std::string& url, const std::string& html) {
  std::vector<PageScriptReport> reports;
  // The next search starts one byte after the current '<', so each tag is read once. Any tag whose
  // name begins with 'script' also matches.
  for (auto open = html.find("<script"); open != std::string::npos;
       open = html.find("<script", open + 1)) {
    const auto close = html.find('>', open);
    // A tag left open ends the scan, since no complete tag can follow it.
    if (close == std::string::npos) break;
    // The tag text runs from '<' up to, but not including, '>'.
    const std::string_view tag(html.data() + open, close - open);
    // The script's text starts after its tag: there the engine places what it raises.
    const Place place = PlaceOf(html, close + 1);
    std::string value;
    // A single tag may carry several markers. Each one gives its own report, in the order throws,
    // rejects, console.
    if (FindValue(tag, kThrows, value)) reports.push_back(Exception("Uncaught", value, url, place));
    if (FindValue(tag, kRejects, value)) {
      reports.push_back(Exception("Uncaught (in promise)", value, url, place));
    }
    // Only the first console marker in a tag is read.
    if (const auto console = tag.find(kConsole); console != std::string_view::npos) {
      const auto type_start = console + kConsole.size();
      const auto equals = tag.find("=\"", type_start);
      // The tag from '="' on is searched for '="' again, so FindValue starts its value right
      // there. Example: data-test-engine-console-warning="x" gives type 'warning' and text 'x'.
      if (equals != std::string_view::npos && FindValue(tag.substr(equals), "=\"", value)) {
        reports.push_back(ConsoleCall(std::string(tag.substr(type_start, equals - type_start)),
                                      value, url, place));
      }
    }
  }
  return reports;
}

}  // namespace velumbra::test_engine
