// THotKeyManager: registers system-wide hotkeys by their packaged code and raises
// OnHotKeyPressed when one is pressed. The system is reached through two seams: an atom
// table that names each registration and the registrar that grabs the key combination. The
// window layer feeds each hotkey message it receives into HandleHotKeyMessage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velumbra {

// Reference-counted atoms: adding a name again returns the same atom and takes another
// reference; each delete drops one. Atom 0 means failure.
class HotKeyAtoms {
 public:
  virtual ~HotKeyAtoms() = default;
  virtual std::uint16_t AddAtom(std::string_view name) = 0;
  virtual void DeleteAtom(std::uint16_t atom) = 0;
};

// The system's hotkey registration for the manager's message window.
class HotKeyRegistrar {
 public:
  virtual ~HotKeyRegistrar() = default;
  // False when the system refuses, for instance because another program holds the keys.
  virtual bool RegisterHotKey(std::uint16_t id, std::uint32_t modifiers,
                              std::uint32_t virtual_key) = 0;
  virtual bool UnregisterHotKey(std::uint16_t id) = 0;
};

// An atom table of this process, for systems without global atoms. Atoms start at 0xC000,
// the range of string atoms.
class LocalAtomTable : public HotKeyAtoms {
 public:
  std::uint16_t AddAtom(std::string_view name) override;
  void DeleteAtom(std::uint16_t atom) override;

 private:
  struct Entry {
    std::string name;
    unsigned references = 0;
  };
  std::map<std::uint16_t, Entry> entries_;
};

// HotKey: the pressed code as registered; Index: the registration identifier.
using TOnHotKeyPressed = std::function<void(std::uint32_t hot_key, std::uint16_t index)>;

class THotKeyManager {
 public:
  struct HotKeyRecord {
    std::uint32_t HotKey = 0;
    std::uint16_t Index = 0;

    bool operator==(const HotKeyRecord&) const = default;
  };

  // Both seams must outlive the manager.
  THotKeyManager(HotKeyAtoms& atoms, HotKeyRegistrar& registrar);
  ~THotKeyManager();  // ClearHotKeys
  THotKeyManager(const THotKeyManager&) = delete;
  THotKeyManager& operator=(const THotKeyManager&) = delete;

  // The new registration's identifier, 0 when the atom or the registration is refused.
  std::uint16_t AddHotKey(std::uint32_t hot_key);
  // 0 when no registration has this identifier or the new code is refused.
  std::uint16_t ChangeHotKey(std::uint16_t index, std::uint32_t new_hot_key);
  // False when there is no such registration, or the system did not unregister it; the record
  // and its atom are released either way.
  bool RemoveHotKey(std::uint32_t hot_key);
  bool RemoveHotKeyByIndex(std::uint16_t index);
  void ClearHotKeys();
  // Whether the combination could be registered now (true for one this manager holds).
  bool HotKeyValid(std::uint32_t hot_key);

  void SetOnHotKeyPressed(TOnHotKeyPressed handler) { on_hot_key_pressed_ = std::move(handler); }

  // One system hotkey message: the identifier and the system form it carries. Raises
  // OnHotKeyPressed when a registration matches the combination.
  void HandleHotKeyMessage(std::uint16_t id, std::uint32_t modifiers, std::uint32_t virtual_key);

  const std::vector<HotKeyRecord>& HotKeyList() const { return hot_key_list_; }

 private:
  bool RemoveRecordAt(std::size_t position);

  HotKeyAtoms& atoms_;
  HotKeyRegistrar& registrar_;
  std::vector<HotKeyRecord> hot_key_list_;
  TOnHotKeyPressed on_hot_key_pressed_;
};

}  // namespace velumbra
