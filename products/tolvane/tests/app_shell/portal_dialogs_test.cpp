// The desktop portal's file chooser, used when zenity is missing: a private bus and a stand-in
// portal that answers each request the way the case asks.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "tolvane_app_shell/native_dialogs.hpp"
#include "tolvane_testing/fixtures.hpp"

// POSIX leaves this declaration to the program; it hands the daemon the environment of the test.
extern char** environ;

namespace {

using tolvane_app_core::FileDialogKind;
using tolvane_app_core::file_dialog_request;
using tolvane_app_shell::NativeFileDialogs;

// GDBus checks incoming calls against these signatures, so on_call can unpack two strings and a
// dictionary without testing the types itself.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
    <method name="SaveFile"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  </interface>
</node>)";

// A dbus-daemon of the test's own, so no desktop service answers instead of the stand-in.
struct PrivateBus {
  tolvane_testing::TempDir dir;
  pid_t pid = -1;
  std::string address;
  // Read while the members are initialised, before the constructor body puts the private address
  // in its place.
  std::string old_address = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
  PrivateBus() {
    address = "unix:path=" + (dir / "bus").string();
    std::ofstream(dir / "bus.conf") << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                       "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                       "<busconfig><type>session</type><listen>"
                                    << address
                                    << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                       "<allow own=\"*\"/></policy></busconfig>\n";
    // A named string, because argv keeps a pointer into it until the spawn call returns. With
    // --nofork the daemon stays the spawned child, so pid is the process to stop and wait for.
    const std::string conf = "--config-file=" + (dir / "bus.conf").string();
    char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>(conf.c_str()), const_cast<char*>("--nofork"),
                    const_cast<char*>("--nopidfile"), nullptr};
    // The daemon is looked up on PATH, so a PrivateBus has to be built before NoZenity replaces
    // PATH.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) pid = -1;
    // The socket file shows that the daemon is listening. The wait is bounded at 1000 steps of 10
    // ms, about ten seconds, and skipped when the spawn failed.
    for (int i = 0; i < 1000 && pid > 0 && !std::filesystem::exists(dir / "bus"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }
  // The daemon is stopped and reaped here, before the members go and with them the directory that
  // holds its socket.
  ~PrivateBus() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", old_address.c_str(), 1);
  }
};

// How the stand-in portal answers.
struct Answer {
  // The cases below use 0 for a choice, 1 for a cancel and 2 for a failure that the user is told
  // about.
  guint32 response = 0;
  // When empty, the response carries no "uris" entry at all.
  std::string uri;
  bool ignore_token = false;  // as portals before handle tokens did
  bool leave = false;         // leaves the bus instead of answering
};

// What the stand-in portal was asked.
struct Asked {
  std::string method;
  std::string title;
  // A marker that differs from an empty name, so a test can tell that the option was not sent.
  std::string current_name = "(none)";
  // Appended to by each request and never cleared, so a second dialog on one portal adds to the
  // patterns of the first.
  std::vector<std::string> patterns;
  std::string filter_name;
};

// Serves requests from a thread with its own GLib context and loop, since choose_file blocks the
// test's thread until the answer comes. The two threads share asked_ under the mutex; answer_ is
// set before the thread starts and only read after that.
class FakePortal {
 public:
  FakePortal(const std::string& address, Answer answer) : answer_(std::move(answer)) {
    std::promise<bool> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, address, &ready] { run(address, ready); });
    // Blocks until run has connected and asked for the name, or has failed, so a dialog cannot
    // call too early. The wait also keeps ready in place while the thread still has to set it.
    ready_ = started.get();
  }
  ~FakePortal() {
    // Without a loop the setup failed and run is already on its way out, so joining is enough.
    if (loop_ != nullptr) {
      GMainContext* context = g_main_loop_get_context(loop_);
      // Queued on the portal's context instead of called from here, so the quit is handled by the
      // running loop and is not lost if the loop has yet to start.
      g_main_context_invoke(context, [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      }, loop_);
    }
    thread_.join();
  }
  bool ready() const { return ready_; }
  // Returns a copy, as on_call may write the original from the portal's thread.
  Asked asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  static void on_call(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar* method, GVariant* params,
                      GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<FakePortal*>(data);
    const gchar* title = nullptr;
    GVariant* options = nullptr;
    // The title is borrowed from params, while options is a reference of our own that is released
    // below. The null skips the first string.
    g_variant_get(params, "(&s&s@a{sv})", nullptr, &title, &options);
    std::string token = "none";
    {
      std::lock_guard lock(self->mutex_);
      self->asked_.method = method;
      self->asked_.title = title;
      const gchar* text = nullptr;
      // The text found points into options, so it is copied into a std::string before options is
      // released.
      if (g_variant_lookup(options, "current_name", "&s", &text)) self->asked_.current_name = text;
      if (g_variant_lookup(options, "handle_token", "&s", &text)) token = text;
      // Gives a new reference, or null when the option is absent or has another type; then the
      // recorded filter stays as it was.
      GVariant* filter = g_variant_lookup_value(options, "current_filter", G_VARIANT_TYPE("(sa(us))"));
      if (filter != nullptr) {
        const gchar* name = nullptr;
        GVariantIter* iter = nullptr;
        g_variant_get(filter, "(&sa(us))", &name, &iter);
        self->asked_.filter_name = name;
        guint32 kind = 0;
        const gchar* pattern = nullptr;
        while (g_variant_iter_next(iter, "(u&s)", &kind, &pattern)) self->asked_.patterns.emplace_back(pattern);
        g_variant_iter_free(iter);
        g_variant_unref(filter);
      }
    }
    g_variant_unref(options);
    // Builds the path a client can work out before it calls: sender ":1.5" with token "t" gives
    // ".../request/1_5/t". The leading colon is skipped and dots become underscores, as an object
    // path allows neither.
    std::string client = sender + 1;
    for (char& c : client)
      if (c == '.') c = '_';
    // With ignore_token the path is not the predicted one, so the dialog has to take it from the
    // reply to hear the response.
    const std::string path = self->answer_.ignore_token ? std::string("/org/freedesktop/portal/desktop/request/old/1")
                                                        : "/org/freedesktop/portal/desktop/request/" + client + "/" + token;
    // Sent before the signal, so the caller learns the path first. This call also uses up the
    // invocation.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
    // The caller has a request path by now, but no Response will follow on it.
    if (self->answer_.leave) {
      g_dbus_connection_close(bus, nullptr, nullptr, nullptr);
      return;
    }
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    if (!self->answer_.uri.empty()) {
      const gchar* uris[] = {self->answer_.uri.c_str(), nullptr};
      g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, -1));
    }
    // Addressed to the caller alone. Building the tuple consumes the results builder, so it needs
    // no clearing.
    g_dbus_connection_emit_signal(bus, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(ua{sv})", self->answer_.response, &results), nullptr);
  }

  void run(const std::string& address, std::promise<bool>& ready) {
    GMainContext* context = g_main_context_new();
    // GDBus delivers method calls to the context that is the thread's default at registration, so
    // this has to come before the object is registered.
    g_main_context_push_thread_default(context);
    // A connection of its own, not GLib's shared one, so closing it takes only the portal off the
    // bus.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    bool ok = bus != nullptr;
    if (ok) {
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
      static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
      // The object is registered before the name is requested, so a caller that finds the name
      // also finds the object. Registration keeps its own reference to the interface, which allows
      // node to be released next.
      ok = g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", node->interfaces[0], &vtable, this, nullptr,
                                             nullptr) != 0;
      g_dbus_node_info_unref(node);
      GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                    "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      ok = ok && owned != nullptr;
      if (owned != nullptr) g_variant_unref(owned);
    }
    // Set before the promise, so the constructor's thread, and later the destructor, see the final
    // value. Null means the setup failed.
    loop_ = ok ? g_main_loop_new(context, FALSE) : nullptr;
    ready.set_value(ok);
    if (loop_ != nullptr) g_main_loop_run(loop_);
    if (bus != nullptr) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    // Runs what is still pending, such as the end of an asynchronous close, before the context is
    // given up.
    while (g_main_context_iteration(context, FALSE)) {
    }
    if (loop_ != nullptr) g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  Answer answer_;
  // Started in the constructor body, when the members declared after it exist too.
  std::thread thread_;
  GMainLoop* loop_ = nullptr;
  bool ready_ = false;
  std::mutex mutex_;
  Asked asked_;
};

// No zenity anywhere on PATH, so every dialog goes to the portal.
struct NoZenity {
  // An empty directory, so a search of PATH finds no program at all.
  tolvane_testing::TempDir empty;
  std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
  NoZenity() { setenv("PATH", empty.path().c_str(), 1); }
  ~NoZenity() { setenv("PATH", old.c_str(), 1); }
};

TEST(PortalDialogs, EachAnswerOfThePortal) {
  struct Case {
    const char* name;
    FileDialogKind kind;
    Answer answer;
    std::optional<std::filesystem::path> chosen;
    bool error;
  };
  // The first URI shows the decoding: %20 is a space, %23 is # and %C3%A9 is the two UTF-8 bytes
  // of é. A web address yields no path but also no error, just like a cancel.
  const Case cases[] = {
      {"chosen", FileDialogKind::OpenAudio, {0, "file:///tmp/My%20Song%20%23%C3%A9.wav"}, "/tmp/My Song #\xC3\xA9.wav", false},
      {"saved", FileDialogKind::SaveProject, {0, "file:///tmp/take_1.tolv"}, "/tmp/take_1.tolv", false},
      {"cancelled", FileDialogKind::OpenProject, {1, ""}, std::nullopt, false},
      {"old portal", FileDialogKind::ImportMidi, {0, "file:///tmp/a.mid", true}, "/tmp/a.mid", false},
      {"not a local file", FileDialogKind::OpenAudio, {0, "https://example.com/a.wav"}, std::nullopt, false},
      {"portal failed", FileDialogKind::ExportPdf, {2, ""}, std::nullopt, true},
      {"portal left", FileDialogKind::ExportMidi, {0, "", false, true}, std::nullopt, true},
  };
  PrivateBus bus;
  ASSERT_GT(bus.pid, 0) << "dbus-daemon did not start";
  NoZenity no_zenity;
  for (const auto& c : cases) {
    // A fresh portal for each case on the same bus; the previous one has closed its connection by
    // then, which frees the name.
    FakePortal portal(bus.address, c.answer);
    ASSERT_TRUE(portal.ready()) << c.name;
    std::vector<std::string> errors;
    NativeFileDialogs dialogs([&](std::string e) { errors.push_back(std::move(e)); });
    auto request = file_dialog_request(c.kind);
    if (request.save) request.initial_name = "Take 1";
    EXPECT_EQ(dialogs.choose_file(request), c.chosen) << c.name;
    EXPECT_EQ(errors, c.error ? std::vector<std::string>{tolvane_app_shell::kNoFileDialog} : std::vector<std::string>{}) << c.name;
    const Asked asked = portal.asked();
    EXPECT_EQ(asked.method, request.save ? "SaveFile" : "OpenFile") << c.name;
    EXPECT_EQ(asked.title, request.title) << c.name;
    EXPECT_EQ(asked.filter_name, request.filter_name) << c.name;
    EXPECT_EQ(asked.current_name, request.save ? "Take 1" : "(none)") << c.name;
  }
}

TEST(PortalDialogs, FiltersAndNamesReachThePortalIntact) {
  PrivateBus bus;
  ASSERT_GT(bus.pid, 0) << "dbus-daemon did not start";
  NoZenity no_zenity;
  FakePortal portal(bus.address, {1, ""});
  ASSERT_TRUE(portal.ready());
  NativeFileDialogs dialogs(nullptr);
  auto request = file_dialog_request(FileDialogKind::SaveProject);
  // A name made from a file name need not be UTF-8; the bus only carries UTF-8.
  request.initial_name = "Take \xFF 'q' $(x).tolv";
  EXPECT_EQ(dialogs.choose_file(request), std::nullopt);
  // The byte FF is never valid in UTF-8 and becomes U+FFFD, three bytes long. The quotes and $(x)
  // pass unchanged.
  EXPECT_EQ(portal.asked().current_name, "Take \xEF\xBF\xBD 'q' $(x).tolv");
  EXPECT_EQ(portal.asked().patterns, (std::vector<std::string>{"*.tolv", "*.TOLV"}));

  dialogs.choose_file(file_dialog_request(FileDialogKind::OpenAudio));
  const auto patterns = portal.asked().patterns;
  // The list still holds the two project patterns from the first dialog, so this searches it
  // instead of comparing it whole.
  EXPECT_NE(std::find(patterns.begin(), patterns.end(), "*.AIFF"), patterns.end());
  EXPECT_EQ(std::find(patterns.begin(), patterns.end(), "*.aif"), patterns.end());
}

TEST(PortalDialogs, WithNeitherZenityNorPortalTheUserHearsWhy) {
  std::vector<std::string> errors;
  NativeFileDialogs dialogs([&](std::string e) { errors.push_back(std::move(e)); });
  {
    PrivateBus bus;  // a bus with nothing on it
    ASSERT_GT(bus.pid, 0) << "dbus-daemon did not start";
    NoZenity no_zenity;
    // The bus works but nobody owns the portal's name, so the call has to fail instead of waiting
    // for an answer.
    EXPECT_EQ(dialogs.choose_file(file_dialog_request(FileDialogKind::OpenAudio)), std::nullopt);
  }
  // The block above has put the former address back, so this saves that one and not the private
  // bus.
  const std::string old = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  NoZenity no_zenity;
  EXPECT_EQ(dialogs.choose_file(file_dialog_request(FileDialogKind::OpenAudio)), std::nullopt);
  // The replace question has no portal form: the file is kept and the user is told.
  EXPECT_FALSE(dialogs.confirm_replace("/tmp/take_1.tolv"));
  setenv("DBUS_SESSION_BUS_ADDRESS", old.c_str(), 1);
  // In order: a bus without a portal, no bus at all, then the replace question.
  EXPECT_EQ(errors, (std::vector<std::string>{tolvane_app_shell::kNoFileDialog, tolvane_app_shell::kNoFileDialog,
                                              tolvane_app_shell::kept_file_text("/tmp/take_1.tolv")}));
}

}  // namespace
