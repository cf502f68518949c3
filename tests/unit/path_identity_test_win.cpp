#include <gtest/gtest.h>

#include <string>

#include "app/instance_activation.h"
#include "payload/path_hash.h"
#include "platform/path_identity.h"

namespace velumbra {
namespace {

TEST(PathIdentityWinTest, LetterCaseIsIgnoredForEveryLetter) {
  struct Case {
    std::string path;
    std::string identity;
  };
  const Case cases[] = {
      {"C:\\Apps\\Demo.exe", "C:\\APPS\\DEMO.EXE"},
      {"c:\\données\\éclair.exe", "C:\\DONNÉES\\ÉCLAIR.EXE"},
      {"D:\\Программы\\демо.exe", "D:\\ПРОГРАММЫ\\ДЕМО.EXE"},
      {"E:\\应用\\Demo.exe", "E:\\应用\\DEMO.EXE"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::PathIdentityText(c.path), c.identity) << c.path;
}

TEST(PathIdentityWinTest, SpellingsThatDifferOnlyInCaseShareOneInstanceSlot) {
  const std::string slot = InstanceSlotName("C:\\Apps\\Demo.exe");
  EXPECT_EQ(slot, "Base_APP" + PathHash("C:\\APPS\\DEMO.EXE"));
  EXPECT_EQ(InstanceSlotName("c:\\apps\\DEMO.exe"), slot);
  EXPECT_EQ(InstanceSlotName("C:\\APPS\\demo.EXE"), slot);
  EXPECT_NE(InstanceSlotName("C:\\Apps2\\Demo.exe"), slot);
}

}  // namespace
}  // namespace velumbra
