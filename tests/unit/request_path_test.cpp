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
    const std::string path = std::string("/Velumbra/123/dir/file") + extension;
    EXPECT_EQ(GetContentType(path), type) << path;
  }
}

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
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(GetContentType(path), type) << path;
}

TEST(EntryNameFromPathTest, RemovesBaseAndRunSegmentThenTheFirstCharacter) {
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
  for (const auto& [path, name] : cases) EXPECT_EQ(EntryNameFromPath(path, run), name) << path;
}

TEST(EntryNameFromPathTest, EachRemovalIsOneLeftToRightPass) {
  // Removing "/Velumbra/" from "/Velumbra/Velumbra/x" leaves "Velumbra/x": the pass
  // continues after each removal and the result isn't searched again.
  EXPECT_EQ(EntryNameFromPath("/Velumbra/Velumbra/x", "9"), "elumbra/x");
  EXPECT_EQ(EntryNameFromPath("/Velumbra/112/a", "1"), "/a");
  EXPECT_EQ(EntryNameFromPath("/Velumbra/77/a", ""), "7/a");  // an empty segment removes nothing
}

}  // namespace
}  // namespace velumbra
