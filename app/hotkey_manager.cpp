/*
 * Keeps system hotkey registrations in step with a list of records, each record named by an atom
 * made from its code. Adding takes an atom, then registers under it. A removal unregisters,
 * releases the atom and drops the record, and the destructor clears what is left. LocalAtomTable
 * is a reference-counted name table that gives out numbers from 0xC000 up.
 */
#include "app/hotkey_manager.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "app/hotkey_code.h"

namespace velumbra {
namespace {

constexpr std::uint32_t kFirstStringAtom = 0xC000;
constexpr std::uint32_t kLastStringAtom = 0xFFFF;

}  // namespace

// A repeated name returns its existing atom with one more reference. A new name takes the lowest
// free number in 0xC000..0xFFFF. An empty name gives 0.
std::uint16_t LocalAtomTable::AddAtom(std::string_view name) {
  if (name.empty()) return 0;
  for (auto& [atom, entry] : entries_) {
    if (entry.name == name) {
      ++entry.references;
      return atom;
    }
  }
  for (std::uint32_t atom = kFirstStringAtom; atom <= kLastStringAtom; ++atom) {
    const auto id = static_cast<std::uint16_t>(atom);
    if (!entries_.contains(id)) {
      entries_.emplace(id, Entry{std::string(name), 1});
      return id;
    }
  }
  return 0;  // table full
}

void LocalAtomTable::DeleteAtom(std::uint16_t atom) {
  const auto it = entries_.find(atom);
  if (it == entries_.end()) return;
  // Each AddAtom needs one DeleteAtom. The entry goes only when its count reaches zero, and
  // unknown atoms are ignored.
  if (--it->second.references == 0) entries_.erase(it);
}

THotKeyManager::THotKeyManager(HotKeyAtoms& atoms, HotKeyRegistrar& registrar)
    : atoms_(atoms), registrar_(registrar) {}

THotKeyManager::~THotKeyManager() { ClearHotKeys(); }

std::uint16_t THotKeyManager::AddHotKey(std::uint32_t hot_key) {
  const SystemHotKey split = SplitHotKey(hot_key);
  const std::uint16_t id = atoms_.AddAtom(HotKeyAtomName(hot_key));
  if (id == 0) return 0;
  // On a failed registration, the atom reference taken above is released so the table does not
  // keep the name.
  if (!registrar_.RegisterHotKey(id, split.modifiers, split.virtual_key)) {
    atoms_.DeleteAtom(id);
    return 0;
  }
  hot_key_list_.push_back({hot_key, id});
  return id;
}

std::uint16_t THotKeyManager::ChangeHotKey(std::uint16_t index, std::uint32_t new_hot_key) {
  const bool known = std::any_of(hot_key_list_.begin(), hot_key_list_.end(),
                                 [&](const HotKeyRecord& r) { return r.Index == index; });
  if (!known) return 0;
  // The old registration goes before the new one is tried, so if AddHotKey fails, 0 is returned
  // and neither registration remains.
  RemoveHotKeyByIndex(index);
  return AddHotKey(new_hot_key);
}

bool THotKeyManager::RemoveHotKey(std::uint32_t hot_key) {
  const auto it = std::find_if(hot_key_list_.begin(), hot_key_list_.end(),
                               [&](const HotKeyRecord& r) { return r.HotKey == hot_key; });
  if (it == hot_key_list_.end()) return false;
  return RemoveRecordAt(static_cast<std::size_t>(it - hot_key_list_.begin()));
}

bool THotKeyManager::RemoveHotKeyByIndex(std::uint16_t index) {
  const auto it = std::find_if(hot_key_list_.begin(), hot_key_list_.end(),
                               [&](const HotKeyRecord& r) { return r.Index == index; });
  if (it == hot_key_list_.end()) return false;
  return RemoveRecordAt(static_cast<std::size_t>(it - hot_key_list_.begin()));
}

void THotKeyManager::ClearHotKeys() {
  while (!hot_key_list_.empty()) RemoveRecordAt(hot_key_list_.size() - 1);
}

bool THotKeyManager::HotKeyValid(std::uint32_t hot_key) {
  const SystemHotKey split = SplitHotKey(hot_key);
  // This atom is released at the end whatever the result, leaving the table's counts as they were.
  const std::uint16_t id = atoms_.AddAtom(HotKeyAtomName(hot_key));
  if (id == 0) return false;
  bool valid = false;
  // Otherwise the code is valid only if a trial registration succeeds, and that trial is undone at
  // once.
  if (registrar_.UnregisterHotKey(id)) {
    // This manager held it: put the registration straight back.
    registrar_.RegisterHotKey(id, split.modifiers, split.virtual_key);
    valid = true;
  } else if (registrar_.RegisterHotKey(id, split.modifiers, split.virtual_key)) {
    registrar_.UnregisterHotKey(id);
    valid = true;
  }
  atoms_.DeleteAtom(id);
  return valid;
}

void THotKeyManager::HandleHotKeyMessage(std::uint16_t id, std::uint32_t modifiers,
                                         std::uint32_t virtual_key) {
  // Without a callback the message is dropped. The id is passed on as received and plays no part
  // in finding the record.
  if (!on_hot_key_pressed_) return;
  const std::uint32_t pressed = RebuildHotKey(modifiers, virtual_key);
  // Compare what the system was given, so a code with unused bits set still answers, and
  // report the code as it was registered.
  const auto it = std::find_if(
      hot_key_list_.begin(), hot_key_list_.end(),
      [&](const HotKeyRecord& r) { return SignificantHotKeyBits(r.HotKey) == pressed; });
  if (it != hot_key_list_.end()) on_hot_key_pressed_(it->HotKey, id);
}

bool THotKeyManager::RemoveRecordAt(std::size_t position) {
  // The record is copied before the erase. It is removed even when unregistering fails, which only
  // the return value reports.
  const HotKeyRecord record = hot_key_list_[position];
  const bool unregistered = registrar_.UnregisterHotKey(record.Index);
  atoms_.DeleteAtom(record.Index);
  hot_key_list_.erase(hot_key_list_.begin() + static_cast<std::ptrdiff_t>(position));
  return unregistered;
}

}  // namespace velumbra
