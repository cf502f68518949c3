#include "server/folder_request_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/utf8_path.h"
#include "tests/unit/test_folder.h"

namespace velumbra {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

const std::string kRun = "2024050607080912342";
const std::string kBase = "/Velumbra/" + kRun + "/";

struct Served {
  int status = 0;
  std::string type;
  std::map<std::string, std::string> headers;
  std::string body;
};

Served Collect(HttpReply reply) {
  Served served{reply.status, reply.content_type, {}, {}};
  for (const auto& [name, value] : reply.headers) served.headers[name] = value;
  if (reply.body) {
    char buffer[7000];
    while (const std::size_t got = reply.body->Read(buffer, sizeof buffer))
      served.body.append(buffer, got);
  }
  EXPECT_EQ(served.body.size(), reply.content_length);
  return served;
}

HttpRequest Request(std::string path, std::string range = "", std::string host = "localhost:80",
                    std::string peer = "127.0.0.1") {
  return {"GET", std::move(path), std::move(range), std::move(host), std::move(peer)};
}

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A content folder beside a secret file, with links in and out where the system makes them.
class FolderRequestHandlerTest : public ::testing::Test {
 protected:
  FolderRequestHandlerTest() {
    Write(content() / "index.html", "<p>hello</p>");
    Write(content() / "css" / "site.css", "body{}");
    Write(content() / "my page.HTML", "spaced");
    Write(content() / "app.mjs", "export {}");
    Write(content() / "data.v2" / "file", "raw");
    Write(content() / "video.webm", std::string(200 * 1024, 'v') + "END");
    Write(outside_.path() / "secret.txt", "secret");
    fs::create_directories(content() / "empty-folder");
    std::error_code error;
    fs::create_symlink(outside_.path() / "secret.txt", content() / "link-out.txt", error);
    fs::create_directory_symlink(outside_.path(), content() / "dir-out", error);
    fs::create_symlink(content() / "css" / "site.css", content() / "link-in.css", error);
    links_ = !error;
  }

  fs::path content() const { return folder_.path() / "content"; }
  Served Get(const std::string& path, const std::string& range = "") {
    return Collect(handler_.Handle(Request(kBase + path, range)));
  }

  TestFolder folder_;
  TestFolder outside_;
  bool links_ = false;
  std::vector<std::string> not_found_;
  FolderRequestHandler handler_{platform::PathToUtf8(folder_.path() / "content"),
                                [] { return kRun; },
                                [this](const std::string& path) { not_found_.push_back(path); }};
};

TEST_F(FolderRequestHandlerTest, ServesFilesInsideTheFolderWithTheirMediaTypes) {
  struct Case {
    std::string path;
    std::string type;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"index.html", "text/html; charset=utf-8", "<p>hello</p>"},
      {"css/site.css", "text/css", "body{}"},
      {"my page.HTML", "text/html; charset=utf-8", "spaced"},
      {"app.mjs", "application/javascript; charset=utf-8", "export {}"},
      {"data.v2/file", "application/octet-stream", "raw"},
      {"css/./site.css", "text/css", "body{}"},
  };
  for (const Case& c : cases) {
    Served served = Get(c.path);
    EXPECT_EQ(served.status, 200) << c.path;
    EXPECT_EQ(served.type, c.type) << c.path;
    EXPECT_EQ(served.body, c.body) << c.path;
    EXPECT_EQ(served.headers["Accept-Ranges"], "bytes") << c.path;
  }
  EXPECT_TRUE(not_found_.empty());
}

TEST_F(FolderRequestHandlerTest, NamesThatLeaveTheFolderOrNameNoFileAre404AndReported) {
  const std::vector<std::string> refused = {
      "",  // the folder itself
      "missing.html",
      "empty-folder",
      "../secret.txt",
      "css/../../secret.txt",
      "css/..",
      "..",
      "/etc/passwd",
      "css\\..\\..\\secret.txt",
      "C:/Windows/win.ini",
  };
  for (const std::string& name : refused) {
    const Served served = Get(name);
    EXPECT_EQ(served.status, 404) << name;
    EXPECT_EQ(served.body, "Not found") << name;
  }
  ASSERT_EQ(not_found_.size(), refused.size());
  EXPECT_EQ(not_found_[1], kBase + "missing.html");
}

TEST_F(FolderRequestHandlerTest, LinksAreFollowedOnlyWhileTheyStayInside) {
  if (!links_) GTEST_SKIP() << "this system makes no symbolic links here";
  EXPECT_EQ(Get("link-out.txt").status, 404);
  EXPECT_EQ(Get("dir-out/secret.txt").status, 404);
  const Served inside = Get("link-in.css");
  EXPECT_EQ(inside.status, 200);
  EXPECT_EQ(inside.body, "body{}");
}

TEST_F(FolderRequestHandlerTest, RangesOfSmallAndStreamedFiles) {
  struct Case {
    std::string path;
    std::string range;
    int status;
    std::string content_range;
    std::string body;
  };
  const std::size_t video = 200 * 1024 + 3;
  const std::string last = std::to_string(video - 1);
  const std::vector<Case> cases = {
      {"index.html", "bytes=3-4", 206, "bytes 3-4/12", "he"},
      {"index.html", "bytes=-4", 206, "bytes 8-11/12", "</p>"},
      {"index.html", "bytes=12-", 416, "bytes */12", ""},
      {"index.html", "Bytes=0-1", 200, "", "<p>hello</p>"},
      {"video.webm", "bytes=" + std::to_string(video - 3) + "-", 206,
       "bytes " + std::to_string(video - 3) + "-" + last + "/" + std::to_string(video), "END"},
      {"video.webm", "bytes=0-2", 206, "bytes 0-2/" + std::to_string(video), "vvv"},
  };
  for (const Case& c : cases) {
    Served served = Get(c.path, c.range);
    EXPECT_EQ(served.status, c.status) << c.path << " " << c.range;
    EXPECT_EQ(served.headers["Content-Range"], c.content_range) << c.path << " " << c.range;
    EXPECT_EQ(served.body, c.body) << c.path << " " << c.range;
  }
  const Served whole = Get("video.webm");
  EXPECT_EQ(whole.body.size(), video);
  EXPECT_TRUE(whole.body.ends_with("vEND"));
}

TEST_F(FolderRequestHandlerTest, OtherMachinesAndForeignHostNamesAreRefusedBeforeAnyFile) {
  for (const auto& [host, peer] : std::vector<std::pair<std::string, std::string>>{
           {"evil.example:80", "127.0.0.1"}, {"localhost", "192.168.1.5"}, {"", "127.0.0.1"}}) {
    EXPECT_EQ(Collect(handler_.Handle(Request(kBase + "index.html", "", host, peer))).status, 403)
        << host << " " << peer;
  }
  EXPECT_TRUE(not_found_.empty());
}

TEST_F(FolderRequestHandlerTest, ServesAFileAsItIsNowAfterAnEdit) {
  EXPECT_EQ(Get("index.html").body, "<p>hello</p>");
  Write(content() / "index.html", "<p>edited</p>");
  EXPECT_EQ(Get("index.html").body, "<p>edited</p>");
}

}  // namespace
}  // namespace velumbra
