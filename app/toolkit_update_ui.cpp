#include "app/toolkit_update_ui.h"

#include "app/update_progress_description.h"
#include "app/whats_new_description.h"

namespace velumbra {
namespace {

class ToolkitUpdateUi final : public UpdateUi {
 public:
  ToolkitUpdateUi(DesktopToolkit& toolkit, const OptionSet& options, std::function<void()> restart)
      : toolkit_(toolkit), options_(options), restart_(std::move(restart)) {}

  void RunOnUiThread(std::function<void()> task) override {
    toolkit_.RunOnUiThread(std::move(task));
  }
  void ShowWarning(const std::string& text, const std::string& caption) override {
    toolkit_.ShowMessage(MessageKind::Warning, text, caption);
  }
  void Quit() override { toolkit_.QuitSoon(); }
  void ShowWhatsNew(const WhatsNewTexts& texts) override {
    toolkit_.ShowWhatsNew(DescribeWhatsNew(options_, texts));
  }
  std::unique_ptr<UpdateProgressWindow> ShowProgress(const UpdateProgressTexts& texts,
                                                     std::function<void()> on_cancel) override {
    return toolkit_.ShowUpdateProgress(DescribeUpdateProgress(options_, texts),
                                       std::move(on_cancel));
  }
  void Restart() override { restart_(); }

 private:
  DesktopToolkit& toolkit_;
  const OptionSet& options_;
  const std::function<void()> restart_;
};

}  // namespace

std::unique_ptr<UpdateUi> MakeToolkitUpdateUi(DesktopToolkit& toolkit, const OptionSet& options,
                                              std::function<void()> restart) {
  return std::make_unique<ToolkitUpdateUi>(toolkit, options, std::move(restart));
}

}  // namespace velumbra
