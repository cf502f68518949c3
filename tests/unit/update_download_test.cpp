// Downloading and installing an offered update, over a client that serves prepared answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/unit/test_bytes.h"
#include "tests/unit/test_folder.h"
#include "update/update_check.h"

namespace velumbra {
namespace {

using platform::HttpGetLimits;
using platform::HttpGetResult;
using platform::HttpOutcome;
using testing::TextBytes;

// Serves a body per address in pieces of 3 bytes and keeps the size limit as a real client.
class ScriptedHttpClient final : public platform::HttpClient {
 public:
  std::map<std::string, std::string> bodies;
  HttpOutcome failure_after_body = HttpOutcome::kOk;

  HttpGetResult Get(const std::string& address, const HttpGetLimits& limits,
                    const platform::HttpBodySink& sink) override {
    const auto found = bodies.find(address);
    if (found == bodies.end()) return {HttpOutcome::kHttpError, 404, "not found"};
    const std::string& body = found->second;
    for (std::size_t at = 0; at < body.size(); at += 3) {
      const std::string piece = body.substr(at, 3);
      if (at + piece.size() > limits.max_body_bytes) return {HttpOutcome::kTooLarge, 200, ""};
      if (!sink(TextBytes(piece))) return {HttpOutcome::kCancelled, 200, ""};
    }
    if (failure_after_body != HttpOutcome::kOk) return {failure_after_body, 200, "broken"};
    return {HttpOutcome::kOk, 200, ""};
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

constexpr const char* kNewExecutable = "the new executable, version 1.1";
constexpr const char* kOldExecutable = "the running executable";
constexpr const char* kAddress = "http://updates.test/app/Demo-1.1.exe";

UpdateOffer OfferFor(const std::string& body) {
  UpdateOffer offer;
  offer.version = "1.1.0.0";
  offer.address = kAddress;
  offer.size = body.size();
  offer.sha256 = platform::Sha256(TextBytes(body));
  return offer;
}

TEST(UpdateDownloadTest, OnlyAVerifiedDownloadReplacesTheExecutable) {
  struct Case {
    std::string name;
    std::string served;  // what the server sends for the signed kNewExecutable
    HttpOutcome failure_after_body;
    bool cancel;
    UpdateStatus status;
  };
  const std::string good = kNewExecutable;
  std::string tampered = good;
  tampered[4] = 'N';
  const Case cases[] = {
      {"good", good, HttpOutcome::kOk, false, UpdateStatus::kInstalled},
      {"tampered", tampered, HttpOutcome::kOk, false, UpdateStatus::kVerifyFailed},
      {"truncated", good.substr(0, 10), HttpOutcome::kOk, false, UpdateStatus::kVerifyFailed},
      {"longer than signed", good + "!", HttpOutcome::kOk, false, UpdateStatus::kDownloadFailed},
      {"connection lost", good.substr(0, 10), HttpOutcome::kNetworkError, false,
       UpdateStatus::kDownloadFailed},
      {"cancelled", good, HttpOutcome::kOk, true, UpdateStatus::kCancelled},
  };
  for (const Case& c : cases) {
    testing::TestFolder folder;
    const std::string executable = folder.File("Demo");
    WriteFile(executable, kOldExecutable);
    ScriptedHttpClient client;
    client.bodies[kAddress] = c.served;
    client.failure_after_body = c.failure_after_body;
    std::uint64_t last_done = 0;
    const UpdateDownloadResult result = DownloadAndInstallUpdate(
        client, OfferFor(good), executable, [&](std::uint64_t done, std::uint64_t total) {
          EXPECT_EQ(total, good.size());
          EXPECT_GT(done, last_done);
          last_done = done;
          return !(c.cancel && done > 6);
        });
    EXPECT_EQ(result.status, c.status) << c.name << ": " << result.log_line;
    const bool installed = c.status == UpdateStatus::kInstalled;
    EXPECT_EQ(ReadFile(executable), installed ? good : kOldExecutable) << c.name;
    EXPECT_FALSE(std::filesystem::exists(UpdateDownloadPath(executable))) << c.name;
    EXPECT_FALSE(result.log_line.empty());
  }
}

TEST(UpdateDownloadTest, ReplacementKeepsTheExecutablesPermissions) {
  testing::TestFolder folder;
  const std::string executable = folder.File("Demo");
  WriteFile(executable, kOldExecutable);
  namespace fs = std::filesystem;
  fs::permissions(executable, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  const auto before = fs::status(executable).permissions();
  ScriptedHttpClient client;
  client.bodies[kAddress] = kNewExecutable;
  const auto result = DownloadAndInstallUpdate(client, OfferFor(kNewExecutable), executable, {});
  ASSERT_EQ(result.status, UpdateStatus::kInstalled) << result.log_line;
  EXPECT_EQ(fs::status(executable).permissions(), before);
}

TEST(UpdateCheckTest, ControlFileFetchFailuresEndWithoutOffer) {
  ScriptedHttpClient client;
  const auto missing = CheckForUpdate(client, "http://updates.test/app", std::nullopt, "1.0");
  EXPECT_EQ(missing.status, UpdateStatus::kUnreachable);
  EXPECT_NE(missing.log_line.find("http://updates.test/app/NewVersion.txt"), std::string::npos);
  EXPECT_NE(missing.log_line.find("   404"), std::string::npos) << missing.log_line;

  client.bodies["http://updates.test/app/NewVersion.txt"] =
      std::string(kMaxUpdateControlFileSize + 1, 'x');
  const auto huge = CheckForUpdate(client, "http://updates.test/app/", std::nullopt, "1.0");
  EXPECT_EQ(huge.status, UpdateStatus::kUnreachable);
}

}  // namespace
}  // namespace velumbra
