#include <gio/gio.h>

#include "platform/logind.h"
#include "platform/shutdown.h"

// systemd-logind on the system bus does what ExitWindowsEx does on Windows.

namespace velumbra::platform {

namespace {

bool RequestOnSystemBus(LogindRequest request) {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (address == nullptr) {
    g_error_free(error);
    return false;
  }
  const bool accepted = RequestLogind(address, request);
  g_free(address);
  return accepted;
}

}  // namespace

bool PowerOffComputer() { return RequestOnSystemBus(LogindRequest::kPowerOff); }
bool RebootComputer() { return RequestOnSystemBus(LogindRequest::kReboot); }
bool LogOffUser() { return RequestOnSystemBus(LogindRequest::kLogOff); }

}  // namespace velumbra::platform
