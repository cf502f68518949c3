/*
 * Checks InstanceSlot, a 32-bit cell shared by everyone who opens the same name. A new name reads
 * 0, and writes are seen by all current holders and by later openers while any holder remains. The
 * cell is gone once its last holder is destroyed.
 */
#include "platform/instance_slot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/unit/unique_test_name.h"

namespace velumbra::platform {
namespace {

using velumbra::testing::UniqueTestName;

TEST(InstanceSlotTest, NewNameStartsAtZeroAndHoldsWhatIsWritten) {
  InstanceSlot slot(UniqueTestName("velumbra-slot"));
  ASSERT_TRUE(slot.IsUsable());
  EXPECT_EQ(slot.Read(), 0u);
  slot.Write(0xFEDCBA98u);
  EXPECT_EQ(slot.Read(), 0xFEDCBA98u);
}

TEST(InstanceSlotTest, HoldersOfOneNameShareTheCellOtherNamesDoNot) {
  const std::string name = UniqueTestName("velumbra-slot");
  InstanceSlot first(name);
  InstanceSlot second(name);
  InstanceSlot other(name + "-other");
  ASSERT_TRUE(first.IsUsable() && second.IsUsable() && other.IsUsable());

  first.Write(42);
  EXPECT_EQ(second.Read(), 42u);
  second.Write(7);
  EXPECT_EQ(first.Read(), 7u);
  EXPECT_EQ(other.Read(), 0u);
  other.Write(9);
  EXPECT_EQ(first.Read(), 7u);
}

TEST(InstanceSlotTest, LaterHolderFindsTheValueWhileAnEarlierOneStillHoldsIt) {
  const std::string name = UniqueTestName("velumbra-slot");
  // `keeper` holds the cell after `writer` is destroyed, so `reader` still finds the value.
  InstanceSlot keeper(name);
  {
    InstanceSlot writer(name);
    writer.Write(1234);
  }
  InstanceSlot reader(name);
  EXPECT_EQ(reader.Read(), 1234u);
}

TEST(InstanceSlotTest, CellDisappearsWithItsLastHolder) {
  const std::string name = UniqueTestName("velumbra-slot");
  {
    auto first = std::make_unique<InstanceSlot>(name);
    InstanceSlot second(name);
    first->Write(55);
    // Destroying the first holder must leave the cell, and its value, to the second.
    first.reset();
    EXPECT_EQ(second.Read(), 55u);
  }
  // With both holders gone, reopening the name must give a fresh cell reading 0.
  InstanceSlot again(name);
  ASSERT_TRUE(again.IsUsable());
  EXPECT_EQ(again.Read(), 0u);
}

TEST(InstanceSlotTest, NamesWithSeparatorsAndNonAsciiTextStayApart) {
  const std::string base = UniqueTestName("velumbra");
  // The names differ only in spaces, slashes and underscores, and `plain` is what `underscored`
  // would become if each of its three non-ASCII bytes turned into an underscore, so none of these
  // may collide.
  InstanceSlot spaced(base + " slot/\xE5\x90\x8D");
  InstanceSlot spaced_again(base + " slot/\xE5\x90\x8D");
  InstanceSlot underscored(base + "_slot_\xE5\x90\x8D");
  InstanceSlot plain(base + "_slot____");
  ASSERT_TRUE(spaced.IsUsable() && underscored.IsUsable() && plain.IsUsable());
  spaced.Write(3);
  underscored.Write(4);
  // `spaced_again` shares the cell of `spaced`, while `plain` keeps its own untouched cell.
  EXPECT_EQ(spaced_again.Read(), 3u);
  EXPECT_EQ(plain.Read(), 0u);
}

}  // namespace
}  // namespace velumbra::platform
