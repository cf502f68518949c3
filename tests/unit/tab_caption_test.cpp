#include "browser/tab_caption.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace velumbra {
namespace {

struct CaptionCase {
  std::string title;
  std::string expected;
};

void PrintTo(const CaptionCase& c, std::ostream* os) { *os << '"' << c.title << '"'; }

class TabCaptionTest : public testing::TestWithParam<CaptionCase> {};

TEST_P(TabCaptionTest, FramesTheUpperCaseTitle) {
  EXPECT_EQ(TabCaptionFromTitle(GetParam().title), GetParam().expected);
}

const std::string kStartPageCaption = "        Velumbra   ";

INSTANTIATE_TEST_SUITE_P(
    Cases, TabCaptionTest,
    testing::Values(CaptionCase{"Report", "   REPORT "}, CaptionCase{"", "    "},
                    CaptionCase{"a-z 0-9 [x]", "   A-Z 0-9 [X] "},
                    CaptionCase{"index.html", kStartPageCaption},
                    CaptionCase{"InDeX.HtMl", kStartPageCaption},
                    CaptionCase{"localhost/Velumbra/123/index.html?x=1", kStartPageCaption},
                    CaptionCase{"index.htm", "   INDEX.HTM "},
                    CaptionCase{"index_html", "   INDEX_HTML "},
                    // Non-ASCII letters keep their case; the UTF-8 bytes stay intact.
                    CaptionCase{"\xC3\xA9t\xC3\xA9 \xE6\x8A\xA5\xE5\x91\x8A",
                                "   \xC3\xA9T\xC3\xA9 \xE6\x8A\xA5\xE5\x91\x8A "}));

}  // namespace
}  // namespace velumbra
