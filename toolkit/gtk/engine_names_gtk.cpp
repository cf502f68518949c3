#include "toolkit/gtk/engine_names_gtk.h"

#include <gdk/gdkkeysyms.h>

namespace velumbra {

std::string MenuItemName(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
      return "emoji";
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      return "cut";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      return "copy";
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return "paste";
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
      return "pasteAndMatchStyle";
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return "selectAll";
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      return "back";
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      return "forward";
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      return "reload";
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      return "saveImageAs";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
      return "copyImage";
    default:
      return "other";
  }
}

std::uint32_t VirtualKeyOf(guint keyval) {
  switch (keyval) {
    case GDK_KEY_F4:
      return 0x73;
    case GDK_KEY_F5:
      return 0x74;
    case GDK_KEY_r:
    case GDK_KEY_R:
      return 0x52;
    case GDK_KEY_F12:
      return 0x7B;
    case GDK_KEY_i:
    case GDK_KEY_I:
      return 0x49;
    case GDK_KEY_j:
    case GDK_KEY_J:
      return 0x4A;
    case GDK_KEY_c:
    case GDK_KEY_C:
      return 0x43;
    case GDK_KEY_Escape:
      return 0x1B;
    default:
      return 0;
  }
}

}  // namespace velumbra
