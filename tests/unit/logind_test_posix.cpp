// RequestLogind against a fake logind on a private bus daemon started for the test.
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/logind.h"

extern char** environ;

namespace velumbra::platform {
namespace {

// A dbus-daemon of our own, stopped by its process ID when the test ends.
class PrivateBus {
 public:
  PrivateBus() {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
    // The write end must not already be descriptor 3, which the daemon is told to use.
    const int write_end = ::fcntl(pipe_fds[1], F_DUPFD_CLOEXEC, 10);
    ::close(pipe_fds[1]);
    pipe_fds[1] = write_end;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 3);
    // Its complaints about resource limits in a container are of no interest here.
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
                    const_cast<char*>("--nofork"), const_cast<char*>("--print-address=3"), nullptr};
    const int spawn_error = ::posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawn_error != 0) {
      pid_ = -1;
      ::close(pipe_fds[0]);
      return;
    }
    char c;
    while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') address_ += c;
    ::close(pipe_fds[0]);
  }
  ~PrivateBus() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

constexpr char kManagerXml[] = R"(
<node>
  <interface name='org.freedesktop.login1.Manager'>
    <method name='PowerOff'><arg type='b' direction='in'/></method>
    <method name='Reboot'><arg type='b' direction='in'/></method>
    <method name='GetSessionByPID'>
      <arg type='u' direction='in'/><arg type='o' direction='out'/>
    </method>
    <method name='TerminateSession'><arg type='s' direction='in'/></method>
    <method name='TerminateUser'><arg type='u' direction='in'/></method>
  </interface>
</node>)";

// Owns org.freedesktop.login1 and records every Manager call as "Method (arguments)".
// Calls are answered from the main context that is the thread default at construction.
class FakeLogind {
 public:
  std::vector<std::string> calls;
  bool interactive_requested = false;
  std::string session_path;        // GetSessionByPID answer; empty: the caller has no session
  std::set<std::string> refusing;  // methods that answer "access denied"

  explicit FakeLogind(const std::string& address) {
    bus_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (bus_ == nullptr) return;
    node_ = g_dbus_node_info_new_for_xml(kManagerXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&FakeLogind::HandleCall, nullptr, nullptr, {}};
    registration_ = g_dbus_connection_register_object(
        bus_, "/org/freedesktop/login1", node_->interfaces[0], &vtable, this, nullptr, nullptr);
  }
  ~FakeLogind() {
    if (bus_ == nullptr) return;
    if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
    g_dbus_node_info_unref(node_);
  }
  FakeLogind(const FakeLogind&) = delete;
  FakeLogind& operator=(const FakeLogind&) = delete;

  bool OwnName() {
    if (bus_ == nullptr || registration_ == 0) return false;
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.login1", 4u /* do not queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply == nullptr) return false;
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    return result == 1;  // primary owner
  }

 private:
  static void HandleCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                         const gchar* method, GVariant* parameters,
                         GDBusMethodInvocation* invocation, gpointer user_data) {
    auto* self = static_cast<FakeLogind*>(user_data);
    gchar* text = g_variant_print(parameters, FALSE);
    self->calls.push_back(std::string(method) + " " + text);
    g_free(text);
    if (g_dbus_message_get_flags(g_dbus_method_invocation_get_message(invocation)) &
        G_DBUS_MESSAGE_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION) {
      self->interactive_requested = true;
    }
    if (self->refusing.contains(method)) {
      g_dbus_method_invocation_return_dbus_error(
          invocation, "org.freedesktop.DBus.Error.AccessDenied", "refused");
    } else if (std::string(method) == "GetSessionByPID") {
      if (self->session_path.empty()) {
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.login1.NoSessionForPID", "no session");
      } else {
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(o)", self->session_path.c_str()));
      }
    } else {
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  guint registration_ = 0;
};

// Sets or clears an environment variable for the lifetime of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

class LogindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus_.started()) GTEST_SKIP() << "dbus-daemon is not installed";
    ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon gave no address";
    g_main_context_push_thread_default(context_);
    pushed_ = true;
    fake_ = std::make_unique<FakeLogind>(bus_.address());
  }
  void TearDown() override {
    fake_.reset();
    if (pushed_) g_main_context_pop_thread_default(context_);
  }
  ~LogindTest() override { g_main_context_unref(context_); }

  // The request blocks its thread, so it runs on a second one while this thread serves the
  // fake; the worker wakes the context when it is done, so the loop cannot miss the end.
  bool Request(LogindRequest request) {
    std::atomic<bool> done{false};
    bool accepted = false;
    std::thread worker([&] {
      accepted = RequestLogind(bus_.address(), request);
      done = true;
      g_main_context_wakeup(context_);
    });
    while (!done) g_main_context_iteration(context_, TRUE);
    worker.join();
    return accepted;
  }

  PrivateBus bus_;
  GMainContext* context_ = g_main_context_new();
  bool pushed_ = false;
  std::unique_ptr<FakeLogind> fake_;
};

TEST_F(LogindTest, SendsTheRightCallsWithoutInteractiveAuthorisation) {
  const std::string pid = std::to_string(::getpid());
  const std::string uid = std::to_string(::getuid());
  const struct {
    const char* label;
    LogindRequest request;
    std::optional<std::string> session_env;
    std::string session_path;
    std::set<std::string> refusing;
    std::vector<std::string> expected_calls;
    bool expected_result;
  } cases[] = {
      {"power off", LogindRequest::kPowerOff, {}, "", {}, {"PowerOff (false,)"}, true},
      {"reboot", LogindRequest::kReboot, {}, "", {}, {"Reboot (false,)"}, true},
      {"refused", LogindRequest::kPowerOff, {}, "", {"PowerOff"}, {"PowerOff (false,)"}, false},
      {"log off, session from the environment",
       LogindRequest::kLogOff,
       "c7",
       "",
       {},
       {"TerminateSession ('c7',)"},
       true},
      {"log off, session of the process",
       LogindRequest::kLogOff,
       {},
       "/org/freedesktop/login1/session/_33",
       {},
       {"GetSessionByPID (" + pid + ",)", "TerminateSession ('3',)"},
       true},
      {"log off, no session",
       LogindRequest::kLogOff,
       {},
       "",
       {},
       {"GetSessionByPID (" + pid + ",)", "TerminateUser (" + uid + ",)"},
       true},
      {"log off refused",
       LogindRequest::kLogOff,
       "4",
       "",
       {"TerminateSession"},
       {"TerminateSession ('4',)"},
       false},
  };
  ASSERT_TRUE(fake_->OwnName());
  for (const auto& c : cases) {
    ScopedEnvironment session("XDG_SESSION_ID", c.session_env);
    fake_->calls.clear();
    fake_->session_path = c.session_path;
    fake_->refusing = c.refusing;
    EXPECT_EQ(Request(c.request), c.expected_result) << c.label;
    EXPECT_EQ(fake_->calls, c.expected_calls) << c.label;
  }
  EXPECT_FALSE(fake_->interactive_requested);
}

TEST_F(LogindTest, FailsWhenNoLogindIsOnTheBus) {
  for (const auto request :
       {LogindRequest::kPowerOff, LogindRequest::kReboot, LogindRequest::kLogOff}) {
    EXPECT_FALSE(Request(request));
  }
  EXPECT_TRUE(fake_->calls.empty());
}

TEST(LogindNoBusTest, FailsWhenTheBusCannotBeReached) {
  EXPECT_FALSE(RequestLogind("unix:path=/nonexistent/velumbra-bus", LogindRequest::kPowerOff));
  EXPECT_FALSE(RequestLogind("not an address", LogindRequest::kLogOff));
}

TEST(LogindSessionPathTest, SessionIdsFromObjectPaths) {
  const struct {
    const char* path;
    const char* id;
  } cases[] = {
      {"/org/freedesktop/login1/session/_33", "3"},
      {"/org/freedesktop/login1/session/c2", "c2"},
      {"/org/freedesktop/login1/session/_31_2d4", "1-4"},
      {"/org/freedesktop/login1/session/_3A", ":"},
      {"/org/freedesktop/login1/session/_3", ""},
      {"/org/freedesktop/login1/session/_zz", ""},
      {"/org/freedesktop/login1/session/", ""},
      {"/org/freedesktop/login1/session/a/b", ""},
      {"/org/freedesktop/login1/user/_31000", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SessionIdFromObjectPath(c.path), c.id) << c.path;
}

}  // namespace
}  // namespace velumbra::platform
