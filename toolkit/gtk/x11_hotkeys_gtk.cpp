/*
 * Turns hotkey registrations, given as Windows virtual-key codes and modifier flags, into X key
 * grabs on the root window, and reports presses of them through the handler passed at
 * construction. Each registration is kept under its identifier with its keycode and X modifier
 * mask. One GDK filter on the root window, added with the first successful grab and removed in the
 * destructor, routes key presses to HandleRootEvent. Each grab is made in four variants so the
 * lock keys don't stop it firing, and the four are always released together.
 */
#include "toolkit/gtk/x11_hotkeys_gtk.h"

#include "app/hotkey_code.h"

// Xlib last: its macros would collide with names in the shell's headers.
#include "toolkit/gtk/x11_display_gtk.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <array>

namespace velumbra {

namespace {

// The keysym of a Windows virtual-key code; NoSymbol for keys without one here.
KeySym KeySymOfVirtualKey(std::uint32_t virtual_key) {
  // Letters map onto the lowercase keysyms by offset: 'C' (0x43) gives XK_a + 2, which is XK_c.
  if (virtual_key >= 'A' && virtual_key <= 'Z') return XK_a + (virtual_key - 'A');
  if (virtual_key >= '0' && virtual_key <= '9') return XK_0 + (virtual_key - '0');
  // The 24 codes from 0x70 run onto consecutive function-key keysyms, F1 to F24.
  if (virtual_key >= 0x70 && virtual_key <= 0x87) return XK_F1 + (virtual_key - 0x70);
  if (virtual_key >= 0x60 && virtual_key <= 0x69) return XK_KP_0 + (virtual_key - 0x60);
  switch (virtual_key) {
    case 0x08:
      return XK_BackSpace;
    case 0x09:
      return XK_Tab;
    case 0x0D:
      return XK_Return;
    case 0x1B:
      return XK_Escape;
    case 0x20:
      return XK_space;
    case 0x21:
      return XK_Prior;
    case 0x22:
      return XK_Next;
    case 0x23:
      return XK_End;
    case 0x24:
      return XK_Home;
    case 0x25:
      return XK_Left;
    case 0x26:
      return XK_Up;
    case 0x27:
      return XK_Right;
    case 0x28:
      return XK_Down;
    case 0x2D:
      return XK_Insert;
    case 0x2E:
      return XK_Delete;
    default:
      return NoSymbol;
  }
}

unsigned XModifiersOf(std::uint32_t modifiers) {
  unsigned mask = 0;
  if (modifiers & kHotKeyModAlt) mask |= Mod1Mask;
  if (modifiers & kHotKeyModCtrl) mask |= ControlMask;
  if (modifiers & kHotKeyModShift) mask |= ShiftMask;
  if (modifiers & kHotKeyModWin) mask |= Mod4Mask;
  return mask;
}

// A grab must not depend on Num Lock or Caps Lock, so each is grabbed with and without them.
constexpr std::array<unsigned, 4> kLockVariants = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned kIgnoredModifiers = LockMask | Mod2Mask;

// Removing the event keeps GDK from handling a grabbed key press any further.
GdkFilterReturn FilterRootEvent(GdkXEvent* native_event, GdkEvent*, gpointer registrar) {
  return static_cast<X11HotKeyRegistrar*>(registrar)->HandleRootEvent(native_event)
             ? GDK_FILTER_REMOVE
             : GDK_FILTER_CONTINUE;
}

}  // namespace

X11HotKeyRegistrar::X11HotKeyRegistrar(PressedHandler on_pressed)
    : on_pressed_(std::move(on_pressed)) {}

X11HotKeyRegistrar::~X11HotKeyRegistrar() {
  for (const auto& [id, grab] : grabs_) Ungrab(grab);
  if (filter_installed_) {
    gdk_window_remove_filter(gdk_get_default_root_window(), FilterRootEvent, this);
  }
}

bool X11HotKeyRegistrar::RegisterHotKey(std::uint16_t id, std::uint32_t modifiers,
                                        std::uint32_t virtual_key) {
  Display* display = DefaultXDisplay();
  const KeySym keysym = KeySymOfVirtualKey(virtual_key);
  // An id already in use is refused rather than having its grab replaced.
  if (display == nullptr || keysym == NoSymbol || grabs_.count(id) > 0) return false;
  Grab grab{XKeysymToKeycode(display, keysym), XModifiersOf(modifiers), modifiers, virtual_key};
  // Keycode 0 means no key on the current keyboard produces the keysym.
  if (grab.keycode == 0) return false;

  GdkDisplay* gdk_display = gdk_display_get_default();
  const Window root = DefaultRootWindow(display);
  // The trap collects X errors from all four grabs, so one failed variant fails the whole
  // registration.
  gdk_x11_display_error_trap_push(gdk_display);
  for (unsigned lock : kLockVariants) {
    XGrabKey(display, grab.keycode, grab.x_modifiers | lock, root, False, GrabModeAsync,
             GrabModeAsync);
  }
  // Another client's grab of the same key comes back as BadAccess.
  if (gdk_x11_display_error_trap_pop(gdk_display) != 0) {
    // Releases every variant, including the ones that succeeded, so no partial grab is left
    // behind.
    Ungrab(grab);
    return false;
  }
  // The filter is shared by all grabs and added only once.
  if (!filter_installed_) {
    gdk_window_add_filter(gdk_get_default_root_window(), FilterRootEvent, this);
    filter_installed_ = true;
  }
  grabs_[id] = grab;
  return true;
}

bool X11HotKeyRegistrar::UnregisterHotKey(std::uint16_t id) {
  const auto found = grabs_.find(id);
  if (found == grabs_.end()) return false;
  Ungrab(found->second);
  grabs_.erase(found);
  return true;
}

// Errors are ignored, since some variants may never have been grabbed.
void X11HotKeyRegistrar::Ungrab(const Grab& grab) {
  Display* display = DefaultXDisplay();
  if (display == nullptr) return;
  GdkDisplay* gdk_display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdk_display);
  for (unsigned lock : kLockVariants) {
    XUngrabKey(display, grab.keycode, grab.x_modifiers | lock, DefaultRootWindow(display));
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
}

bool X11HotKeyRegistrar::HandleRootEvent(const void* native_event) {
  const auto* event = static_cast<const XEvent*>(native_event);
  if (event->type != KeyPress) return false;
  // With Num Lock on, Ctrl+Alt arrives as ControlMask|Mod1Mask|Mod2Mask; masking leaves
  // ControlMask|Mod1Mask, which must equal the grab's mask exactly.
  const unsigned state = event->xkey.state & ~kIgnoredModifiers;
  for (const auto& [id, grab] : grabs_) {
    if (grab.keycode == event->xkey.keycode && grab.x_modifiers == state) {
      // The first matching grab wins, and the handler runs inside the GDK event filter.
      on_pressed_(id, grab.modifiers, grab.virtual_key);
      return true;
    }
  }
  return false;
}

}  // namespace velumbra
