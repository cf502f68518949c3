// What the online update needs of the desktop: a way back to the UI thread, its windows and
// the end of the application. The shell gives it the desktop toolkit's (app/toolkit_update_ui.h);
// a test gives it a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "update/update_texts.h"

namespace velumbra {

// The download's progress window while it is up.
class UpdateProgressWindow {
 public:
  virtual ~UpdateProgressWindow() = default;  // closes it
  virtual void SetProgress(std::uint64_t done, std::uint64_t total) = 0;
};

class UpdateUi {
 public:
  virtual ~UpdateUi() = default;

  // Runs `task` later on the UI thread, from its message loop. Callable from any thread.
  virtual void RunOnUiThread(std::function<void()> task) = 0;
  // A modal warning box over the main window.
  virtual void ShowWarning(const std::string& text, const std::string& caption) = 0;
  // Ends the application once control is back in the message loop.
  virtual void Quit() = 0;
  // The what's-new window, modal over the main window; returns once it is closed, however.
  virtual void ShowWhatsNew(const WhatsNewTexts& texts) = 0;
  // The progress window, not modal; its Cancel button and its close box call `on_cancel` once.
  virtual std::unique_ptr<UpdateProgressWindow> ShowProgress(const UpdateProgressTexts& texts,
                                                             std::function<void()> on_cancel) = 0;
  // Ends the application and starts the new executable, with this process's arguments, once
  // the application has let go of everything it holds.
  virtual void Restart() = 0;
};

}  // namespace velumbra
