#include "toolkit/gtk/tab_strip_gtk.h"

#include <utility>

#include "app/tab_rules.h"
#include "toolkit/gtk/x11_window_gtk.h"

namespace velumbra {

namespace {

// Pango's colour channels are 16 bits wide.
guint16 PangoChannel(std::uint8_t value) { return static_cast<guint16>(value * 257); }

// A colour of the label's own, above whatever the theme gives labels; none for the theme's.
void SetCaptionColour(GtkWidget* label, const RgbColour* colour) {
  if (colour == nullptr) {
    gtk_label_set_attributes(GTK_LABEL(label), nullptr);
    return;
  }
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(
      attributes, pango_attr_foreground_new(PangoChannel(colour->red), PangoChannel(colour->green),
                                            PangoChannel(colour->blue)));
  gtk_label_set_attributes(GTK_LABEL(label), attributes);
  pango_attr_list_unref(attributes);
}

}  // namespace

GtkTabStrip::GtkTabStrip(GtkWidget* window, GtkWidget* client, const MainWindowEvents& events)
    : window_(window), client_(client), events_(events) {}

GtkTabStrip::~GtkTabStrip() {
  StopHandling();
  pages_.clear();
}

void GtkTabStrip::ShowTabs() {
  if (notebook_ != nullptr) return;
  notebook_ = gtk_notebook_new();
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook_), TRUE);
  gtk_box_pack_start(GTK_BOX(client_), notebook_, TRUE, TRUE, 0);
  g_signal_connect_after(notebook_, "switch-page", G_CALLBACK(OnSwitchPage), this);
  gtk_widget_show(notebook_);
}

BrowserControl& GtkTabStrip::AddTabPage() {
  ShowTabs();
  Page page;
  page.browser = CreateGtkBrowserControl();
  GtkWidget* tab = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
  page.label = gtk_label_new("");
  page.close_button = gtk_button_new_from_icon_name("window-close-symbolic", GTK_ICON_SIZE_MENU);
  gtk_button_set_relief(GTK_BUTTON(page.close_button), GTK_RELIEF_NONE);
  gtk_widget_set_no_show_all(page.close_button, TRUE);
  g_signal_connect(page.close_button, "clicked", G_CALLBACK(OnCloseClicked), this);
  gtk_box_pack_start(GTK_BOX(tab), page.label, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(tab), page.close_button, FALSE, FALSE, 0);
  GtkWidget* click_area = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(click_area), FALSE);
  gtk_container_add(GTK_CONTAINER(click_area), tab);
  g_signal_connect(click_area, "button-press-event", G_CALLBACK(OnTabPress), this);
  gtk_widget_show_all(click_area);

  GtkWidget* content = page.browser->container();
  gtk_widget_show(content);
  BrowserControl& browser = *page.browser;
  pages_.push_back(std::move(page));
  const int index = gtk_notebook_append_page(GTK_NOTEBOOK(notebook_), content, click_area);
  gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook_), index);
  return browser;
}

BrowserControl& GtkTabStrip::TabBrowser(int index) { return *pages_.at(index).browser; }

int GtkTabStrip::TabIndexOf(const BrowserControl& browser) const {
  for (std::size_t index = 0; index < pages_.size(); ++index) {
    if (pages_[index].browser.get() == &browser) return static_cast<int>(index);
  }
  return -1;
}

int GtkTabStrip::ActiveTabIndex() const {
  return notebook_ != nullptr ? gtk_notebook_get_current_page(GTK_NOTEBOOK(notebook_)) : -1;
}

void GtkTabStrip::SelectTab(int index) {
  if (notebook_ != nullptr) gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook_), index);
}

void GtkTabStrip::RemoveTab(int index) {
  if (index < 0 || index >= TabCount()) return;
  gtk_notebook_remove_page(GTK_NOTEBOOK(notebook_), index);
  pages_.erase(pages_.begin() + index);
  UpdateCloseButtons();
  UpdateCaptionColours();
  PublishTabCaptions();
}

void GtkTabStrip::SetTabCaption(int index, const std::string& caption) {
  if (index >= 0 && index < TabCount()) {
    gtk_label_set_text(GTK_LABEL(pages_[index].label), caption.c_str());
    PublishTabCaptions();
  }
}

void GtkTabStrip::SetCloseButton(bool visible, int size_pixels, int image_pixels,
                                 const std::string& hint) {
  close_visible_ = visible;
  if (size_pixels > 0) close_size_ = size_pixels;
  if (image_pixels > 0) close_image_size_ = image_pixels;
  close_hint_ = hint;
  UpdateCloseButtons();
}

void GtkTabStrip::StopHandling() {
  if (handling_stopped_) return;
  handling_stopped_ = true;
  if (window_ != nullptr && notebook_ != nullptr) {
    g_signal_handlers_disconnect_by_data(notebook_, this);
    for (auto& page : pages_) g_signal_handlers_disconnect_by_data(page.close_button, this);
  }
  window_ = nullptr;
}

void GtkTabStrip::PublishTabCaptions() {
  std::string captions;
  for (const auto& page : pages_) {
    if (!captions.empty()) captions += "|";
    captions += gtk_label_get_text(GTK_LABEL(page.label));
  }
  if (window_ != nullptr) SetX11TextProperty(window_, "_VELUMBRA_TAB_CAPTIONS", captions);
}

// The close button sits on the active tab only.
void GtkTabStrip::UpdateCloseButtons() {
  const int active = ActiveTabIndex();
  for (int index = 0; index < TabCount(); ++index) {
    GtkWidget* button = pages_[index].close_button;
    gtk_widget_set_tooltip_text(button, close_hint_.c_str());
    gtk_widget_set_size_request(button, close_size_, close_size_);
    gtk_image_set_pixel_size(GTK_IMAGE(gtk_button_get_image(GTK_BUTTON(button))),
                             close_image_size_);
    gtk_widget_set_visible(button, close_visible_ && index == active);
  }
}

// The active tab's caption in teal, the others in the window's text colour.
void GtkTabStrip::UpdateCaptionColours() {
  const int active = ActiveTabIndex();
  for (int index = 0; index < TabCount(); ++index) {
    SetCaptionColour(pages_[index].label, index == active ? &kActiveTabCaptionColour : nullptr);
  }
}

int GtkTabStrip::TabIndexOfWidget(GtkWidget* tab_widget) const {
  for (int index = 0; index < TabCount(); ++index) {
    GtkWidget* label = gtk_notebook_get_tab_label(
        GTK_NOTEBOOK(notebook_), gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook_), index));
    if (label == tab_widget) return index;
  }
  return -1;
}

void GtkTabStrip::OnSwitchPage(GtkNotebook*, GtkWidget*, guint, gpointer self) {
  auto* strip = static_cast<GtkTabStrip*>(self);
  strip->UpdateCloseButtons();
  strip->UpdateCaptionColours();
}

void GtkTabStrip::OnCloseClicked(GtkButton*, gpointer self) {
  const auto* strip = static_cast<GtkTabStrip*>(self);
  if (strip->events_.OnCloseButtonClick) strip->events_.OnCloseButtonClick();
}

gboolean GtkTabStrip::OnTabPress(GtkWidget* tab_widget, GdkEventButton* event, gpointer self) {
  const auto* strip = static_cast<GtkTabStrip*>(self);
  if (event->type == GDK_2BUTTON_PRESS && event->button == 1 && strip->events_.OnTabDoubleClick) {
    strip->events_.OnTabDoubleClick(strip->TabIndexOfWidget(tab_widget));
    return TRUE;
  }
  return FALSE;
}

}  // namespace velumbra
