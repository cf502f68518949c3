#include "app/hotkey_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "app/hotkey_code.h"

namespace velumbra {
namespace {

// Counts the references the manager holds, over the real local table.
class CountingAtoms : public HotKeyAtoms {
 public:
  std::uint16_t AddAtom(std::string_view name) override {
    if (refuse) return 0;
    const std::uint16_t atom = table_.AddAtom(name);
    if (atom != 0) ++live_references;
    return atom;
  }
  void DeleteAtom(std::uint16_t atom) override {
    --live_references;
    table_.DeleteAtom(atom);
  }

  bool refuse = false;
  int live_references = 0;

 private:
  LocalAtomTable table_;
};

// A system with combinations held by other programs; each identifier registers once.
class FakeSystem : public HotKeyRegistrar {
 public:
  using Combination = std::pair<std::uint32_t, std::uint32_t>;  // modifiers, virtual key

  bool RegisterHotKey(std::uint16_t id, std::uint32_t modifiers,
                      std::uint32_t virtual_key) override {
    const Combination combination{modifiers, virtual_key};
    if (held_elsewhere.contains(combination) || registered.contains(id)) return false;
    for (const auto& [other_id, other] : registered) {
      if (other == combination) return false;
    }
    registered.emplace(id, combination);
    return true;
  }
  bool UnregisterHotKey(std::uint16_t id) override {
    if (refuse_unregister) return false;
    return registered.erase(id) == 1;
  }

  std::set<Combination> held_elsewhere;
  std::map<std::uint16_t, Combination> registered;
  bool refuse_unregister = false;
};

constexpr std::uint32_t kCtrlAltH = 0xC048;
constexpr std::uint32_t kShiftF1 = 0x2070;

class HotKeyManagerTest : public ::testing::Test {
 protected:
  CountingAtoms atoms_;
  FakeSystem system_;
};

TEST_F(HotKeyManagerTest, AddRegistersTheSplitCodeUnderItsAtom) {
  THotKeyManager manager(atoms_, system_);
  const std::uint16_t id = manager.AddHotKey(kCtrlAltH);
  ASSERT_NE(id, 0);
  EXPECT_GE(id, 0xC000);
  EXPECT_EQ(system_.registered.at(id),
            (FakeSystem::Combination{kHotKeyModCtrl | kHotKeyModAlt, 0x48}));
  EXPECT_EQ(manager.HotKeyList(), (std::vector<THotKeyManager::HotKeyRecord>{{kCtrlAltH, id}}));
  EXPECT_EQ(atoms_.live_references, 1);
}

TEST_F(HotKeyManagerTest, RefusedRegistrationReleasesTheAtom) {
  system_.held_elsewhere.insert({kHotKeyModCtrl | kHotKeyModAlt, 0x48});  // another instance
  THotKeyManager manager(atoms_, system_);
  EXPECT_EQ(manager.AddHotKey(kCtrlAltH), 0);
  EXPECT_TRUE(manager.HotKeyList().empty());
  EXPECT_EQ(atoms_.live_references, 0);

  atoms_.refuse = true;
  EXPECT_EQ(manager.AddHotKey(kShiftF1), 0);
  EXPECT_TRUE(system_.registered.empty());
}

TEST_F(HotKeyManagerTest, RemoveByCodeOrIdentifier) {
  THotKeyManager manager(atoms_, system_);
  const std::uint16_t first = manager.AddHotKey(kCtrlAltH);
  const std::uint16_t second = manager.AddHotKey(kShiftF1);
  ASSERT_NE(first, second);

  EXPECT_FALSE(manager.RemoveHotKey(0x4041));
  EXPECT_FALSE(manager.RemoveHotKeyByIndex(0x1234));
  EXPECT_TRUE(manager.RemoveHotKey(kCtrlAltH));
  EXPECT_FALSE(system_.registered.contains(first));
  EXPECT_TRUE(manager.RemoveHotKeyByIndex(second));
  EXPECT_TRUE(manager.HotKeyList().empty());
  EXPECT_TRUE(system_.registered.empty());
  EXPECT_EQ(atoms_.live_references, 0);
}

TEST_F(HotKeyManagerTest, FailedUnregistrationStillReleasesTheRecord) {
  THotKeyManager manager(atoms_, system_);
  manager.AddHotKey(kCtrlAltH);
  system_.refuse_unregister = true;
  EXPECT_FALSE(manager.RemoveHotKey(kCtrlAltH));
  EXPECT_TRUE(manager.HotKeyList().empty());
  EXPECT_EQ(atoms_.live_references, 0);
}

TEST_F(HotKeyManagerTest, ChangeReplacesAKnownRegistrationOnly) {
  THotKeyManager manager(atoms_, system_);
  const std::uint16_t id = manager.AddHotKey(kCtrlAltH);
  EXPECT_EQ(manager.ChangeHotKey(0x1234, kShiftF1), 0);
  EXPECT_EQ(manager.HotKeyList().size(), 1u);

  const std::uint16_t changed = manager.ChangeHotKey(id, kShiftF1);
  ASSERT_NE(changed, 0);
  ASSERT_EQ(manager.HotKeyList().size(), 1u);
  EXPECT_EQ(manager.HotKeyList()[0].HotKey, kShiftF1);
  EXPECT_EQ(system_.registered.size(), 1u);
}

TEST_F(HotKeyManagerTest, DestructionClearsEverything) {
  {
    THotKeyManager manager(atoms_, system_);
    manager.AddHotKey(kCtrlAltH);
    manager.AddHotKey(kShiftF1);
  }
  EXPECT_TRUE(system_.registered.empty());
  EXPECT_EQ(atoms_.live_references, 0);
}

TEST_F(HotKeyManagerTest, ValidityLeavesTheRegistrationsAsTheyWere) {
  THotKeyManager manager(atoms_, system_);
  const std::uint16_t id = manager.AddHotKey(kCtrlAltH);
  EXPECT_TRUE(manager.HotKeyValid(kCtrlAltH));  // held by this manager
  EXPECT_TRUE(system_.registered.contains(id));

  EXPECT_TRUE(manager.HotKeyValid(kShiftF1));  // free: trial registration undone
  EXPECT_EQ(system_.registered.size(), 1u);

  system_.held_elsewhere.insert({kHotKeyModAlt, 0x41});
  EXPECT_FALSE(manager.HotKeyValid(0x8041));
  EXPECT_EQ(atoms_.live_references, 1);
}

TEST_F(HotKeyManagerTest, PressedMessageRaisesTheEventForRegisteredCodes) {
  THotKeyManager manager(atoms_, system_);
  std::vector<std::pair<std::uint32_t, std::uint16_t>> raised;
  const std::uint16_t id = manager.AddHotKey(kCtrlAltH);
  manager.HandleHotKeyMessage(id, kHotKeyModCtrl | kHotKeyModAlt, 0x48);  // no handler yet
  manager.SetOnHotKeyPressed(
      [&](std::uint32_t code, std::uint16_t index) { raised.emplace_back(code, index); });

  manager.HandleHotKeyMessage(id, kHotKeyModCtrl | kHotKeyModAlt, 0x48);
  manager.HandleHotKeyMessage(id, kHotKeyModCtrl, 0x48);  // not registered: passed on
  EXPECT_EQ(raised, (std::vector<std::pair<std::uint32_t, std::uint16_t>>{{kCtrlAltH, id}}));
}

TEST_F(HotKeyManagerTest, CodeWithUnusedBitsStillAnswersWithItsOwnCode) {
  THotKeyManager manager(atoms_, system_);
  constexpr std::uint32_t kWithUnusedBits = kCtrlAltH | 0x1F00;
  std::vector<std::uint32_t> raised;
  manager.SetOnHotKeyPressed([&](std::uint32_t code, std::uint16_t) { raised.push_back(code); });
  const std::uint16_t id = manager.AddHotKey(kWithUnusedBits);
  ASSERT_NE(id, 0);
  EXPECT_EQ(system_.registered.at(id).second, 0x48u);
  manager.HandleHotKeyMessage(id, kHotKeyModCtrl | kHotKeyModAlt, 0x48);
  EXPECT_EQ(raised, std::vector<std::uint32_t>{kWithUnusedBits});
}

TEST(LocalAtomTableTest, CountsReferencesPerName) {
  LocalAtomTable table;
  const std::uint16_t a = table.AddAtom("HotKeyManagerHotKey49224");
  const std::uint16_t b = table.AddAtom("HotKeyManagerHotKey8304");
  EXPECT_NE(a, b);
  EXPECT_GE(a, 0xC000);
  EXPECT_EQ(table.AddAtom("HotKeyManagerHotKey49224"), a);
  EXPECT_EQ(table.AddAtom(""), 0);

  table.DeleteAtom(a);  // one reference left: the name keeps its atom
  EXPECT_EQ(table.AddAtom("HotKeyManagerHotKey49224"), a);
  table.DeleteAtom(a);
  table.DeleteAtom(a);
  table.DeleteAtom(b);
  // A freed atom is handed out again, to whichever name comes next.
  const std::uint16_t c = table.AddAtom("other");
  EXPECT_TRUE(c == a || c == b);
}

}  // namespace
}  // namespace velumbra
