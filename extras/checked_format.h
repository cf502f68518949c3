// printf-style formatting that checks every argument against its conversion, so a format that
// does not fit its arguments raises FormatError instead of reading garbage.
//
// Conversions: %d %i (integers), %u %x %X %o (integers, in the unsigned form of their own width),
// %c (a char, or an integer as one byte), %s (text or a char), %f %F %e %E %g %G (floating point),
// %p (pointers), %%. Flags "-+ 0#", a width and a precision may precede the conversion ('*' takes
// an integer argument); the length modifiers h, l, ll, z, j, t and L are accepted and ignored,
// since each argument carries its own type. Unused arguments are an error as well.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace velumbra {

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One argument of FormatChecked, with the kind it was given as.
class FormatArg {
 public:
  enum class Kind { kSigned, kUnsigned, kChar, kFloat, kText, kPointer };

  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>)
      FormatArg(T value)  // NOLINT(google-explicit-constructor): built from argument lists
      : kind_(std::is_signed_v<T> ? Kind::kSigned : Kind::kUnsigned),
        signed_(static_cast<std::int64_t>(value)),
        // The unsigned form keeps the argument's own width: -1 as int is ffffffff for %x.
        unsigned_(static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(value))) {}
  FormatArg(char value)  // NOLINT(google-explicit-constructor)
      : kind_(Kind::kChar),
        signed_(static_cast<unsigned char>(value)),
        unsigned_(static_cast<unsigned char>(value)) {}
  FormatArg(bool value) = delete;  // neither a number nor a text: say which
  template <std::floating_point T>
  FormatArg(T value)  // NOLINT(google-explicit-constructor)
      : kind_(Kind::kFloat), float_(static_cast<double>(value)) {}
  FormatArg(std::string_view value)  // NOLINT(google-explicit-constructor)
      : kind_(Kind::kText), text_(value) {}
  FormatArg(const std::string& value)  // NOLINT(google-explicit-constructor)
      : kind_(Kind::kText), text_(value) {}
  FormatArg(const char* value)  // NOLINT(google-explicit-constructor)
      : kind_(Kind::kText), text_(value == nullptr ? std::string_view() : value) {}
  FormatArg(const void* value)  // NOLINT(google-explicit-constructor)
      : kind_(Kind::kPointer), pointer_(value) {}

  Kind kind() const { return kind_; }
  std::int64_t signed_value() const { return signed_; }
  std::uint64_t unsigned_value() const { return unsigned_; }
  double float_value() const { return float_; }
  std::string_view text() const { return text_; }
  const void* pointer() const { return pointer_; }

 private:
  Kind kind_;
  std::int64_t signed_ = 0;
  std::uint64_t unsigned_ = 0;
  double float_ = 0;
  std::string_view text_;
  const void* pointer_ = nullptr;
};

// Throws FormatError: "No argument for format '<format>'" when arguments run out,
// "Format '<format>' invalid or incompatible with argument" for a bad or mismatched
// conversion, "Too many arguments for format '<format>'" when some are left over.
std::string FormatChecked(std::string_view format, std::span<const FormatArg> args);

template <typename... Args>
requires(std::constructible_from<FormatArg, const Args&>&&...) std::string
    FormatChecked(std::string_view format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};  // trailing sentinel: never empty
  return FormatChecked(format, std::span<const FormatArg>(list, sizeof...(Args)));
}

}  // namespace velumbra
