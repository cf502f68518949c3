/*
 * Checks how ListContentFolder treats symbolic links and special files on POSIX. Links that lead
 * out of the content folder or form a loop must make it throw a PackError that names the link and
 * the problem. Links that stay inside must be followed and listed under the link's own path.
 * FIFOs, sockets and dangling links must be left out of the listing and reported in the optional
 * skipped list. The fixture builds the content folder and the file beside it once; the refusal
 * test builds a fresh scratch folder for each case.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"
#include "tools/packer/content_folder.h"
#include "tools/packer/pack_errors.h"

namespace velumbra::packer {
namespace {

namespace fs = std::filesystem;

// A content folder "content" with index.html and sub/page.html, and a file "secret.txt"
// beside it (outside the content folder).
class ContentFolderLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteTextFile(content_ / "index.html", "index");
    testing::WriteTextFile(content_ / "sub" / "page.html", "page");
    testing::WriteTextFile(folder_.path() / "secret.txt", "secret");
  }

  // Returns entry names in the order ListContentFolder yields them, with no sorting. The
  // expectations list names in lexical order, so the listing itself must come back in that order.
  std::vector<std::string> Names(std::vector<std::string>* skipped = nullptr) const {
    std::vector<std::string> names;
    for (const auto& file : ListContentFolder(platform::PathToUtf8(content_), skipped)) {
      names.push_back(file.entry_name);
    }
    return names;
  }

  // Members are initialized in declaration order, so folder_ must stay above content_, whose
  // initializer reads folder_.path().
  const testing::TestFolder folder_;
  const fs::path content_ = folder_.path() / "content";
};

TEST_F(ContentFolderLinksTest, LinksOutOfTheFolderOrIntoALoopAreRefusedByName) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& content)> plant;
    const char* link;     // the name the message must carry
    const char* problem;  // and what is wrong with it
  };
  // Lies outside every scratch folder's content folder, so an absolute link to it leads out of
  // whichever content folder a case builds.
  const fs::path secret = folder_.path() / "secret.txt";
  const std::vector<Case> cases = {
      {"absolute file link", [&](const fs::path& c) { fs::create_symlink(secret, c / "x.txt"); },
       "x.txt", "leads out of the content folder"},
      {"relative file link in a subfolder",
       [&](const fs::path& c) { fs::create_symlink("../../secret.txt", c / "sub" / "s.txt"); },
       "sub/s.txt", "leads out of the content folder"},
      {"folder link", [&](const fs::path& c) { fs::create_directory_symlink("/etc", c / "etc"); },
       "etc", "leads out of the content folder"},
      {"link to itself", [&](const fs::path& c) { fs::create_symlink("self", c / "self"); }, "self",
       "loop"},
      {"two links to each other",
       [&](const fs::path& c) {
         // a points through the relative ../b to scratch/b, and b points back to content/a by its
         // absolute path, so following either never ends.
         fs::create_symlink("../b", c / "a");
         fs::create_symlink(c / "a", c.parent_path() / "b");
       },
       "a", "loop"},
      {"folder link to its own folder",
       [&](const fs::path& c) { fs::create_directory_symlink("..", c / "sub" / "up"); }, "sub/up",
       "loop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case plants its links in its own folder, so a link from one case cannot turn up in, or
    // break, the listing of another.
    const testing::TestFolder scratch;
    const fs::path content = scratch.path() / "content";
    testing::WriteTextFile(content / "index.html", "index");
    testing::WriteTextFile(scratch.path() / "secret.txt", "secret");
    // The subfolder links are planted into content/sub, which this case folder does not have yet.
    // There, ../../secret.txt resolves to scratch/secret.txt, outside the content folder, and ..
    // resolves to content itself, so listing sub/up would recurse without end.
    fs::create_directories(content / "sub");
    c.plant(content);
    try {
      ListContentFolder(platform::PathToUtf8(content));
      ADD_FAILURE() << "listed";
    } catch (const PackError& error) {
      const std::string message = error.what();
      // The trailing space makes the link's whole name match, so "a" is not satisfied by a longer
      // name such as "a.txt" that merely starts with it.
      EXPECT_NE(message.find(std::string("content link ") + c.link + " "), std::string::npos)
          << message;
      EXPECT_NE(message.find(c.problem), std::string::npos) << message;
    }
  }
}

TEST_F(ContentFolderLinksTest, LinksThatStayInsideAreFollowedUnderTheirOwnNames) {
  // home.html, up.html and alias point inside the content folder. Every file reached through them
  // is listed under the link's path, so index.html and page.html each appear under several names.
  fs::create_symlink("index.html", content_ / "home.html");
  fs::create_symlink("../index.html", content_ / "sub" / "up.html");
  fs::create_directory_symlink("sub", content_ / "alias");
  EXPECT_EQ(Names(), (std::vector<std::string>{"alias/page.html", "alias/up.html", "home.html",
                                               "index.html", "sub/page.html", "sub/up.html"}));
}

TEST_F(ContentFolderLinksTest, SpecialFilesAreSkippedAndNamed) {
  ASSERT_EQ(::mkfifo((content_ / "pipe").c_str(), 0600), 0);
  fs::create_symlink("missing.html", content_ / "sub" / "gone.html");
  fs::create_symlink("pipe", content_ / "to-pipe");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (content_ / "sock").string();
  // sun_path has a fixed size, and the memcpy below also copies the terminating NUL, so the path
  // plus one byte must fit.
  ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

  std::vector<std::string> skipped;
  EXPECT_EQ(Names(&skipped), (std::vector<std::string>{"index.html", "sub/page.html"}));
  ::close(sock);
  // Only the set of skip messages is checked, not the order in which the listing reports them.
  std::sort(skipped.begin(), skipped.end());
  ASSERT_EQ(skipped.size(), 4u);
  EXPECT_EQ(skipped[0], "skipped pipe: a FIFO");
  EXPECT_EQ(skipped[1], "skipped sock: a socket");
  // rfind with position 0 is a prefix test: the message may go on after this text.
  EXPECT_EQ(skipped[2].rfind("skipped sub/gone.html: a link to nothing", 0), 0u) << skipped[2];
  // A link to a FIFO is reported under the link's own name, with the kind of its target.
  EXPECT_EQ(skipped[3], "skipped to-pipe: a FIFO");
}

}  // namespace
}  // namespace velumbra::packer
