/*
 * Tests how a development run is recognized. DevelopmentRunFromArguments must round-trip
 * DevelopmentArguments and needs both switches in "--name=value" form with non-empty values.
 * DevelopmentRunFor accepts the switches only for an executable that carries no payload, and
 * CarriesPayload counts a missing file as carrying one.
 */
#include "payload/development_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "payload/payload_footer.h"
#include "platform/utf8_path.h"
#include "tests/unit/test_folder.h"

namespace velumbra {
namespace {

TEST(DevelopmentRunTest, BothSwitchesWithValuesMakeARun) {
  const DevelopmentRun run{"/work/app", "/tmp/options.json"};
  EXPECT_EQ(DevelopmentRunFromArguments(DevelopmentArguments(run)), run);
  // Each case fails for one reason: no switches, a switch missing, an empty content value, or
  // values passed as separate arguments instead of after "=".
  const std::vector<std::vector<std::string>> not_runs = {
      {},
      {"--velumbra-dev-content=/work/app"},
      {"--velumbra-dev-options=/tmp/o.json"},
      {"--velumbra-dev-content=", "--velumbra-dev-options=/tmp/o.json"},
      {"--velumbra-dev-content", "/work/app", "--velumbra-dev-options", "/tmp/o.json"},
  };
  for (const auto& arguments : not_runs)
    EXPECT_FALSE(DevelopmentRunFromArguments(arguments).has_value()) << arguments.size();
}

// A stand-in executable: some image bytes, and for a packaged one a payload behind them
// closed by its footer.
std::string WriteExecutable(const testing::TestFolder& folder, const std::string& name,
                            bool packaged) {
  // The image is 4096 bytes of 'x'. A packaged file adds 100 bytes of 'p' and a footer giving
  // offset 4096 and length 100, so the payload ends where the footer begins.
  const std::string path = folder.File(name);
  std::ofstream file(platform::PathFromUtf8(path), std::ios::binary);
  const std::string image(4096, 'x');
  file << image;
  if (packaged) {
    const std::string payload(100, 'p');
    file << payload;
    const PayloadFooter footer =
        MakePayloadFooter(static_cast<std::int64_t>(image.size()), std::int64_t{100});
    const auto bytes = EncodePayloadFooter(footer);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  return path;
}

TEST(DevelopmentRunTest, APackagedExecutableIgnoresTheSwitches) {
  const testing::TestFolder folder;
  const std::vector<std::string> arguments =
      DevelopmentArguments({folder.File("content"), folder.File("options.json")});
  const std::string unpacked = WriteExecutable(folder, "shell", false);
  const std::string packaged = WriteExecutable(folder, "app", true);
  EXPECT_FALSE(CarriesPayload(unpacked));
  EXPECT_TRUE(CarriesPayload(packaged));
  // A file that cannot be read is treated as packaged. That is why DevelopmentRunFor returns no
  // run for the missing path.
  EXPECT_TRUE(CarriesPayload(folder.File("missing")));
  EXPECT_TRUE(DevelopmentRunFor(unpacked, arguments).has_value());
  EXPECT_FALSE(DevelopmentRunFor(packaged, arguments).has_value());
  EXPECT_FALSE(DevelopmentRunFor(folder.File("missing"), arguments).has_value());
}

}  // namespace
}  // namespace velumbra
