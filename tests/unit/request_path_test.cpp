/*
 * Table-driven checks of two functions: GetContentType maps the extension of a path to a
 * Content-Type header value, and EntryNameFromPath turns a request path into the name of a served
 * entry. The content-type rows cover each table entry, the types current front-end builds need,
 * and the rule for finding an extension. The entry-name rows pin down exact-case substring removal
 * in one left-to-right pass, followed by dropping the first character.
 */
#include <gtest/gtest.h>

#include <string>

#include "server/content_type.h"
#include "server/entry_name.h"

namespace velumbra {
namespace {

TEST(GetContentTypeTest, EveryRowOfTheTable) {
  const std::pair<const char*, const char*> cases[] = {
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
  for (const auto& [extension, type] : cases) {
    // The prefix has no dot, so only the appended extension can be looked up; text types come back
    // with their charset parameter.
    const std::string path = std::string("/Velumbra/123/dir/file") + extension;
    EXPECT_EQ(GetContentType(path), type) << path;
  }
}

// Types that module scripts, WebAssembly, manifests, subtitles and current media formats
// need; engines check the first three by type.
TEST(GetContentTypeTest, TypesOfCurrentFrontEndBuilds) {
  const std::pair<const char*, const char*> cases[] = {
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
  for (const auto& [extension, type] : cases) {
    const std::string path = std::string("/Velumbra/123/dir/file") + extension;
    EXPECT_EQ(GetContentType(path), type) << path;
  }
}

// The extension is the text after the last dot, and only when no '/', '\\' or ':' follows that
// dot; only A-Z are lower-cased, and anything unmatched, including an empty extension or none,
// gives application/octet-stream.
TEST(GetContentTypeTest, ExtensionRule) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/index.HTML", "text/html; charset=utf-8"},  // A-Z compared lower-cased
      {"/a/PHOTO.JpEg", "image/jpeg"},
      {"/a/data.v2/file", "application/octet-stream"},  // "/" doesn't end the extension
      {"/a/v1.2/readme", "application/octet-stream"},
      {"/a/v1.2/x.css", "text/css"},
      {"/a/b.css\\x", "application/octet-stream"},  // "\" after the dot: no extension
      {"/a/b.css:x", "application/octet-stream"},   // ":" after the dot: no extension
      {"/a:b/c.css", "text/css"},                   // ":" before the last dot doesn't matter
      {"/a/README", "application/octet-stream"},
      {"/a/file.", "application/octet-stream"},
      {"", "application/octet-stream"},
      {".css", "text/css"},
      {"/a/b.tar.gz", "application/gzip"},
      {"/a/b.css ", "application/octet-stream"},
      {"/a/b.\xC3\x84SS", "application/octet-stream"},  // non-ASCII letters keep their case
      {"/a/font.WOFF2", "font/woff2"},
      // Bundlers put a content hash into the name; only the last dot counts.
      {"/assets/index-B4xQ9.f3a1.mjs", "application/javascript; charset=utf-8"},
      {"/build/pdf.worker.min.mjs", "application/javascript; charset=utf-8"},
      {"/wasm/openjpeg.WASM", "application/wasm"},
      {"/a/app.js.map", "application/json; charset=utf-8"},
      {"/a/b.wasm/x", "application/octet-stream"},  // still no extension across a "/"
      {"/a/b.mjsx", "application/octet-stream"},
      {"/a/b.mdx", "application/octet-stream"},
  };
  // The '/a/b.tar.gz' row shows that only '.gz' is looked up, and the lone '.css' row shows that a
  // path may consist of nothing but an extension.
  for (const auto& [path, type] : cases) EXPECT_EQ(GetContentType(path), type) << path;
}

// The base '/Velumbra/' is removed everywhere it appears, then every occurrence of the run
// segment, then the first character, which is normally the slash left after the run segment.
TEST(EntryNameFromPathTest, RemovesBaseAndRunSegmentThenTheFirstCharacter) {
  // Only the exact text of the run segment matters here, not its length or value.
  const std::string run = "2024050607080912342";
  const std::pair<std::string, std::string> cases[] = {
      {"/Velumbra/" + run + "/css/site.css", "css/site.css"},
      {"/Velumbra/" + run + "/index.html", "index.html"},
      {"/Velumbra/" + run + "/", ""},
      {"/Velumbra/" + run + "/a b/c d.txt", "a b/c d.txt"},  // escapes arrive decoded
      // The run segment goes wherever it occurs, deeper folder names included.
      {"/Velumbra/" + run + "/v/" + run + "x/a.js", "v/x/a.js"},
      {"/Velumbra/" + run + "/v/Velumbra/a.js", "va.js"},
      // Exact case only.
      {"/Velumbra/" + run + "/velumbra/a.js", "velumbra/a.js"},
      {"/Velumbra/" + run + "/back\\slash", "back\\slash"},
      {"", ""},
      {"x", ""},
  };
  // Traced for the nested-base row: removing each '/Velumbra/' leaves run + '/va.js', removing run
  // leaves '/va.js', and dropping the first character gives 'va.js'; for 'x', dropping the first
  // character leaves nothing.
  for (const auto& [path, name] : cases) EXPECT_EQ(EntryNameFromPath(path, run), name) << path;
}

TEST(EntryNameFromPathTest, EachRemovalIsOneLeftToRightPass) {
  // Removing "/Velumbra/" from "/Velumbra/Velumbra/x" leaves "Velumbra/x": the pass
  // continues after each removal and the result isn't searched again.
  EXPECT_EQ(EntryNameFromPath("/Velumbra/Velumbra/x", "9"), "elumbra/x");
  // Base removal leaves '112/a', removing every '1' leaves '2/a', and dropping the first character
  // leaves '/a'.
  EXPECT_EQ(EntryNameFromPath("/Velumbra/112/a", "1"), "/a");
  // Only the first character goes here: '77/a' becomes '7/a'.
  EXPECT_EQ(EntryNameFromPath("/Velumbra/77/a", ""), "7/a");  // an empty segment removes nothing
}

}  // namespace
}  // namespace velumbra
