#include "browser/page_error_line.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

namespace velumbra {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kUncaught = "Uncaught";
constexpr std::string_view kInPromise = "Uncaught (in promise)";

std::string StringField(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The engine counts lines and columns from 0; a person, and the other engine, from 1.
std::string Position(const Json& object, const char* key) {
  const auto found = object.find(key);
  const long long value = found != object.end() && found->is_number() ? found->get<long long>() : 0;
  return std::to_string(value + 1);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string_view TrimmedStart(std::string_view line) {
  const auto first = line.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

// An error's description is its text followed by its stack, one "at ..." line a frame; the
// text alone is what the page's String(error) gives.
std::string WithoutStack(const std::string& description) {
  std::vector<std::string_view> lines;
  std::string_view rest = description;
  for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  lines.push_back(rest);
  while (lines.size() > 1 && StartsWith(TrimmedStart(lines.back()), "at ")) lines.pop_back();
  std::string text;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) text += '\n';
    text += lines[index];
  }
  return text;
}

// What String(value) gives in the page for a remote object, as near as its fields tell.
std::string ObjectText(const Json& object) {
  if (!object.is_object()) return {};
  const auto value = object.find("value");
  if (value != object.end() && value->is_string()) return value->get<std::string>();
  if (const auto description = StringField(object, "description"); !description.empty()) {
    return WithoutStack(description);
  }
  if (value != object.end()) return value->dump();
  if (std::string unserializable = StringField(object, "unserializableValue");
      !unserializable.empty()) {
    return unserializable;
  }
  return StringField(object, "type") == "undefined" ? "undefined" : "";
}

// What the page gave up on: the thrown value, or the engine's own text when it has none.
std::string ThrownText(const Json& details, std::string_view engine_prefix) {
  const auto exception = details.find("exception");
  if (exception != details.end()) {
    if (std::string text = ObjectText(*exception); !text.empty()) return text;
  }
  std::string text = StringField(details, "text");
  if (StartsWith(text, engine_prefix)) text.erase(0, engine_prefix.size());
  return std::string(TrimmedStart(text));
}

std::optional<std::string> ExceptionLine(const Json& parameters, std::string_view page_url) {
  const auto details = parameters.find("exceptionDetails");
  if (details == parameters.end() || !details->is_object()) return std::nullopt;
  const std::string page(page_url);
  if (StartsWith(StringField(*details, "text"), kInPromise)) {
    return PageReportLine("unhandled rejection in " + page + ": " +
                          ThrownText(*details, kInPromise));
  }
  std::string line = "script error in " + page + ": " + ThrownText(*details, kUncaught);
  if (const std::string file = StringField(*details, "url"); !file.empty()) {
    line += " (" + file + ":" + Position(*details, "lineNumber") + ":" +
            Position(*details, "columnNumber") + ")";
  }
  return PageReportLine(line);
}

std::optional<std::string> ConsoleLine(const Json& parameters, std::string_view page_url) {
  if (StringField(parameters, "type") != "error") return std::nullopt;
  std::string arguments;
  if (const auto args = parameters.find("args"); args != parameters.end() && args->is_array()) {
    bool first = true;
    for (const Json& argument : *args) {
      if (!first) arguments += ' ';
      first = false;
      arguments += ObjectText(argument);
    }
  }
  return PageReportLine("console.error in " + std::string(page_url) + ": " + arguments);
}

}  // namespace

std::optional<std::string> PageErrorLine(PageErrorEvent event, std::string_view parameters_json,
                                         std::string_view page_url) {
  const Json parameters =
      Json::parse(parameters_json.begin(), parameters_json.end(), nullptr, false);
  if (!parameters.is_object()) return std::nullopt;
  return event == PageErrorEvent::ExceptionThrown ? ExceptionLine(parameters, page_url)
                                                  : ConsoleLine(parameters, page_url);
}

std::string PageReportLine(std::string_view text) {
  std::string line = "velumbra: ";
  for (std::size_t index = 0; index < text.size(); ++index) {
    const char c = text[index];
    if (c == '\r' && index + 1 < text.size() && text[index + 1] == '\n') continue;
    line += c == '\r' || c == '\n' ? ' ' : c;
  }
  return line;
}

void PrintReportLine(std::string_view line) {
  std::cerr << (std::string(line) + "\n") << std::flush;
}

}  // namespace velumbra
