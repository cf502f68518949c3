// The main window's tab pages on Linux: a notebook of browser pages, made inside the window's
// client box when the tabs are first shown, with a close button on the active tab. The
// captions, joined by "|", are the window's X property _VELUMBRA_TAB_CAPTIONS, so tools that
// see only X windows can read what the tabs show.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_window_view.h"
#include "app/tab_strip_view.h"
#include "toolkit/gtk/web_view_gtk.h"

namespace velumbra {

class GtkTabStrip final : public TabStripView {
 public:
  // `events` are the window's own, read at each double click and close click.
  GtkTabStrip(GtkWidget* window, GtkWidget* client, const MainWindowEvents& events);
  // Stops the handling and lets every page's browser go.
  ~GtkTabStrip() override;
  GtkTabStrip(const GtkTabStrip&) = delete;
  GtkTabStrip& operator=(const GtkTabStrip&) = delete;

  void ShowTabs() override;
  BrowserControl& AddTabPage() override;
  int TabCount() const override { return static_cast<int>(pages_.size()); }
  BrowserControl& TabBrowser(int index) override;
  int TabIndexOf(const BrowserControl& browser) const override;
  int ActiveTabIndex() const override;
  void SelectTab(int index) override;
  void RemoveTab(int index) override;
  void SetTabCaption(int index, const std::string& caption) override;
  void SetCloseButton(bool visible, int size_pixels, int image_pixels,
                      const std::string& hint) override;

  // The window is being destroyed: pages leave the notebook as their browsers or the window
  // go, and the tab handling must not run meanwhile on widgets that are half gone.
  void StopHandling();

 private:
  struct Page {
    std::unique_ptr<GtkBrowserControl> browser;
    GtkWidget* label = nullptr;
    GtkWidget* close_button = nullptr;
  };

  void PublishTabCaptions();
  void UpdateCloseButtons();
  void UpdateCaptionColours();
  int TabIndexOfWidget(GtkWidget* tab_widget) const;

  static void OnSwitchPage(GtkNotebook*, GtkWidget*, guint, gpointer self);
  static void OnCloseClicked(GtkButton*, gpointer self);
  static gboolean OnTabPress(GtkWidget* tab_widget, GdkEventButton* event, gpointer self);

  GtkWidget* window_;  // null once the window is being destroyed
  GtkWidget* client_;
  const MainWindowEvents& events_;
  GtkWidget* notebook_ = nullptr;
  bool handling_stopped_ = false;
  std::vector<Page> pages_;
  bool close_visible_ = false;
  int close_size_ = 17;
  int close_image_size_ = 16;
  std::string close_hint_;
};

}  // namespace velumbra
