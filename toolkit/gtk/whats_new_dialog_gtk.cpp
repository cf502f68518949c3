/*
 * Builds the what's-new dialog and the update progress window from their descriptions, placing
 * each control on the dialog's fixed client area at its design place. ShowWhatsNewDialog builds
 * the whole dialog, applies its colour CSS, focuses the start button and blocks in the modal run
 * until the window closes, then destroys it. The progress window instead lives as long as the
 * UpdateProgressWindow returned for it: SetProgress updates the bar, the count text and the
 * accessible name, and the cancel button or the window's close button hands over the cancel
 * callback at most once.
 */
#include "toolkit/gtk/whats_new_dialog_gtk.h"

#include <algorithm>
#include <string>

#include "toolkit/gtk/dialog_controls_gtk.h"
#include "toolkit/gtk/dialog_window_gtk.h"
#include "update/update_texts.h"

namespace velumbra {
namespace {

// The update pictures are not shipped on Linux; the theme's update icon stands in.
constexpr const char* kUpdateIcon = "software-update-available";

// The window's font colour reaches the texts without a colour of their own, the button's
// among them.
std::string WhatsNewCss(const WhatsNewDescription& dialog) {
  return ".whats-new, .whats-new label { color: " + HexOf(dialog.text_colour) + "; }\n";
}

// Memo_WhatsNew: read-only, with a vertical scroll bar.
GtkWidget* NotesBox(const WhatsNewDescription& dialog) {
  GtkWidget* view = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
  // Wrapping at word or character boundaries keeps long lines inside the width, so no horizontal
  // scroll bar is needed.
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), dialog.notes.text.c_str(),
                           -1);
  const std::string colours = "background-color: " + HexOf(dialog.notes_background) +
                              "; color: " + HexOf(dialog.notes.colour.value_or(RgbColour{})) + ";";
  AddControlCss(view, "textview, textview text { " + colours + " }\n");
  atk_object_set_name(gtk_widget_get_accessible(view), "Memo_WhatsNew");
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  // Horizontal scrolling is never offered, and the vertical bar is always shown, even when the
  // notes fit.
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_ALWAYS);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(scroller), view);
  return scroller;
}

// The width `label` asks for in its window's font, in design units. A hidden widget asks for
// none, so it is shown (within its window, which is not on screen yet).
int DesignWidthOf(GtkWidget* label) {
  gtk_widget_show(label);
  int natural = 0;
  gtk_widget_get_preferred_width(label, nullptr, &natural);
  // Turns the natural pixel width into design units by doubling it: a caption 60 px wide counts as
  // 120.
  return natural * 2;
}

// Label1 and Label2 with the version texts after them, moved right when a caption needs more
// room than the design gives it. The captions are measured once they are in the window, whose
// font they take.
void PlaceVersions(GtkWidget* client, const WhatsNewDescription& dialog) {
  const DialogText* captions[] = {&dialog.current_label, &dialog.latest_label};
  const DialogText* versions[] = {&dialog.current_version, &dialog.latest_version};
  GtkWidget* caption_labels[2];
  GtkWidget* version_labels[2];
  int widest_caption = 0;
  for (int row = 0; row < 2; ++row) {
    caption_labels[row] = CreateDescribedLabel(*captions[row]);
    Place(client, caption_labels[row], captions[row]->place);
    version_labels[row] = CreateDescribedLabel(*versions[row]);
    Place(client, version_labels[row], versions[row]->place);
    // The wider of the two captions decides where both version texts start.
    widest_caption = std::max(widest_caption, DesignWidthOf(caption_labels[row]));
  }
  const int version_left = dialog.VersionLeft(widest_caption);
  for (int row = 0; row < 2; ++row) {
    // Each caption is stretched to end where the versions begin: with version_left 200 and a
    // caption at x 16, its width is 184 design units, converted to pixels here.
    gtk_widget_set_size_request(caption_labels[row],
                                DesignToPixels(version_left - captions[row]->place.x),
                                DesignToPixels(captions[row]->place.height));
    // Only the x changes; each version text keeps its design y.
    gtk_fixed_move(GTK_FIXED(client), version_labels[row], DesignToPixels(version_left),
                   DesignToPixels(versions[row]->place.y));
  }
}

class GtkUpdateProgressWindow final : public UpdateProgressWindow {
 public:
  GtkUpdateProgressWindow(GtkWindow* parent, const UpdateProgressDescription& description,
                          std::function<void()> on_cancel)
      : on_cancel_(std::move(on_cancel)) {
    // The window is owned by this object and destroyed with it in the destructor.
    const DialogParts parts = CreateDescribedDialog(parent, description.window,
                                                    "velumbra-update-progress", "update-progress");
    window_ = parts.window;
    Place(parts.client, CreateDescribedLabel(description.downloading),
          description.downloading.place);
    bar_ = gtk_progress_bar_new();
    Place(parts.client, bar_, description.bar);
    count_ = CreateDescribedLabel(description.count);
    Place(parts.client, count_, description.count.place);
    GtkWidget* cancel = gtk_button_new_with_label(description.cancel_button.text.c_str());
    // `this` is passed raw to both handlers, which holds because the destructor destroys the
    // window and with it these connections.
    g_signal_connect(cancel, "clicked", G_CALLBACK(OnCancel), this);
    Place(parts.client, cancel, description.cancel_button.place);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    gtk_window_set_modal(GTK_WINDOW(window_), TRUE);
    gtk_widget_show_all(window_);
  }
  ~GtkUpdateProgressWindow() override { gtk_widget_destroy(window_); }
  GtkUpdateProgressWindow(const GtkUpdateProgressWindow&) = delete;
  GtkUpdateProgressWindow& operator=(const GtkUpdateProgressWindow&) = delete;

  void SetProgress(std::uint64_t done, std::uint64_t total) override {
    // A zero total shows an empty bar instead of dividing by zero; 50 of 200 gives 0.25.
    const double fraction =
        total == 0 ? 0.0 : static_cast<double>(done) / static_cast<double>(total);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar_), fraction);
    const std::string count = UpdateProgressCount(done, total);
    gtk_label_set_text(GTK_LABEL(count_), count.c_str());
    atk_object_set_name(gtk_widget_get_accessible(bar_), count.c_str());  // for screen readers
  }

 private:
  static void OnCancel(GtkButton*, gpointer self) {
    static_cast<GtkUpdateProgressWindow*>(self)->Cancel();
  }
  // Returning TRUE keeps GTK from destroying the window when the user closes it.
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkUpdateProgressWindow*>(self)->Cancel();
    return TRUE;  // the session closes it once the download has stopped
  }
  void Cancel() {
    // Ignores a second click or close after the callback has been taken, so it runs at most once.
    if (!on_cancel_) return;
    auto once = std::move(on_cancel_);
    // A moved-from std::function is left in an unspecified state, so it is cleared explicitly
    // before the call; a re-entrant Cancel from inside once() then finds nothing.
    on_cancel_ = nullptr;
    once();
  }

  std::function<void()> on_cancel_;
  GtkWidget* window_ = nullptr;
  GtkWidget* bar_ = nullptr;
  GtkWidget* count_ = nullptr;
};

}  // namespace

void ShowWhatsNewDialog(GtkWindow* parent, const WhatsNewDescription& dialog) {
  const DialogParts parts =
      CreateDescribedDialog(parent, dialog.window, "velumbra-whats-new", "whats-new");
  PlaceVersions(parts.client, dialog);
  Place(parts.client, CreateDescribedLabel(dialog.notes_label), dialog.notes_label.place);
  Place(parts.client, NotesBox(dialog), dialog.notes.place);
  Place(parts.client, CreateDescribedLabel(dialog.restart_hint), dialog.restart_hint.place);
  GtkWidget* button = CreateGlyphButton(dialog.start_button.text, kUpdateIcon, dialog.start_glyph);
  // Swapped, so EndModalDialog receives the dialog window instead of the button, and the button
  // ends the dialog's modal run.
  g_signal_connect_swapped(button, "clicked", G_CALLBACK(EndModalDialog), parts.window);
  Place(parts.client, button, dialog.start_button.place);
  GtkWidget* picture = gtk_image_new_from_icon_name(kUpdateIcon, GTK_ICON_SIZE_DIALOG);
  // The icon is drawn at the design picture width, converted to pixels, instead of the stock
  // dialog size.
  gtk_image_set_pixel_size(GTK_IMAGE(picture), DesignToPixels(dialog.picture.width));
  Place(parts.client, picture, dialog.picture);

  AddDialogCss(parts.window, WhatsNewCss(dialog));
  // Focus goes to the start button so Enter or Space presses it.
  gtk_widget_grab_focus(button);
  RunModalDialog(parts.window);
  // Reached once the modal run returns, however the window was closed.
  DestroyModalDialog(parts.window);
}

std::unique_ptr<UpdateProgressWindow> ShowUpdateProgressWindow(
    GtkWindow* parent, const UpdateProgressDescription& window, std::function<void()> on_cancel) {
  // The caller owns the window; releasing the pointer closes it.
  return std::make_unique<GtkUpdateProgressWindow>(parent, window, std::move(on_cancel));
}

}  // namespace velumbra
