#include "tools/packer/json_member_spans.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "tools/packer/pack_errors.h"

namespace velumbra::packer {
namespace {

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  std::vector<JsonMemberSpan> Members() {
    std::vector<JsonMemberSpan> members;
    SkipSpace();
    Expect('{');
    SkipSpace();
    if (Peek() == '}') return members;
    while (true) {
      JsonMemberSpan member;
      member.line = LineAt(pos_);
      member.key = ReadKey();
      SkipSpace();
      Expect(':');
      SkipSpace();
      member.value_begin = pos_;
      SkipValue();
      member.value_end = pos_;
      members.push_back(std::move(member));
      SkipSpace();
      if (Peek() == '}') return members;
      Expect(',');
      SkipSpace();
    }
  }

 private:
  char Peek() const {
    if (pos_ >= text_.size()) throw PackError("options file must hold a JSON object");
    return text_[pos_];
  }

  void Expect(char c) {
    if (Peek() != c) throw PackError("options file must hold a JSON object");
    ++pos_;
  }

  void SkipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\n')) {
      ++pos_;
    }
  }

  std::size_t LineAt(std::size_t pos) const {
    return 1 + static_cast<std::size_t>(std::count(text_.begin(), text_.begin() + pos, '\n'));
  }

  // A string from its opening quote to one past its closing one.
  void SkipString() {
    Expect('"');
    while (Peek() != '"') pos_ += Peek() == '\\' ? std::size_t{2} : std::size_t{1};
    ++pos_;
  }

  std::string ReadKey() {
    const std::size_t begin = pos_;
    SkipString();
    return nlohmann::json::parse(text_.substr(begin, pos_ - begin)).get<std::string>();
  }

  // Objects and arrays to their matching bracket; scalars to the next delimiter.
  void SkipValue() {
    if (Peek() == '"') return SkipString();
    if (Peek() != '{' && Peek() != '[') {
      while (pos_ < text_.size() && text_.find_first_of(",}] \t\r\n", pos_) != pos_) ++pos_;
      return;
    }
    int depth = 0;
    do {
      const char c = Peek();
      if (c == '"') {
        SkipString();
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if (c == '}' || c == ']') --depth;
      ++pos_;
    } while (depth > 0);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<JsonMemberSpan> TopLevelMemberSpans(std::string_view json_object) {
  return Scanner(json_object).Members();
}

}  // namespace velumbra::packer
