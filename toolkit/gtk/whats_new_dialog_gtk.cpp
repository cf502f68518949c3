#include "toolkit/gtk/whats_new_dialog_gtk.h"

#include <string>

#include "toolkit/gtk/dialog_window_gtk.h"
#include "toolkit/gtk/theme_gtk.h"
#include "app/theme_table.h"

namespace velumbra {
namespace {

constexpr const char* kWhatsNewCss = R"css(
.whats-new, .whats-new label { font-family: "Segoe UI", sans-serif; font-size: 12px;
                               color: #008000; }
.whats-new label.whats-new-grey { color: #808080; }
.whats-new label.whats-new-black { color: #000000; }
.whats-new label.whats-new-red { color: #ff0000; }
.whats-new-notes, .whats-new-notes text { background-color: #fffbf0; color: #000000; }
.update-progress, .update-progress label { font-family: "Segoe UI", sans-serif;
                                           font-size: 12px; }
)css";

// The update pictures are not shipped on Linux; the theme's update icon stands in.
constexpr const char* kUpdateIcon = "software-update-available";

void Place(GtkWidget* fixed, GtkWidget* child, int design_x, int design_y) {
  gtk_fixed_put(GTK_FIXED(fixed), child, DesignToPixels(design_x), DesignToPixels(design_y));
}

void PlaceSized(GtkWidget* fixed, GtkWidget* child, int design_x, int design_y, int design_width,
                int design_height) {
  gtk_widget_set_size_request(child, DesignToPixels(design_width), DesignToPixels(design_height));
  Place(fixed, child, design_x, design_y);
}

GtkWidget* Label(const std::string& text, const char* style_class) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  if (style_class != nullptr) {
    gtk_style_context_add_class(gtk_widget_get_style_context(label), style_class);
  }
  return label;
}

// Memo_WhatsNew: read-only, with a vertical scroll bar.
GtkWidget* NotesBox(const std::string& notes) {
  GtkWidget* view = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), notes.c_str(), -1);
  gtk_style_context_add_class(gtk_widget_get_style_context(view), "whats-new-notes");
  atk_object_set_name(gtk_widget_get_accessible(view), "Memo_WhatsNew");
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_ALWAYS);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(scroller), view);
  return scroller;
}

// SpeedButton1: the update picture, a 20-unit gap, then the caption.
GtkWidget* StartButton(const std::string& text) {
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, DesignToPixels(20));
  gtk_widget_set_halign(content, GTK_ALIGN_CENTER);
  GtkWidget* image = gtk_image_new_from_icon_name(kUpdateIcon, GTK_ICON_SIZE_BUTTON);
  gtk_image_set_pixel_size(GTK_IMAGE(image), 24);
  gtk_box_pack_start(GTK_BOX(content), image, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), gtk_label_new(text.c_str()), FALSE, FALSE, 0);
  GtkWidget* button = gtk_button_new();
  gtk_container_add(GTK_CONTAINER(button), content);
  atk_object_set_name(gtk_widget_get_accessible(button), text.c_str());
  return button;
}

class GtkUpdateProgressWindow final : public UpdateProgressWindow {
 public:
  GtkUpdateProgressWindow(GtkWindow* parent, const OptionSet& options,
                          const UpdateProgressTexts& texts, std::function<void()> on_cancel)
      : on_cancel_(std::move(on_cancel)) {
    window_ = CreateFixedDialog(parent, texts.caption, "velumbra-update-progress", true);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_style_context_add_class(gtk_widget_get_style_context(window_), "update-progress");
    GtkWidget* client = gtk_fixed_new();
    gtk_widget_set_size_request(client, DesignToPixels(720), DesignToPixels(300));
    gtk_container_add(GTK_CONTAINER(window_), client);
    Place(client, Label(texts.downloading, nullptr), 40, 36);
    bar_ = gtk_progress_bar_new();
    gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(bar_), TRUE);
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(bar_), "");
    PlaceSized(client, bar_, 40, 96, 640, 48);
    GtkWidget* cancel = gtk_button_new_with_label(texts.cancel_button.c_str());
    g_signal_connect(cancel, "clicked", G_CALLBACK(OnCancel), this);
    PlaceSized(client, cancel, 250, 190, 220, 76);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    ApplyThemeToWindow(window_, DialogThemeName(options.EX_Title_Theme));
    AddDialogCss(window_, kWhatsNewCss);
    gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
    gtk_widget_show_all(window_);
  }
  ~GtkUpdateProgressWindow() override { gtk_widget_destroy(window_); }
  GtkUpdateProgressWindow(const GtkUpdateProgressWindow&) = delete;
  GtkUpdateProgressWindow& operator=(const GtkUpdateProgressWindow&) = delete;

  void SetProgress(std::uint64_t done, std::uint64_t total) override {
    const double fraction =
        total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_), fraction);
    const std::string count = UpdateProgressCount(done, total);
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(bar_), count.c_str());
    atk_object_set_name(gtk_widget_get_accessible(bar_), count.c_str());  // for screen readers
  }

 private:
  static void OnCancel(GtkButton*, gpointer self) {
    static_cast<GtkUpdateProgressWindow*>(self)->Cancel();
  }
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkUpdateProgressWindow*>(self)->Cancel();
    return TRUE;  // the session closes it once the download has stopped
  }
  void Cancel() {
    if (!on_cancel_) return;
    auto once = std::move(on_cancel_);
    on_cancel_ = nullptr;
    once();
  }

  std::function<void()> on_cancel_;
  GtkWidget* window_ = nullptr;
  GtkWidget* bar_ = nullptr;
};

}  // namespace

void ShowWhatsNewDialog(GtkWindow* parent, const OptionSet& options, const WhatsNewTexts& texts) {
  // No border icons: the button is the way on (closing by the keyboard does the same).
  GtkWidget* window = CreateFixedDialog(parent, texts.caption, "velumbra-whats-new", false);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_style_context_add_class(gtk_widget_get_style_context(window), "whats-new");

  GtkWidget* client = gtk_fixed_new();
  gtk_widget_set_size_request(client, DesignToPixels(920), DesignToPixels(726));
  gtk_container_add(GTK_CONTAINER(window), client);

  Place(client, Label(texts.current_label, "whats-new-grey"), 28, 28);
  Place(client, Label(texts.current_version, "whats-new-grey"), 198, 28);
  Place(client, Label(texts.latest_label, nullptr), 28, 72);
  Place(client, Label(texts.latest_version, nullptr), 198, 72);
  Place(client, Label(texts.notes_label, "whats-new-black"), 54, 116);
  PlaceSized(client, NotesBox(texts.notes), 46, 160, 828, 402);
  GtkWidget* hint = Label(texts.restart_hint, "whats-new-red");
  gtk_label_set_xalign(GTK_LABEL(hint), 0.5f);
  gtk_label_set_justify(GTK_LABEL(hint), GTK_JUSTIFY_CENTER);
  PlaceSized(client, hint, 54, 574, 812, 34);
  GtkWidget* button = StartButton(texts.start_button);
  g_signal_connect_swapped(button, "clicked", G_CALLBACK(EndModalDialog), window);
  PlaceSized(client, button, 336, 620, 258, 82);
  GtkWidget* picture = gtk_image_new_from_icon_name(kUpdateIcon, GTK_ICON_SIZE_DIALOG);
  gtk_image_set_pixel_size(GTK_IMAGE(picture), DesignToPixels(106));
  PlaceSized(client, picture, 752, 12, 106, 106);

  ApplyThemeToWindow(window, DialogThemeName(options.EX_Title_Theme));
  AddDialogCss(window, kWhatsNewCss);
  gtk_widget_grab_focus(button);
  RunModalDialog(window);
  DestroyModalDialog(window);
}

std::unique_ptr<UpdateProgressWindow> ShowUpdateProgressWindow(GtkWindow* parent,
                                                               const OptionSet& options,
                                                               const UpdateProgressTexts& texts,
                                                               std::function<void()> on_cancel) {
  return std::make_unique<GtkUpdateProgressWindow>(parent, options, texts, std::move(on_cancel));
}

}  // namespace velumbra
