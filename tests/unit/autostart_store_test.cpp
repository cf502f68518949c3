/*
 * Tests the autostart store through its shared interface, using a scratch location. Writing an
 * entry makes Exists true, writing it again keeps it, and Remove takes it away and can be called
 * twice. Exists matches whole names only. Write creates a location that is missing, and a remove
 * there is no error. At an unwritable location CanOpen and Exists are false, and Write and Remove
 * throw runtime_error with the system's text. Each test builds its own ScratchAutostartLocation,
 * so the tests share no state.
 */
#include "platform/autostart_store.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/unit/scratch_autostart_location.h"

namespace velumbra::platform {
namespace {

using velumbra::testing::ScratchAutostartLocation;

TEST(AutostartStoreTest, WriteExistsRemoveRoundTrip) {
  ScratchAutostartLocation scratch;
  const auto store = AutostartStoreAt(scratch.location());
  ASSERT_TRUE(store->CanOpen());
  // Names as the shell makes them: the file name without ".exe", any text.
  for (const std::string name : {"Demo", "My App \xE5\xBA\x94\xE7\x94\xA8", "a.b"}) {
    EXPECT_FALSE(store->Exists(name)) << name;
    store->Write(name, "\"/opt/demo/" + name + "\"");
    EXPECT_TRUE(store->Exists(name)) << name;
    // Writing a second command under the same name replaces the entry; it is not an error.
    store->Write(name, "\"/opt/other/" + name + "\"");
    EXPECT_TRUE(store->Exists(name)) << name;
  }
  // A prefix or a longer name never matches an existing entry.
  EXPECT_FALSE(store->Exists("Dem"));
  EXPECT_FALSE(store->Exists("Demo2"));

  store->Remove("Demo");
  EXPECT_FALSE(store->Exists("Demo"));
  EXPECT_TRUE(store->Exists("a.b"));
  // Removing an entry that is already gone must not throw.
  EXPECT_NO_THROW(store->Remove("Demo"));
}

TEST(AutostartStoreTest, WriteCreatesTheMissingLocation) {
  ScratchAutostartLocation scratch;
  const auto store = AutostartStoreAt(scratch.location());
  EXPECT_FALSE(store->Exists("Demo"));
  store->Write("Demo", "\"/opt/demo/Demo\"");
  // A freshly made store at the same location sees the entry, so Write reached the location
  // itself.
  EXPECT_TRUE(AutostartStoreAt(scratch.location())->Exists("Demo"));
}

TEST(AutostartStoreTest, RemoveOfAnAbsentEntryInAMissingLocationIsNoError) {
  ScratchAutostartLocation scratch;
  const auto store = AutostartStoreAt(scratch.location());
  EXPECT_NO_THROW(store->Remove("Demo"));
  EXPECT_FALSE(store->Exists("Demo"));
}

TEST(AutostartStoreTest, UnwritableLocationCannotOpenAndWriteThrowsTheSystemText) {
  ScratchAutostartLocation scratch;
  const auto store = AutostartStoreAt(scratch.unwritable_location());
  EXPECT_FALSE(store->CanOpen());
  EXPECT_FALSE(store->Exists("Demo"));
  // Caught by hand rather than with EXPECT_THROW so that the message can be checked for non-empty
  // text.
  try {
    store->Write("Demo", "\"/opt/demo/Demo\"");
    ADD_FAILURE() << "Write did not throw";
  } catch (const std::runtime_error& error) {
    EXPECT_STRNE(error.what(), "");
  }
  EXPECT_THROW(store->Remove("Demo"), std::runtime_error);
}

}  // namespace
}  // namespace velumbra::platform
