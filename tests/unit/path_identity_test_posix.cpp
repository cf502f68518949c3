#include <gtest/gtest.h>

#include <string>

#include "app/instance_activation.h"
#include "payload/path_hash.h"
#include "platform/path_identity.h"

namespace velumbra {
namespace {

// Linux file systems tell letter cases apart: so does the instance slot.
TEST(PathIdentityPosixTest, LetterCaseNamesAnotherApplication) {
  for (const std::string path : {"/opt/Demo/app", "/opt/démo/App", ""}) {
    EXPECT_EQ(platform::PathIdentityText(path), path);
  }
  EXPECT_EQ(InstanceSlotName("/opt/Demo/app"), "Base_APP" + PathHash("/opt/Demo/app"));
  EXPECT_NE(InstanceSlotName("/opt/Demo/app"), InstanceSlotName("/opt/demo/app"));
}

}  // namespace
}  // namespace velumbra
