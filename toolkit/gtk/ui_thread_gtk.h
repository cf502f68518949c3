// "Run this soon on the UI thread" on GTK: an idle source of GLib's default main context, which
// takes sources from any thread and runs those of one priority in the order they came.
#pragma once

#include <functional>

namespace velumbra {

void RunSoonOnGtkMainLoop(std::function<void()> task);

}  // namespace velumbra
