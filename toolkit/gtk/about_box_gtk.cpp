#include "toolkit/gtk/about_box_gtk.h"

#include <cstddef>
#include <string>

#include "toolkit/gtk/app_icon_gtk.h"
#include "toolkit/gtk/dialog_controls_gtk.h"
#include "toolkit/gtk/dialog_window_gtk.h"

namespace velumbra {
namespace {

// The lowered inner bevel: dark at the top and left, light at the bottom and right.
std::string PanelCss(const AboutBoxDescription& about) {
  return ".about-panel { background-color: " + HexOf(about.panel_background) +
         "; border: 1px solid #a0a0a0; border-right-color: #ffffff; "
         "border-bottom-color: #ffffff; }\n";
}

// The application's icon stretched to the picture; empty when the shell carries none.
GdkPixbuf* LoadAppIcon(int width, int height) {
  GdkPixbuf* icon = LoadApplicationIcon();
  if (icon == nullptr) return nullptr;
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(icon, width, height, GDK_INTERP_BILINEAR);
  g_object_unref(icon);
  return scaled;
}

GtkWidget* CreateIcon(const DesignRect& place) {
  GtkWidget* image = gtk_image_new();
  if (GdkPixbuf* icon = LoadAppIcon(DesignToPixels(place.width), DesignToPixels(place.height))) {
    gtk_image_set_from_pixbuf(GTK_IMAGE(image), icon);
    g_object_unref(icon);
  }
  return image;
}

// Panel1 with its rows of a caption and a value.
GtkWidget* CreateInfoPanel(const AboutBoxDescription& about) {
  GtkWidget* rows_area = gtk_fixed_new();
  gtk_widget_set_size_request(rows_area, DesignToPixels(about.panel.width),
                              DesignToPixels(about.panel.height));
  for (std::size_t row = 0; row < about.captions.size(); ++row) {
    Place(rows_area, CreateDescribedLabel(about.captions[row]), about.captions[row].place);
    Place(rows_area, CreateDescribedLabel(about.values[row]), about.values[row].place);
  }
  // A fixed container paints no background of its own; the box around it does.
  GtkWidget* panel = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(panel), "about-panel");
  gtk_container_add(GTK_CONTAINER(panel), rows_area);
  return panel;
}

}  // namespace

void ShowAboutBoxDialog(GtkWindow* parent, const AboutBoxDescription& about) {
  const DialogParts parts =
      CreateDescribedDialog(parent, about.window, "velumbra-about", "about-box");
  Place(parts.client, CreateIcon(about.icon), about.icon);
  // The panel's size is its rows area's; its border is drawn around that.
  gtk_fixed_put(GTK_FIXED(parts.client), CreateInfoPanel(about), DesignToPixels(about.panel.x),
                DesignToPixels(about.panel.y));

  GtkWidget* close_button = gtk_button_new_with_label(about.close_button.text.c_str());
  g_signal_connect_swapped(close_button, "clicked", G_CALLBACK(EndModalDialog), parts.window);
  Place(parts.client, close_button, about.close_button.place);

  AddDialogCss(parts.window, PanelCss(about));
  gtk_widget_grab_focus(close_button);
  RunModalDialog(parts.window);
  DestroyModalDialog(parts.window);
}

}  // namespace velumbra
