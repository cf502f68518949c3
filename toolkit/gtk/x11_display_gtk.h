// The X display under GDK, for the few Xlib calls the shell makes. Include it after the
// shell's own headers: Xlib's macros (KeyPress among them) collide with names in them.
#pragma once

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace velumbra {

// Null when GDK does not run on X11.
inline Display* DefaultXDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  return display != nullptr && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display)
                                                           : nullptr;
}

}  // namespace velumbra
