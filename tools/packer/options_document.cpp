#include "tools/packer/options_document.h"

#include <nlohmann/json.hpp>

#include "payload/sealed_text.h"
#include "tools/packer/pack_errors.h"
#include "velumbra/build_settings.h"

namespace velumbra::packer {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// nlohmann's messages start with "[json.exception.parse_error.101] "; the user needs
// only what follows.
std::string ReasonOf(const nlohmann::json::exception& error) {
  const std::string_view message = error.what();
  const auto end_of_tag = message.find("] ");
  return std::string(end_of_tag == std::string_view::npos ? message
                                                          : message.substr(end_of_tag + 2));
}

void RequireJsonObject(std::string_view json_text) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(json_text);
  } catch (const nlohmann::json::exception& error) {
    throw PackError("options file is not valid JSON: " + ReasonOf(error));
  }
  if (!document.is_object()) throw PackError("options file must hold a JSON object");
}

// Decodes one UTF-8 sequence starting at `pos` (the text is known to be valid UTF-8)
// and advances `pos` past it.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos++]);
  const int continuation_count = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t code_point = continuation_count == 3   ? lead & 0x07u
                        : continuation_count == 2 ? lead & 0x0Fu
                        : continuation_count == 1 ? lead & 0x1Fu
                                                  : lead;
  for (int i = 0; i < continuation_count && pos < text.size(); ++i) {
    code_point = (code_point << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3Fu);
  }
  return code_point;
}

void AppendEscape(std::string& out, char32_t code_unit) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(code_unit >> shift) & 0xF];
}

void AppendEscapedCodePoint(std::string& out, char32_t code_point) {
  if (code_point <= 0xFFFF) {
    AppendEscape(out, code_point);
    return;
  }
  const char32_t offset = code_point - 0x10000;
  AppendEscape(out, 0xD800 + (offset >> 10));
  AppendEscape(out, 0xDC00 + (offset & 0x3FF));
}

// Valid JSON holds non-ASCII characters only inside strings, where \u escapes mean the
// same character.
std::string EscapeNonAscii(std::string_view json_text) {
  std::string out;
  out.reserve(json_text.size());
  std::size_t pos = 0;
  while (pos < json_text.size()) {
    if (static_cast<unsigned char>(json_text[pos]) < 0x80) {
      out += json_text[pos++];
    } else {
      AppendEscapedCodePoint(out, NextCodePoint(json_text, pos));
    }
  }
  return out;
}

}  // namespace

std::string PrepareOptionsForSealing(std::string_view json_text) {
  if (json_text.starts_with(kUtf8ByteOrderMark)) json_text.remove_prefix(kUtf8ByteOrderMark.size());
  RequireJsonObject(json_text);
  return EscapeNonAscii(json_text);
}

std::string WithUpdateKeyMember(std::string_view prepared_json, const std::string& key_text) {
  const auto open = prepared_json.find('{');
  if (open == std::string_view::npos) throw PackError("options file must hold a JSON object");
  const auto next = prepared_json.find_first_not_of(" \t\r\n", open + 1);
  const bool empty_object = next != std::string_view::npos && prepared_json[next] == '}';
  std::string out(prepared_json.substr(0, open + 1));
  out += "\"EX_Update_PublicKey\":\"" + key_text + "\"";
  if (!empty_object) out += ",";
  out += prepared_json.substr(open + 1);
  return out;
}

std::string SealOptionsDocument(std::string_view json_text) {
  std::string sealed = SealText(PrepareOptionsForSealing(json_text), settings::kConfigIvText,
                                settings::kConfigKeyText);
  if (sealed.size() > settings::kUserDataCapacity) {
    throw PackError("options file too large: sealed size " + std::to_string(sealed.size()) +
                    " bytes exceeds the shell's room of " +
                    std::to_string(settings::kUserDataCapacity) + " bytes");
  }
  return sealed;
}

}  // namespace velumbra::packer
