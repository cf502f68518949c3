// The online update's check, download and replacement with the real HTTP client, without a
// window: for tests/e2e/run_e2e.py's cases against a loopback update server.
//   velumbra_update_driver UPDATE_URL KEY_TEXT RUNNING_VERSION EXECUTABLE
// Prints "check <status>", then, for an offered update, "download <status>" (numbers of
// UpdateStatus) and each step's log line; exits 0 when it got that far.
#include <iostream>
#include <string>

#include "platform/http_client.h"
#include "update/update_check.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: velumbra_update_driver UPDATE_URL KEY_TEXT RUNNING_VERSION EXECUTABLE\n";
    return 2;
  }
  using namespace velumbra;
  const auto client = platform::CreateHttpClient("s");
  const UpdateCheckResult check =
      CheckForUpdate(*client, argv[1], UpdateKeyFromText(argv[2]), argv[3]);
  std::cout << "check " << static_cast<int>(check.status) << "\n" << check.log_line << "\n";
  if (!check.offer) return 0;
  const UpdateDownloadResult download =
      DownloadAndInstallUpdate(*client, *check.offer, argv[4], {});
  std::cout << "download " << static_cast<int>(download.status) << "\n"
            << download.log_line << "\n";
  return 0;
}
