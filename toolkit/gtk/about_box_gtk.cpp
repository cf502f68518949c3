#include "toolkit/gtk/about_box_gtk.h"

#include <string>

#include "app/about_box_rules.h"
#include "toolkit/gtk/app_icon_gtk.h"
#include "toolkit/gtk/dialog_window_gtk.h"
#include "toolkit/gtk/theme_gtk.h"
#include "app/theme_table.h"

namespace velumbra {
namespace {

constexpr const char* kAboutCss = R"css(
.about-box { font-family: "Segoe UI", sans-serif; font-size: 12px; }
.about-panel { background-color: #ffffff; border: 1px solid #a0a0a0;
               border-right-color: #ffffff; border-bottom-color: #ffffff; }
.about-caption { font-family: "Microsoft YaHei", "微软雅黑", sans-serif; font-size: 14px;
                 color: #666666; }
.about-value { font-family: "Segoe UI", sans-serif; font-size: 14px; color: #008080; }
)css";

constexpr int kIconSide = 140;  // Image1, design units

// The application's icon stretched to the picture; empty when the shell carries none.
GdkPixbuf* LoadAppIcon(int side) {
  GdkPixbuf* icon = LoadApplicationIcon();
  if (icon == nullptr) return nullptr;
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(icon, side, side, GDK_INTERP_BILINEAR);
  g_object_unref(icon);
  return scaled;
}

void Place(GtkWidget* fixed, GtkWidget* child, int design_x, int design_y) {
  gtk_fixed_put(GTK_FIXED(fixed), child, DesignToPixels(design_x), DesignToPixels(design_y));
}

GtkWidget* StyledLabel(const std::string& text, const char* style_class) {
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(label), style_class);
  return label;
}

// Panel1: four rows of a grey caption and a teal value.
GtkWidget* CreateInfoPanel(const AboutBoxTexts& texts) {
  struct Row {
    const std::string& caption;
    const std::string& value;
    int caption_top;
    int value_top;
  };
  const Row rows[] = {{texts.version_label, texts.version, 30, 34},
                      {texts.build_time_label, texts.build_time, 95, 99},
                      {texts.soft_name_label, texts.soft_name, 161, 164},
                      {texts.company_label, texts.company, 227, 230}};
  GtkWidget* rows_area = gtk_fixed_new();
  gtk_widget_set_size_request(rows_area, DesignToPixels(640), DesignToPixels(302));
  for (const Row& row : rows) {
    Place(rows_area, StyledLabel(row.caption, "about-caption"), 31, row.caption_top);
    Place(rows_area, StyledLabel(row.value, "about-value"), 187, row.value_top);
  }
  // A fixed container paints no background of its own; the box around it does.
  GtkWidget* panel = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(panel), "about-panel");
  gtk_container_add(GTK_CONTAINER(panel), rows_area);
  return panel;
}

}  // namespace

void ShowAboutBoxDialog(GtkWindow* parent, const OptionSet& options) {
  const AboutBoxTexts texts = AboutBoxTextsFor(options);
  // No close box: the button is the way out.
  GtkWidget* window = CreateFixedDialog(parent, texts.caption, "velumbra-about", false);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_style_context_add_class(gtk_widget_get_style_context(window), "about-box");

  GtkWidget* client = gtk_fixed_new();
  gtk_widget_set_size_request(client, DesignToPixels(966), DesignToPixels(602));
  gtk_container_add(GTK_CONTAINER(window), client);

  const int icon_side = DesignToPixels(kIconSide);
  GtkWidget* image = gtk_image_new();
  gtk_widget_set_size_request(image, icon_side, icon_side);
  if (GdkPixbuf* icon = LoadAppIcon(icon_side)) {
    gtk_image_set_from_pixbuf(GTK_IMAGE(image), icon);
    g_object_unref(icon);
  }
  Place(client, image, 43, 110);
  Place(client, CreateInfoPanel(texts), 209, 38);

  GtkWidget* close_button = gtk_button_new_with_label(texts.close_button.c_str());
  gtk_widget_set_size_request(close_button, DesignToPixels(274), DesignToPixels(97));
  g_signal_connect_swapped(close_button, "clicked", G_CALLBACK(EndModalDialog), window);
  Place(client, close_button, 368, 464);

  ApplyThemeToWindow(window, DialogThemeName(options.EX_Title_Theme));
  AddDialogCss(window, kAboutCss);
  gtk_widget_grab_focus(close_button);
  RunModalDialog(window);
  DestroyModalDialog(window);
}

}  // namespace velumbra
