// Reading one entry by name from a 1,000-entry encrypted archive on disk, the way each
// request of the local server does, and with the directory kept between reads.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "payload/zip_directory.h"
#include "payload/zip_read.h"
#include "platform/file_stream.h"
#include "platform/utf8_path.h"
#include "tools/packer/zip_writer.h"
#include "velumbra/build_settings.h"

namespace {

namespace fs = std::filesystem;
using velumbra::platform::FileAccess;
using velumbra::platform::FileCreation;
using velumbra::platform::FileStream;

constexpr int kEntryCount = 1000;
const std::string kPassword(velumbra::settings::kContentPassword);

std::string EntryName(int i) { return "assets/module" + std::to_string(i) + "/page.html"; }

// Entries of 2-6 KiB of markup, like a small web application.
const std::string& ArchivePath() {
  static const std::string path = [] {
    const fs::path file = fs::temp_directory_path() / "velumbra_zip_lookup_bench.zip";
    const std::string utf8 = velumbra::platform::PathToUtf8(file);
    FileStream out(utf8, FileAccess::kWrite, FileCreation::kCreateAlways, 0);
    velumbra::packer::ZipWriter writer(out, kPassword);
    for (int i = 0; i < kEntryCount; ++i) {
      std::string page;
      while (page.size() < 2048u + static_cast<unsigned>(i % 5) * 1024u)
        page += "<div class=\"row\">entry " + std::to_string(i) + " line " +
                std::to_string(page.size()) + "</div>\n";
      writer.AddEntry(
          EntryName(i),
          velumbra::ByteView(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()), {});
    }
    writer.Finish();
    return utf8;
  }();
  return path;
}

FileStream OpenArchive() {
  return FileStream(ArchivePath(), FileAccess::kRead, FileCreation::kOpenExisting,
                    velumbra::platform::kShareRead | velumbra::platform::kShareWrite);
}

// What a request costs today: open, read the directory, find, decrypt and inflate.
void BM_ReadZipEntryByName(benchmark::State& state) {
  const std::string name = EntryName(static_cast<int>(state.range(0)));
  ArchivePath();  // built before timing starts
  for (auto _ : state) {
    FileStream archive = OpenArchive();
    benchmark::DoNotOptimize(velumbra::ReadZipEntry(archive, name, kPassword));
  }
}
BENCHMARK(BM_ReadZipEntryByName)->Arg(0)->Arg(kEntryCount / 2)->Arg(kEntryCount - 1);

// With the directory read once and kept, as a cache per archive file would do.
void BM_ReadZipEntryWithKeptDirectory(benchmark::State& state) {
  const std::string name = EntryName(static_cast<int>(state.range(0)));
  FileStream first = OpenArchive();
  const velumbra::ZipDirectory directory = velumbra::ZipDirectory::Read(first);
  for (auto _ : state) {
    FileStream archive = OpenArchive();
    benchmark::DoNotOptimize(velumbra::ReadWholeZipEntry(archive, directory.Get(name), kPassword));
  }
}
BENCHMARK(BM_ReadZipEntryWithKeptDirectory)->Arg(kEntryCount - 1);

}  // namespace

BENCHMARK_MAIN();
