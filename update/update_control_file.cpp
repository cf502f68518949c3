/*
 * Reads and writes the signed control file's text. ParseUpdateControlFile first checks the bytes
 * as a whole: size, UTF-8 and a final line break. It then splits the last line off as the
 * signature and keeps the bytes before it as the signed part. Each remaining line goes through
 * SplitField and the field parsers, and duplicate or unknown names are refused.
 * FormatUpdateControlBody writes the fields in a fixed order after the parser's own value checks,
 * and AppendUpdateSignature adds the line the parser splits off; nothing here verifies a
 * signature.
 */
#include "update/update_control_file.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

#include "payload/base64.h"
#include "platform/hex_text.h"

namespace velumbra {
namespace {

// The name the parser requires on the last line and AppendUpdateSignature writes there.
constexpr std::string_view kSignatureField = "Signature";

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t minimum = 0;
    char32_t code = 0;
    // The lead byte fixes the sequence length and the smallest code point that length may hold;
    // 0xC0 0x80 decodes to 0, below 0x80, and is refused as overlong at the range check.
    if ((lead & 0xE0) == 0xC0) {
      length = 2, minimum = 0x80, code = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, minimum = 0x800, code = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, minimum = 0x10000, code = lead & 0x07u;
    } else {
      // Continuation bytes (10xxxxxx) and leads from 0xF8 up cannot start a sequence.
      return false;
    }
    // A sequence cut off by the end of the text is refused before any byte past the end is read.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Leads 0xF5 to 0xF7 pass the mask but always decode above 0x10FFFF, so they are refused here.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Control characters have no place in a value; a tab may indent a note.
bool IsCleanValue(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // CR counts as a control character, so a value never carries the CR of a CR LF line end.
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseSha256(std::string_view text, platform::Sha256Digest& digest) {
  // Exactly 64 hex digits in either letter case, two per byte, high nibble first.
  if (text.size() != 2 * digest.size()) return false;
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    digest[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

bool ParseSize(std::string_view text, std::uint64_t& size) {
  // No sign, no leading zero and at most 19 digits, which always fit in 64 bits; "007" fails here,
  // while "0" passes here and fails the size > 0 test.
  if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  return error == std::errc() && end == text.data() + text.size() && size > 0;
}

// Strict Base64 of exactly 64 bytes: 88 characters ending in "==".
bool ParseSignature(std::string_view text, platform::EcdsaP256Signature& signature) {
  // 63 bytes take 21 groups of 4 characters (84), the 64th byte takes 2 more and "==" pads the
  // group: 84 + 2 + 2 = 88.
  if (text.size() != 88 || !text.ends_with("==")) return false;
  for (const char c : text.substr(0, 86)) {
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!alphabet) return false;
  }
  const Bytes decoded = DecodeBase64(text);
  if (decoded.size() != signature.size()) return false;
  std::copy(decoded.begin(), decoded.end(), signature.begin());
  return true;
}

// "Name: value" (a note may be "Note:" with nothing after it).
bool SplitField(std::string_view line, std::string_view& name, std::string_view& value) {
  const auto colon = line.find(':');
  // A line with no colon, or one that starts with a colon, is not a field.
  if (colon == std::string_view::npos || colon == 0) return false;
  name = line.substr(0, colon);
  value = line.substr(colon + 1);
  if (value.empty()) return true;
  // Exactly one space after the colon is dropped; further spaces stay in the value, so "Note:  x"
  // gives " x".
  if (value[0] != ' ') return false;
  value.remove_prefix(1);
  return true;
}

UpdateControlParse Malformed(std::string reason) { return {std::nullopt, std::move(reason)}; }

}  // namespace

std::string Sha256Hex(const platform::Sha256Digest& digest) {
  return platform::HexText(digest, platform::HexCase::kLower);
}

UpdateControlParse ParseUpdateControlFile(ByteView bytes) {
  // The size limit is checked before any pass over the bytes.
  if (bytes.size() > kMaxUpdateControlFileSize) return Malformed("control file too large");
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!IsUtf8(text)) return Malformed("control file is not UTF-8");
  // The final LF makes the signature line a complete line, and the split below relies on it.
  if (text.empty() || text.back() != '\n') return Malformed("control file does not end a line");

  // The last line is the signature; what comes before it is what it signs.
  const std::string_view without_last_break = text.substr(0, text.size() - 1);
  // The last LF before the final one ends the signed part; with none, the file is a single line
  // and has no fields.
  const auto last_break = without_last_break.rfind('\n');
  if (last_break == std::string_view::npos) return Malformed("control file has no fields");
  // The signed part keeps its own final LF, so it matches the text FormatUpdateControlBody returns
  // byte for byte.
  const std::string_view signed_text = text.substr(0, last_break + 1);
  const std::string_view signature_line = without_last_break.substr(last_break + 1);

  ParsedUpdateControlFile parsed;
  std::string_view name;
  std::string_view value;
  if (!SplitField(signature_line, name, value) || name != kSignatureField) {
    return Malformed("control file is not signed");
  }
  if (!ParseSignature(value, parsed.signature)) return Malformed("bad signature field");

  bool seen_version = false, seen_display = false, seen_file = false, seen_size = false,
       seen_sha256 = false;
  std::size_t line_start = 0;
  bool first_line = true;
  // The signed part ends with LF, so each find below succeeds and each line excludes its break.
  while (line_start < signed_text.size()) {
    const std::size_t line_end = signed_text.find('\n', line_start);
    const std::string_view line = signed_text.substr(line_start, line_end - line_start);
    line_start = line_end + 1;
    if (first_line) {
      // The header must match exactly; a trailing CR or space makes the format unknown.
      if (line != kUpdateControlFileHeader) return Malformed("unknown control file format");
      first_line = false;
      continue;
    }
    if (!SplitField(line, name, value)) return Malformed("bad line in control file");
    if (!IsCleanValue(value)) return Malformed("control character in " + std::string(name));
    // once marks a field as seen and fails on a second occurrence, so a repeated field makes the
    // file malformed instead of overwriting the first value.
    auto once = [&](bool& seen) {
      if (seen) return false;
      seen = true;
      return true;
    };
    UpdateControlFields& fields = parsed.fields;
    // Notes may repeat and may be empty; they are kept in file order.
    if (name == "Note") {
      fields.notes.emplace_back(value);
    } else if (name == "Version") {
      if (!once(seen_version) || !ParseUpdateVersion(value)) return Malformed("bad Version");
      fields.version = value;
    } else if (name == "Display") {
      if (!once(seen_display)) return Malformed("bad Display");
      fields.display = value;
    } else if (name == "File") {
      if (!once(seen_file) || value.empty()) return Malformed("bad File");
      fields.file = value;
    } else if (name == "Size") {
      if (!once(seen_size) || !ParseSize(value, fields.size)) return Malformed("bad Size");
    } else if (name == "SHA256") {
      if (!once(seen_sha256) || !ParseSha256(value, fields.sha256)) return Malformed("bad SHA256");
    } else {
      return Malformed("unknown field " + std::string(name));
    }
  }
  if (first_line) return Malformed("unknown control file format");
  // Display and Note may be absent; the other four fields must each appear.
  if (!seen_version || !seen_file || !seen_size || !seen_sha256) {
    return Malformed("control file lacks a field");
  }
  // The signed bytes are copied only after every line has been accepted.
  parsed.signed_part.assign(signed_text.begin(), signed_text.end());
  return {std::move(parsed), {}};
}

std::string FormatUpdateControlBody(const UpdateControlFields& fields) {
  auto require = [](bool ok, const std::string& what) {
    if (!ok) throw std::invalid_argument(what);
  };
  // These checks match the parser's, so the body is refused here rather than after it has been
  // signed.
  require(ParseUpdateVersion(fields.version).has_value(), "not a version: " + fields.version);
  require(fields.size > 0, "the file is empty");
  require(!fields.file.empty() && IsCleanValue(fields.file) && IsUtf8(fields.file),
          "not an address: " + fields.file);
  require(IsCleanValue(fields.display) && IsUtf8(fields.display), "bad display text");
  std::string body(kUpdateControlFileHeader);
  body += "\nVersion: " + fields.version + "\n";
  // An empty display gets no line, and the parser reads a missing Display back as empty.
  if (!fields.display.empty()) body += "Display: " + fields.display + "\n";
  body += "File: " + fields.file + "\n";
  body += "Size: " + std::to_string(fields.size) + "\n";
  body += "SHA256: " + Sha256Hex(fields.sha256) + "\n";
  for (const std::string& note : fields.notes) {
    // Each note is checked as it is appended; the first bad one throws and the body built so far
    // is dropped with it.
    require(IsCleanValue(note) && IsUtf8(note), "a note holds a control character or bad UTF-8");
    body += note.empty() ? "Note:\n" : "Note: " + note + "\n";
  }
  return body;
}

std::string AppendUpdateSignature(const std::string& body,
                                  const platform::EcdsaP256Signature& signature) {
  return body + std::string(kSignatureField) + ": " + EncodeBase64(signature) + "\n";
}

}  // namespace velumbra
