/*
 * Chooses a Content-Type for a request path by scanning a fixed table of lower-case extensions.
 * ExtensionOf takes everything from the path's last dot to its end. GetContentType lower-cases the
 * letters A to Z and compares the whole string against each row. No extension or no match gives
 * application/octet-stream. Because the comparison uses the whole tail, anything after the
 * extension defeats it: "/app.js?v=2" yields ".js?v=2", which matches no row.
 */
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
    // What current front-end builds ship beyond the rows above. Module scripts and streaming
    // WebAssembly compiles are refused by every engine unless the type is right; the rest
    // follow the defaults of common static servers so pages see what they see when deployed.
    {".mjs", "application/javascript; charset=utf-8"},
    {".cjs", "application/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".map", "application/json; charset=utf-8"},
    {".webmanifest", "application/manifest+json; charset=utf-8"},
    {".xhtml", "application/xhtml+xml"},
    {".vtt", "text/vtt; charset=utf-8"},
    {".avif", "image/avif"},
    {".apng", "image/apng"},
    {".jxl", "image/jxl"},
    {".tif", "image/tiff"},
    {".tiff", "image/tiff"},
    {".eot", "application/vnd.ms-fontobject"},
    {".ttc", "font/collection"},
    {".opus", "audio/ogg"},
    {".weba", "audio/webm"},
    {".mid", "audio/midi"},
    {".midi", "audio/midi"},
    {".ogv", "video/ogg"},
    {".mpeg", "video/mpeg"},
    {".mpg", "video/mpeg"},
    {".ts", "video/mp2t"},
    {".m3u8", "application/vnd.apple.mpegurl"},
    {".mpd", "application/dash+xml"},
    {".gltf", "model/gltf+json"},
    {".glb", "model/gltf-binary"},
    {".ics", "text/calendar; charset=utf-8"},
    {".md", "text/markdown; charset=utf-8"},
    {".yaml", "application/yaml"},
    {".yml", "application/yaml"},
};

// A dot inside a folder name counts too: for "/v1.2/readme" the extension is ".2/readme", which
// gives the default type.
std::string_view ExtensionOf(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view extension = path.substr(dot);
  // A backslash or colon after the dot means no extension. For example, "a.b\c" gives an empty
  // result, and so does "x.y:z".
  if (extension.find_first_of("\\:") != std::string_view::npos) return {};
  return extension;
}

}  // namespace

std::string GetContentType(std::string_view path) {
  // Upper-case extensions match their lower-case rows: ".PNG" becomes ".png" and gives
  // "image/png".
  const std::string extension = ToLowerAscii(ExtensionOf(path));
  if (extension.empty()) return std::string(kDefaultType);
  // The scan is linear and stops at the first row with an equal extension, so ".ogg" gives
  // "video/ogg" while ".oga" gives "audio/ogg".
  for (const auto& [known, type] : kTypes)
    if (known == extension) return std::string(type);
  return std::string(kDefaultType);
}

}  // namespace velumbra
