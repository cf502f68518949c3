#include "toolkit/gtk/dialog_controls_gtk.h"

#include "toolkit/gtk/dialog_window_gtk.h"

namespace velumbra {
namespace {

float XAlignOf(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Centre:
      return 0.5f;
    case TextAlignment::Right:
      return 1.0f;
    case TextAlignment::Left:
      break;
  }
  return 0.0f;
}

GtkJustification JustificationOf(TextAlignment alignment) {
  switch (alignment) {
    case TextAlignment::Centre:
      return GTK_JUSTIFY_CENTER;
    case TextAlignment::Right:
      return GTK_JUSTIFY_RIGHT;
    case TextAlignment::Left:
      break;
  }
  return GTK_JUSTIFY_LEFT;
}

}  // namespace

void Place(GtkWidget* fixed, GtkWidget* child, const DesignRect& place) {
  gtk_widget_set_size_request(child, DesignToPixels(place.width), DesignToPixels(place.height));
  gtk_fixed_put(GTK_FIXED(fixed), child, DesignToPixels(place.x), DesignToPixels(place.y));
}

GtkWidget* CreateDescribedLabel(const DialogText& text) {
  GtkWidget* label = gtk_label_new(text.text.c_str());
  gtk_label_set_xalign(GTK_LABEL(label), XAlignOf(text.alignment));
  gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
  gtk_label_set_justify(GTK_LABEL(label), JustificationOf(text.alignment));
  ApplyTextStyle(label, text);
  return label;
}

void ApplyTextStyle(GtkWidget* widget, const DialogText& text) {
  std::string css;
  if (text.colour) css += "color: " + HexOf(*text.colour) + "; ";
  if (text.font) css += CssFont(*text.font);
  if (!css.empty()) AddControlCss(widget, "label { " + css + " }\n");
}

GtkWidget* CreateGlyphButton(const std::string& text, const char* icon_name,
                             const ButtonGlyph& glyph) {
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, DesignToPixels(glyph.gap));
  gtk_widget_set_halign(content, GTK_ALIGN_CENTER);
  GtkWidget* image = gtk_image_new_from_icon_name(icon_name, GTK_ICON_SIZE_BUTTON);
  gtk_image_set_pixel_size(GTK_IMAGE(image), DesignToPixels(glyph.side));
  gtk_box_pack_start(GTK_BOX(content), image, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), gtk_label_new(text.c_str()), FALSE, FALSE, 0);
  GtkWidget* button = gtk_button_new();
  gtk_container_add(GTK_CONTAINER(button), content);
  atk_object_set_name(gtk_widget_get_accessible(button), text.c_str());
  return button;
}

}  // namespace velumbra
