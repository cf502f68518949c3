#include "payload/own_resources.h"

#include <gtest/gtest.h>

#include "payload/resource_block.h"

namespace velumbra {
namespace {

// The build gives the test program a resource TEST_RES (see tests/CMakeLists.txt).
TEST(OwnResourcesTest, FindsTheProgramsOwnResourceByNameInAnyCase) {
  const std::string expected = "resource bytes for the tests\n";
  for (const char* name : {"TEST_RES", "test_res", "Test_Res"}) {
    SCOPED_TRACE(name);
    const auto bytes = LoadOwnRcData(name);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), expected);
  }
  EXPECT_FALSE(LoadOwnRcData("NO_SUCH_RES").has_value());
}

TEST(ResourceBlockTest, RoundTripsInFrontOfAPayloadAndRejectsDamage) {
  ResourceBlock block;
  block.Put({kResourceTypeRcData, "USER_DATA", {1, 2, 3}});
  block.Put({kResourceTypeVersion, "VS_VERSION_INFO", {9}});
  block.Put({kResourceTypeRcData, "user_data", {4}});  // replaces, names ignore ASCII case
  ASSERT_EQ(block.entries.size(), 2u);

  const Bytes image(50, 0x7F);
  const Bytes serialized = SerializeResourceBlock(block);
  Bytes file = image;
  file.insert(file.end(), serialized.begin(), serialized.end());
  platform::MemoryStream stream(file);
  const auto location = LocateResourceBlock(stream, static_cast<std::int64_t>(file.size()));
  ASSERT_TRUE(location.has_value());
  EXPECT_EQ(location->offset, 50);
  const ResourceBlock read = ReadResourceBlock(stream, *location);
  ASSERT_NE(read.Find(kResourceTypeRcData, "User_Data"), nullptr);
  EXPECT_EQ(read.Find(kResourceTypeRcData, "User_Data")->data, (Bytes{4}));
  EXPECT_EQ(read.Find(kResourceTypeRcData, "VS_VERSION_INFO"), nullptr);  // other type

  Bytes damaged = file;
  damaged[50 + 4] = 0xFF;  // the first name's length now runs past the block
  platform::MemoryStream damaged_stream(damaged);
  EXPECT_THROW(ReadResourceBlock(damaged_stream, *location), std::runtime_error);

  platform::MemoryStream plain(image);
  EXPECT_FALSE(LocateResourceBlock(plain, 50).has_value());
}

}  // namespace
}  // namespace velumbra
