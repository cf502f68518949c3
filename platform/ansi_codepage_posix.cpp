// On Linux the "ANSI code page" is the character set of the user's locale (LC_CTYPE from the
// environment). The C/POSIX locale names plain ASCII; it is read as UTF-8, which is what
// such systems store in practice.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <string>

#include "platform/ansi_codepage.h"

namespace velumbra::platform {
namespace {

const std::string& LocaleCharset() {
  static const std::string charset = [] {
    locale_t locale = ::newlocale(LC_CTYPE_MASK, "", nullptr);
    if (locale == nullptr) return std::string("UTF-8");
    std::string name = ::nl_langinfo_l(CODESET, locale);
    ::freelocale(locale);
    if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII") return std::string("UTF-8");
    return name;
  }();
  return charset;
}

bool IsUtf8(const std::string& charset) { return charset == "UTF-8" || charset == "utf8"; }

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Converts with iconv; an input sequence the target cannot take is replaced by
// `replacement` and conversion goes on behind it.
std::string Convert(const char* to, const char* from, std::string_view input,
                    std::string_view replacement, bool input_is_utf8) {
  iconv_t converter = ::iconv_open(to, from);
  // iconv_open reports failure as (iconv_t)-1.
  const auto failed = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  if (converter == failed) return std::string(input);
  std::string output;
  char buffer[4096];
  char* in = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  while (in_left > 0) {
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t result = ::iconv(converter, &in, &in_left, &out, &out_left);
    output.append(buffer, static_cast<std::size_t>(out - buffer));
    if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: skip one character of the input.
    std::size_t skip = input_is_utf8 ? Utf8SequenceLength(static_cast<unsigned char>(*in)) : 1;
    if (skip > in_left) skip = in_left;
    in += skip;
    in_left -= skip;
    output.append(replacement);
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  ::iconv_close(converter);
  return output;
}

// Replaces invalid UTF-8 with U+FFFD so the rest of the shell only sees valid text.
std::string SanitizeUtf8(std::string_view input) {
  return Convert("UTF-8", "UTF-8", input, "\xEF\xBF\xBD", true);
}

}  // namespace

std::string Utf8ToAnsi(std::string_view utf8) {
  const std::string& charset = LocaleCharset();
  if (IsUtf8(charset)) return std::string(utf8);
  return Convert(charset.c_str(), "UTF-8", utf8, "?", true);
}

std::string AnsiToUtf8(std::string_view ansi) {
  const std::string& charset = LocaleCharset();
  if (IsUtf8(charset)) return SanitizeUtf8(ansi);
  return Convert("UTF-8", charset.c_str(), ansi, "\xEF\xBF\xBD", false);
}

}  // namespace velumbra::platform
