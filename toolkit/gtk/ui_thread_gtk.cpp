#include "toolkit/gtk/ui_thread_gtk.h"

#include <glib.h>

#include <utility>

namespace velumbra {

void RunSoonOnGtkMainLoop(std::function<void()> task) {
  auto* posted = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      posted, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace velumbra
