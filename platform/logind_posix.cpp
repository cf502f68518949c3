/*
 * Sends power and log-off requests to systemd-logind over a D-Bus connection opened for each
 * request. RequestLogind connects to the given bus address, sends PowerOff, Reboot or a log-off
 * through CallManager, then closes the connection. Log-off first looks for the caller's session
 * ID, from the environment or by asking logind for this process's session. When none is found, it
 * ends every session of the user instead. Failures at each step come back as a null result, and
 * the GError is discarded.
 */
#include <gio/gio.h>
#include <unistd.h>

#include <memory>

#include "platform/logind.h"
#include "platform/process_env.h"

namespace velumbra::platform {

namespace {

constexpr char kLogindName[] = "org.freedesktop.login1";
constexpr char kManagerPath[] = "/org/freedesktop/login1";
constexpr char kManagerInterface[] = "org.freedesktop.login1.Manager";
constexpr char kSessionPathPrefix[] = "/org/freedesktop/login1/session/";
// Long enough for a busy logind, short enough that a page script is not left hanging.
constexpr int kCallTimeoutMs = 5000;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using ConnectionPtr = std::unique_ptr<GDBusConnection, ObjectUnref>;

struct VariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

ConnectionPtr Connect(const std::string& bus_address) {
  const auto flags =
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  GError* error = nullptr;
  // MESSAGE_BUS_CONNECTION makes the connection register with the bus, which it needs before it
  // can call logind; null on failure.
  GDBusConnection* bus =
      g_dbus_connection_new_for_address_sync(bus_address.c_str(), flags, nullptr, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  return ConnectionPtr(bus);
}

// Calls a Manager method synchronously; null on failure. The call flags leave out
// interactive authorisation: nobody is asked for a password.
VariantPtr CallManager(GDBusConnection* bus, const char* method, GVariant* arguments,
                       const char* reply_type = nullptr) {
  GError* error = nullptr;
  // The floating argument variant passed in is consumed by this call, so callers need no unref.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kLogindName, kManagerPath, kManagerInterface, method, arguments,
      reply_type != nullptr ? G_VARIANT_TYPE(reply_type) : nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      kCallTimeoutMs, nullptr, &error);
  if (error != nullptr) g_error_free(error);
  return VariantPtr(reply);
}

std::string OwnSessionId(GDBusConnection* bus) {
  // An empty XDG_SESSION_ID counts as unset and falls through to asking logind.
  if (auto id = GetEnvironmentVariableUtf8("XDG_SESSION_ID"); id && !id->empty()) return *id;
  const VariantPtr reply = CallManager(
      bus, "GetSessionByPID", g_variant_new("(u)", static_cast<guint32>(::getpid())), "(o)");
  if (!reply) return {};
  const gchar* path = nullptr;
  // "&o" borrows the path from reply, which stays alive until the return expression has copied it
  // into a string.
  g_variant_get(reply.get(), "(&o)", &path);
  return SessionIdFromObjectPath(path);
}

bool LogOff(GDBusConnection* bus) {
  if (const std::string session = OwnSessionId(bus); !session.empty()) {
    return CallManager(bus, "TerminateSession", g_variant_new("(s)", session.c_str())) != nullptr;
  }
  // Reached when no session ID was found: ends all sessions of this process's user.
  return CallManager(bus, "TerminateUser",
                     g_variant_new("(u)", static_cast<guint32>(::getuid()))) != nullptr;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string SessionIdFromObjectPath(std::string_view path) {
  if (!path.starts_with(kSessionPathPrefix)) return {};
  const std::string_view label = path.substr(std::string_view(kSessionPathPrefix).size());
  if (label.empty() || label.find('/') != std::string_view::npos) return {};
  std::string id;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] != '_') {
      id += label[i];
      continue;
    }
    // An escape needs two hex digits after the underscore: "_32" gives '2', while "_3" at the end
    // yields an empty ID.
    if (i + 2 >= label.size()) return {};
    const int high = HexDigit(label[i + 1]);
    const int low = HexDigit(label[i + 2]);
    if (high < 0 || low < 0) return {};
    id += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return id;
}

bool RequestLogind(const std::string& bus_address, LogindRequest request) {
  const ConnectionPtr bus = Connect(bus_address);
  if (!bus) return false;
  bool accepted = false;
  switch (request) {
    case LogindRequest::kPowerOff:
      // The boolean argument is logind's interactive flag, left false so no one is asked.
      accepted = CallManager(bus.get(), "PowerOff", g_variant_new("(b)", FALSE)) != nullptr;
      break;
    case LogindRequest::kReboot:
      accepted = CallManager(bus.get(), "Reboot", g_variant_new("(b)", FALSE)) != nullptr;
      break;
    case LogindRequest::kLogOff:
      accepted = LogOff(bus.get());
      break;
  }
  // Closed explicitly before the smart pointer drops its reference.
  g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
  return accepted;
}

}  // namespace velumbra::platform
