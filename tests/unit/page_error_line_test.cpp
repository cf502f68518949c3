// The terminal lines of a development run for the page's script trouble, read from the
// parameter objects of the DevTools protocol's Runtime events as the engine sends them.
#include "browser/page_error_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velumbra {
namespace {

constexpr const char* kPage = "http://localhost:8080/Velumbra/123456789012345678/index.html";

struct EventCase {
  const char* what;
  PageErrorEvent event;
  const char* parameters;
  std::optional<std::string> line;
};

void ExpectLines(const std::vector<EventCase>& cases) {
  for (const EventCase& c : cases) {
    EXPECT_EQ(PageErrorLine(c.event, c.parameters, kPage), c.line) << c.what;
  }
}

TEST(PageErrorLineTest, ExceptionsBecomeScriptErrorsOrUnhandledRejections) {
  const std::string page = kPage;
  ExpectLines({
      {"an uncaught error in an inline script", PageErrorEvent::ExceptionThrown,
       R"j({"timestamp":1702540000123.4,"exceptionDetails":{"exceptionId":1,"text":"Uncaught",
           "lineNumber":2,"columnNumber":8,"scriptId":"5","url":"http://localhost:8080/Velumbra/123456789012345678/index.html",
           "stackTrace":{"callFrames":[{"functionName":"","scriptId":"5","url":"http://localhost:8080/Velumbra/123456789012345678/index.html","lineNumber":2,"columnNumber":8}]},
           "exception":{"type":"object","subtype":"error","className":"ReferenceError",
             "description":"ReferenceError: notDefinedAnywhere is not defined\n    at http://localhost:8080/Velumbra/123456789012345678/index.html:3:9",
             "objectId":"-4405302906745329937.1.1","preview":{"type":"object","subtype":"error","description":"ReferenceError: notDefinedAnywhere is not defined\n    at http://localhost:8080/Velumbra/123456789012345678/index.html:3:9","overflow":false,"properties":[]}},
           "executionContextId":1}})j",
       "velumbra: script error in " + page +
           ": ReferenceError: notDefinedAnywhere is not defined (" + page + ":3:9)"},
      {"an error in a script file of its own, with a message over two lines",
       PageErrorEvent::ExceptionThrown,
       R"j({"timestamp":1.0,"exceptionDetails":{"exceptionId":2,"text":"Uncaught","lineNumber":0,
           "columnNumber":6,"url":"http://localhost:8080/Velumbra/123456789012345678/js/app.js",
           "exception":{"type":"object","subtype":"error","className":"Error",
             "description":"Error: first line\nsecond line\n    at load (http://localhost:8080/Velumbra/123456789012345678/js/app.js:1:7)\n    at http://localhost:8080/Velumbra/123456789012345678/js/app.js:4:1"}}})j",
       "velumbra: script error in " + page +
           ": Error: first line second line "
           "(http://localhost:8080/Velumbra/123456789012345678/js/app.js:1:7)"},
      {"a thrown string, from a script without an address", PageErrorEvent::ExceptionThrown,
       R"j({"timestamp":1.0,"exceptionDetails":{"exceptionId":3,"text":"Uncaught","lineNumber":0,
           "columnNumber":0,"exception":{"type":"string","value":"boom"}}})j",
       "velumbra: script error in " + page + ": boom"},
      {"no exception object: the engine's own text", PageErrorEvent::ExceptionThrown,
       R"j({"timestamp":1.0,"exceptionDetails":{"exceptionId":4,"text":"Uncaught SyntaxError: Unexpected token '}'",
           "lineNumber":9,"columnNumber":0,"url":"http://localhost:8080/x.js"}})j",
       "velumbra: script error in " + page +
           ": SyntaxError: Unexpected token '}' (http://localhost:8080/x.js:10:1)"},
      {"a rejected promise with an error", PageErrorEvent::ExceptionThrown,
       R"j({"timestamp":1.0,"exceptionDetails":{"exceptionId":5,"text":"Uncaught (in promise)",
           "lineNumber":11,"columnNumber":20,"url":"http://localhost:8080/Velumbra/123456789012345678/index.html",
           "exception":{"type":"object","subtype":"error","className":"TypeError",
             "description":"TypeError: Failed to fetch\n    at http://localhost:8080/Velumbra/123456789012345678/index.html:12:21"}}})j",
       "velumbra: unhandled rejection in " + page + ": TypeError: Failed to fetch"},
      {"a promise rejected with a number", PageErrorEvent::ExceptionThrown,
       R"j({"timestamp":1.0,"exceptionDetails":{"exceptionId":6,"text":"Uncaught (in promise)",
           "lineNumber":0,"columnNumber":0,"exception":{"type":"number","value":42,"description":"42"}}})j",
       "velumbra: unhandled rejection in " + page + ": 42"},
      {"a promise rejected with undefined", PageErrorEvent::ExceptionThrown,
       R"j({"timestamp":1.0,"exceptionDetails":{"exceptionId":7,"text":"Uncaught (in promise)",
           "lineNumber":0,"columnNumber":0,"exception":{"type":"undefined"}}})j",
       "velumbra: unhandled rejection in " + page + ": undefined"},
      {"no position: the first line and column", PageErrorEvent::ExceptionThrown,
       R"j({"exceptionDetails":{"text":"Uncaught","url":"http://localhost:8080/a.js",
           "exception":{"type":"object","subtype":"error","description":"Error: x"}}})j",
       "velumbra: script error in " + page + ": Error: x (http://localhost:8080/a.js:1:1)"},
      {"details that are not an object", PageErrorEvent::ExceptionThrown,
       R"j({"timestamp":1.0,"exceptionDetails":"Uncaught"})j", std::nullopt},
      {"no details at all", PageErrorEvent::ExceptionThrown, R"j({"timestamp":1.0})j",
       std::nullopt},
      {"fields of the wrong kinds", PageErrorEvent::ExceptionThrown,
       R"j({"exceptionDetails":{"text":7,"url":false,"lineNumber":"2","exception":[1]}})j",
       "velumbra: script error in " + page + ": "},
  });
}

TEST(PageErrorLineTest, OnlyConsoleErrorsArePrintedWithTheirArguments) {
  const std::string page = kPage;
  ExpectLines({
      {"one text", PageErrorEvent::ConsoleApiCalled,
       R"j({"type":"error","args":[{"type":"string","value":"Failed to load the settings"}],
           "executionContextId":1,"timestamp":1702540000456.7,
           "stackTrace":{"callFrames":[{"functionName":"","scriptId":"5","url":"http://localhost:8080/index.html","lineNumber":4,"columnNumber":10}]}})j",
       "velumbra: console.error in " + page + ": Failed to load the settings"},
      {"texts, numbers, objects, errors, null, booleans and undefined",
       PageErrorEvent::ConsoleApiCalled,
       R"j({"type":"error","args":[{"type":"string","value":"status"},
           {"type":"number","value":404,"description":"404"},
           {"type":"object","className":"Object","description":"Object","objectId":"1.2"},
           {"type":"object","subtype":"error","className":"Error","description":"Error: gone\n    at f (http://localhost:8080/a.js:2:3)","objectId":"1.3"},
           {"type":"object","subtype":"null","value":null},{"type":"boolean","value":true},
           {"type":"undefined"},{"type":"bigint","unserializableValue":"7n","description":"7n"},
           {"type":"number","unserializableValue":"NaN","description":"NaN"}],"executionContextId":1,"timestamp":1.0})j",
       "velumbra: console.error in " + page +
           ": status 404 Object Error: gone null true undefined 7n NaN"},
      {"a text over lines", PageErrorEvent::ConsoleApiCalled,
       R"j({"type":"error","args":[{"type":"string","value":"one\r\ntwo\nthree\rfour"}],"executionContextId":1,"timestamp":1.0})j",
       "velumbra: console.error in " + page + ": one two three four"},
      {"no arguments", PageErrorEvent::ConsoleApiCalled,
       R"j({"type":"error","args":[],"executionContextId":1,"timestamp":1.0})j",
       "velumbra: console.error in " + page + ": "},
      {"console.log", PageErrorEvent::ConsoleApiCalled,
       R"j({"type":"log","args":[{"type":"string","value":"hello"}],"executionContextId":1,"timestamp":1.0})j",
       std::nullopt},
      {"console.warn", PageErrorEvent::ConsoleApiCalled,
       R"j({"type":"warning","args":[{"type":"string","value":"careful"}],"executionContextId":1,"timestamp":1.0})j",
       std::nullopt},
      {"console.assert", PageErrorEvent::ConsoleApiCalled,
       R"j({"type":"assert","args":[{"type":"string","value":"console.assert"}],"executionContextId":1,"timestamp":1.0})j",
       std::nullopt},
      {"no type", PageErrorEvent::ConsoleApiCalled, R"j({"args":[{"type":"string","value":"x"}]})j",
       std::nullopt},
  });
}

TEST(PageErrorLineTest, WhatIsNotAJsonObjectGivesNoLine) {
  for (const char* parameters : {"", "{", "{\"type\":\"error\",", "[]", "\"error\"", "null",
                                 "{\"type\":\"error\"}}", "\xff\xfe"}) {
    for (const PageErrorEvent event :
         {PageErrorEvent::ExceptionThrown, PageErrorEvent::ConsoleApiCalled}) {
      EXPECT_EQ(PageErrorLine(event, parameters, kPage), std::nullopt) << parameters;
    }
  }
}

TEST(PageErrorLineTest, AReportSpreadOverLinesStaysOneLine) {
  EXPECT_EQ(PageReportLine("script error in http://x/: a\nb\r\nc\rd"),
            "velumbra: script error in http://x/: a b c d");
  EXPECT_EQ(PageReportLine(""), "velumbra: ");
}

}  // namespace
}  // namespace velumbra
