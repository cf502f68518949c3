#include "extras/checked_format.h"

#include <cstdio>
#include <string_view>

namespace velumbra {
namespace {

// Beyond this a width or precision is a mistake, not a layout.
constexpr int kLargestWidth = 4096;

struct Conversion {
  std::string flags;
  int width = -1;
  int precision = -1;
  char type = '\0';
};

class Formatter {
 public:
  Formatter(std::string_view format, std::span<const FormatArg> args)
      : format_(format), args_(args) {}

  std::string Run() {
    while (pos_ < format_.size()) {
      const char c = format_[pos_++];
      if (c != '%') {
        out_ += c;
      } else if (pos_ < format_.size() && format_[pos_] == '%') {
        out_ += '%';
        ++pos_;
      } else {
        Render(ParseConversion());
      }
    }
    if (next_arg_ != args_.size()) Fail("Too many arguments for format '");
    return std::move(out_);
  }

 private:
  [[noreturn]] void Fail(const char* lead) const {
    throw FormatError(lead + std::string(format_) + "'");
  }
  [[noreturn]] void Invalid() const {
    throw FormatError("Format '" + std::string(format_) +
                      "' invalid or incompatible with argument");
  }

  const FormatArg& TakeArg() {
    if (next_arg_ >= args_.size()) Fail("No argument for format '");
    return args_[next_arg_++];
  }

  bool AtOneOf(std::string_view set) const {
    return pos_ < format_.size() && set.find(format_[pos_]) != std::string_view::npos;
  }

  int ParseNumber() {
    int value = 0;
    while (AtOneOf("0123456789")) {
      value = value * 10 + (format_[pos_++] - '0');
      if (value > kLargestWidth) Invalid();
    }
    return value;
  }

  int TakeIntegerArg() {
    const FormatArg& arg = TakeArg();
    if (arg.kind() != FormatArg::Kind::kSigned && arg.kind() != FormatArg::Kind::kUnsigned) {
      Invalid();
    }
    const std::int64_t value = arg.kind() == FormatArg::Kind::kSigned
                                   ? arg.signed_value()
                                   : static_cast<std::int64_t>(arg.unsigned_value());
    if (value > kLargestWidth || value < -kLargestWidth) Invalid();
    return static_cast<int>(value);
  }

  Conversion ParseConversion() {
    Conversion conversion;
    while (AtOneOf("-+ 0#")) conversion.flags += format_[pos_++];
    if (AtOneOf("*")) {
      ++pos_;
      conversion.width = TakeIntegerArg();
      if (conversion.width < 0) {  // as printf: a negative width means left-justified
        conversion.flags += '-';
        conversion.width = -conversion.width;
      }
    } else if (AtOneOf("0123456789")) {
      conversion.width = ParseNumber();
    }
    if (AtOneOf(".")) {
      ++pos_;
      if (AtOneOf("*")) {
        ++pos_;
        conversion.precision = TakeIntegerArg();  // negative: as if none was given
      } else {
        conversion.precision = ParseNumber();
      }
    }
    while (AtOneOf("hlLzjt")) ++pos_;  // each argument knows its own size
    if (pos_ >= format_.size()) Invalid();
    conversion.type = format_[pos_++];
    return conversion;
  }

  // Flags and precision that printf defines for the conversion; anything else is rejected
  // rather than passed on to undefined behaviour.
  void CheckShape(const Conversion& conversion, std::string_view allowed_flags,
                  bool precision_allowed) const {
    for (const char flag : conversion.flags) {
      if (allowed_flags.find(flag) == std::string_view::npos) Invalid();
    }
    if (!precision_allowed && conversion.precision >= 0) Invalid();
  }

  static std::string Directive(const Conversion& conversion, std::string_view length, char type) {
    std::string directive = "%" + conversion.flags;
    if (conversion.width >= 0) directive += std::to_string(conversion.width);
    if (conversion.precision >= 0) {
      directive += '.';
      directive += std::to_string(conversion.precision);
    }
    directive += length;
    directive += type;
    return directive;
  }

  template <typename T>
  void Print(const std::string& directive, T value) {
    const int length = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (length < 0) Invalid();
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), directive.c_str(), value);
    text.resize(static_cast<std::size_t>(length));
    out_ += text;
  }

  void Pad(std::string_view text, const Conversion& conversion) {
    const std::size_t width = conversion.width > 0 ? static_cast<std::size_t>(conversion.width) : 0;
    const std::string fill(width > text.size() ? width - text.size() : 0, ' ');
    const bool left = conversion.flags.find('-') != std::string::npos;
    out_ += left ? std::string(text) + fill : fill + std::string(text);
  }

  void Render(const Conversion& conversion) {
    switch (conversion.type) {
      case 'd':
      case 'i':
        return RenderInteger(conversion, "-+ 0", true);
      case 'u':
        return RenderInteger(conversion, "-+ 0", false);
      case 'x':
      case 'X':
      case 'o':
        return RenderInteger(conversion, "-+ 0#", false);
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
        return RenderFloat(conversion);
      case 'c':
        return RenderChar(conversion);
      case 's':
        return RenderText(conversion);
      case 'p':
        return RenderPointer(conversion);
      default:
        Invalid();
    }
  }

  void RenderInteger(const Conversion& conversion, std::string_view flags, bool signed_type) {
    CheckShape(conversion, flags, true);
    const FormatArg& arg = TakeArg();
    if (arg.kind() == FormatArg::Kind::kSigned && signed_type) {
      Print(Directive(conversion, "ll", conversion.type),
            static_cast<long long>(arg.signed_value()));
    } else if (arg.kind() == FormatArg::Kind::kSigned || arg.kind() == FormatArg::Kind::kUnsigned) {
      const char type = signed_type ? 'u' : conversion.type;
      Print(Directive(conversion, "ll", type),
            static_cast<unsigned long long>(arg.unsigned_value()));
    } else {
      Invalid();
    }
  }

  void RenderFloat(const Conversion& conversion) {
    CheckShape(conversion, "-+ 0#", true);
    const FormatArg& arg = TakeArg();
    if (arg.kind() != FormatArg::Kind::kFloat) Invalid();
    Print(Directive(conversion, "", conversion.type), arg.float_value());
  }

  void RenderChar(const Conversion& conversion) {
    CheckShape(conversion, "-", false);
    const FormatArg& arg = TakeArg();
    if (arg.kind() != FormatArg::Kind::kChar && arg.kind() != FormatArg::Kind::kSigned &&
        arg.kind() != FormatArg::Kind::kUnsigned) {
      Invalid();
    }
    const char c = static_cast<char>(arg.unsigned_value() & 0xFF);
    Pad(std::string_view(&c, 1), conversion);
  }

  void RenderText(const Conversion& conversion) {
    CheckShape(conversion, "-", true);
    const FormatArg& arg = TakeArg();
    std::string_view text;
    char c = '\0';
    if (arg.kind() == FormatArg::Kind::kText) {
      text = arg.text();
    } else if (arg.kind() == FormatArg::Kind::kChar) {
      c = static_cast<char>(arg.unsigned_value() & 0xFF);
      text = std::string_view(&c, 1);
    } else {
      Invalid();
    }
    if (conversion.precision >= 0)
      text = text.substr(0, static_cast<std::size_t>(conversion.precision));
    Pad(text, conversion);
  }

  void RenderPointer(const Conversion& conversion) {
    CheckShape(conversion, "-", false);
    const FormatArg& arg = TakeArg();
    if (arg.kind() != FormatArg::Kind::kPointer) Invalid();
    Print(Directive(conversion, "", 'p'), arg.pointer());
  }

  std::string_view format_;
  std::span<const FormatArg> args_;
  std::size_t pos_ = 0;
  std::size_t next_arg_ = 0;
  std::string out_;
};

}  // namespace

std::string FormatChecked(std::string_view format, std::span<const FormatArg> args) {
  return Formatter(format, args).Run();
}

}  // namespace velumbra
