// The terminal line a development run prints for a page's script trouble: an uncaught error,
// an unhandled rejection or a console.error call, with the page's address. Both engines give
// the same lines; the Windows engine reports through its DevTools protocol, whose events are
// read here from their parameter objects.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velumbra {

// The protocol's names for what the shell asks and listens to.
inline constexpr const char* kRuntimeEnableMethod = "Runtime.enable";
inline constexpr const char* kExceptionThrownEvent = "Runtime.exceptionThrown";
inline constexpr const char* kConsoleApiCalledEvent = "Runtime.consoleAPICalled";

enum class PageErrorEvent { ExceptionThrown, ConsoleApiCalled };

// "velumbra: script error in PAGE: MESSAGE (FILE:LINE:COLUMN)",
// "velumbra: unhandled rejection in PAGE: REASON" or "velumbra: console.error in PAGE: ARGS"
// for the event's parameter object; none for other console calls and for parameters that are
// not a JSON object.
std::optional<std::string> PageErrorLine(PageErrorEvent event, std::string_view parameters_json,
                                         std::string_view page_url);

// "velumbra: " and the text with its line breaks folded into spaces, so a message spread over
// lines stays one line of the terminal.
std::string PageReportLine(std::string_view text);

// Writes the line and its end to standard error at once, so that lines written by other
// threads (the server's 404 lines, the engine's errors) never cut into each other.
void PrintReportLine(std::string_view line);

}  // namespace velumbra
