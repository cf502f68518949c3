#include "server/content_type.h"

#include "payload/ascii_text.h"

#include <utility>

namespace velumbra {
namespace {

constexpr std::string_view kDefaultType = "application/octet-stream";

// Looked up in this order; the first match wins.
constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".css", "text/css"},
    {".js", "application/javascript; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".mp4", "video/mp4"},
    {".webm", "video/webm"},
    {".ogg", "video/ogg"},
    {".mov", "video/quicktime"},
    {".m4v", "video/x-m4v"},
    {".flv", "video/x-flv"},
    {".avi", "video/x-msvideo"},
    {".wmv", "video/x-ms-wmv"},
    {".mkv", "video/x-matroska"},
    {".3gp", "video/3gpp"},
    {".mp3", "audio/mpeg"},
    {".wav", "audio/wav"},
    {".m4a", "audio/mp4"},
    {".aac", "audio/aac"},
    {".oga", "audio/ogg"},
    {".flac", "audio/flac"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".png", "image/png"},
    {".gif", "image/gif"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".bmp", "image/bmp"},
    {".webp", "image/webp"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".txt", "text/plain; charset=utf-8"},
    {".xml", "application/xml"},
    {".csv", "text/csv"},
    {".pdf", "application/pdf"},
    {".zip", "application/zip"},
    {".gz", "application/gzip"},
    {".tar", "application/x-tar"},
};

std::string_view ExtensionOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view extension = path.substr(dot);
  if (extension.find_first_of("\\:") != std::string_view::npos) return {};
  return extension;
}

}  // namespace

std::string GetContentType(std::string_view path) {
  const std::string extension = ToLowerAscii(ExtensionOf(path));
  if (extension.empty()) return std::string(kDefaultType);
  for (const auto& [known, type] : kTypes)
    if (known == extension) return std::string(type);
  return std::string(kDefaultType);
}

}  // namespace velumbra
