// Throughput of ExtractPayload against cp copying the same bytes, in one run.
//   extract_payload_bench [payload MiB (default 512)] [rounds (default 5)]
// Rounds alternate between the two. Prints the best time of each and the ratio of throughputs
// (goal: at least 0.9 of cp's).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "payload/extract_payload.h"
#include "payload/payload_footer.h"
#include "platform/file_stream.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using velumbra::platform::FileAccess;
using velumbra::platform::FileCreation;
using velumbra::platform::FileStream;

void WritePackage(const std::string& packaged, const std::string& plain, std::int64_t size) {
  FileStream out(packaged, FileAccess::kWrite, FileCreation::kCreateAlways, 0);
  FileStream raw(plain, FileAccess::kWrite, FileCreation::kCreateAlways, 0);
  std::vector<std::uint8_t> chunk(1 << 20);
  std::mt19937 generator(42);
  const std::int64_t image_size = 3 << 20;
  for (auto& byte : chunk) byte = static_cast<std::uint8_t>(generator());
  for (std::int64_t done = 0; done < image_size; done += chunk.size())
    out.Write(chunk.data(), chunk.size());
  for (std::int64_t done = 0; done < size; done += chunk.size()) {
    chunk[0] = static_cast<std::uint8_t>(done >> 20);  // no two chunks alike
    out.Write(chunk.data(), chunk.size());
    raw.Write(chunk.data(), chunk.size());
  }
  const auto footer = velumbra::EncodePayloadFooter(velumbra::MakePayloadFooter(image_size, size));
  out.Write(footer.data(), footer.size());
}

template <typename Action>
double Seconds(Action action) {
  const auto start = Clock::now();
  action();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::int64_t mebibytes = argc > 1 ? std::atoll(argv[1]) : 512;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const fs::path folder = fs::temp_directory_path() / "velumbra-extract-bench";
  fs::create_directories(folder);
  const std::string packaged = (folder / "app").string();
  const std::string plain = (folder / "payload.bin").string();
  const std::string extracted = (folder / "UI.zip").string();
  const std::string copied = (folder / "copy.bin").string();
  WritePackage(packaged, plain, mebibytes << 20);

  const std::string cp = "cp '" + plain + "' '" + copied + "'";
  // Rounds alternate, so both copies meet the same machine. Each writes a new file, as the
  // shell's start does (it extracts to a temporary name), and starts with the page cache
  // written back: truncating or deleting the previous round's file, and its write-back, would
  // otherwise land on whichever copy comes next.
  const auto settle = [&] {
    fs::remove(extracted);
    fs::remove(copied);
    ::sync();
  };
  double ours = 1e300, theirs = 1e300;
  for (int i = 0; i < rounds; ++i) {
    settle();
    ours = std::min(ours, Seconds([&] {
                      std::string message;
                      if (!velumbra::ExtractPayload(packaged, extracted, message)) {
                        std::fprintf(stderr, "ExtractPayload failed: %s\n", message.c_str());
                        std::exit(1);
                      }
                    }));
    settle();
    theirs = std::min(theirs, Seconds([&] {
                        if (std::system(cp.c_str()) != 0) std::exit(1);
                      }));
  }
  const double size = static_cast<double>(mebibytes);
  std::printf("payload            %lld MiB, best of %d\n", static_cast<long long>(mebibytes),
              rounds);
  std::printf("ExtractPayload     %.3f s  %.0f MiB/s\n", ours, size / ours);
  std::printf("cp                 %.3f s  %.0f MiB/s\n", theirs, size / theirs);
  std::printf("throughput ratio   %.2f of cp (goal >= 0.90)\n", theirs / ours);
  fs::remove_all(folder);
  return 0;
}
