/*
 * Derives the autostart entry's name and quoted command from the executable, and keeps the store's
 * entry in step with a wanted on/off state. AlignAutostart asks IsAutostartRegistered first and
 * calls SetAutostart only when the two differ.
 */
#include "app/autostart.h"

#include <exception>

#include "payload/ascii_text.h"

namespace velumbra {

std::string AutostartName(std::string_view executable_file_name) {
  return RemoveAll(executable_file_name, ".exe");
}

std::string AutostartCommand(const std::string& executable_path) {
  return "\"" + executable_path + "\"";
}

bool IsAutostartRegistered(platform::AutostartStore& store, const std::string& name) {
  // A store that cannot be opened counts as not registered, so AlignAutostart with wanted false
  // then makes no call.
  return store.CanOpen() && store.Exists(name);
}

bool SetAutostart(platform::AutostartStore& store, bool enable, const std::string& name,
                  const std::string& command,
                  const std::function<void(const std::string&)>& show_message) {
  if (!store.CanOpen()) return false;
  try {
    if (enable) {
      store.Write(name, command);
    } else {
      store.Remove(name);
    }
    return true;
  } catch (const std::exception& error) {
    if (show_message) {
      show_message(std::string("操作失败：") + error.what() +
                   "\r提示：所有用户自启动需要管理员权限");
    }
    return false;
  }
}

void AlignAutostart(platform::AutostartStore& store, bool wanted, const std::string& name,
                    const std::string& command,
                    const std::function<void(const std::string&)>& show_message) {
  if (wanted != IsAutostartRegistered(store, name)) {
    SetAutostart(store, wanted, name, command, show_message);
  }
}

}  // namespace velumbra
