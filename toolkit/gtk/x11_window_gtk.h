// The few X11 calls the Linux shell needs, kept apart: Xlib's macros (KeyPress among them)
// would collide with the shell's own names.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

namespace velumbra {

// The X window id of a realised widget's window; 0 when it is not an X11 window.
std::uint32_t X11WindowId(GtkWidget* widget);
// Sets a 32-bit CARDINAL property on the widget's X window.
void SetX11CardinalProperty(GtkWidget* widget, const char* property, long value);
// Sets a UTF8_STRING property on the widget's X window.
void SetX11TextProperty(GtkWidget* widget, const char* property, const std::string& value);
// True when the window exists and carries the property.
bool HasX11CardinalProperty(std::uint32_t window, const char* property);
// Sends a client message of type `message` to the window.
void SendX11ClientMessage(std::uint32_t window, const char* message);
// Calls `on_message` when the widget's X window receives a client message of that type.
void WatchX11ClientMessage(GtkWidget* widget, const char* message, void (*on_message)(void*),
                           void* data);
// The X server's time, for raising a window on the user's behalf.
std::uint32_t X11ServerTime(GtkWidget* widget);

}  // namespace velumbra
