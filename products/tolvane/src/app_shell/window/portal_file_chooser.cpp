/*
 * Asks the desktop portal for a file over D-Bus and blocks the caller until the dialog is
 * answered. portal_choose_file opens its own bus connection, looks up the portal's unique name,
 * subscribes to the signals it needs and only then sends SaveFile or OpenFile. A Wait on its stack
 * is the shared state: the signal callbacks fill it and quit its loop, and the code after the loop
 * turns it into a PortalAnswer. The subscriptions therefore have to be gone before the Wait is.
 */
#include "portal_file_chooser.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <string_view>

namespace tolvane_app_shell {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";

struct Unref {
  // unique_ptr skips its deleter for null, so g_object_unref gets a real object here. The pointer
  // handed to Owned must carry a reference of its own, not a borrowed one.
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

struct ErrorBox {
  // Must be null when its address goes into a GLib call, so using one box for a second call needs
  // g_clear_error first, as portal_owner does.
  GError* error = nullptr;
  ~ErrorBox() { g_clear_error(&error); }
};

// D-Bus strings must be UTF-8; a title or name built from a file name may not be.
GVariant* utf8_string(std::string_view text) {
  // A string_view need not end in a NUL, hence the copy. The variant returned is floating, and the
  // builder or g_variant_new that receives it takes it over.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return g_variant_new_string(std::string(text).c_str());
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  GVariant* v = g_variant_new_string(valid);
  g_free(valid);
  return v;
}

// The request object the portal makes for us: its path is known before the call, so the
// answer cannot arrive before we listen for it.
std::string request_path(const char* unique_name, const std::string& token) {
  // ":1.42" with token "tolvane_900_1" ends as "/request/1_42/tolvane_900_1": the colon goes and
  // dots become underscores, since an object path allows neither.
  std::string sender = unique_name[0] == ':' ? unique_name + 1 : unique_name;
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

GVariant* options_of(const tolvane_app_core::FileDialogRequest& request, const std::string& token) {
  GVariantBuilder patterns;
  g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
  for (const auto& ext : request.extensions) {
    // "wav" yields "*.wav" and "*.WAV", so files in either spelling are listed. An extension
    // without lower-case ASCII letters yields one pattern, because both spellings would be equal.
    std::string upper = ext;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    g_variant_builder_add(&patterns, "(u@s)", 0u, utf8_string("*." + ext));
    if (upper != ext) g_variant_builder_add(&patterns, "(u@s)", 0u, utf8_string("*." + upper));
  }
  // The filter goes into two containers, the filters list and current_filter. Sinking the floating
  // reference gives us one of our own that stays valid for both uses; it is released at the end.
  GVariant* filter = g_variant_ref_sink(g_variant_new("(@s@a(us))", utf8_string(request.filter_name), g_variant_builder_end(&patterns)));
  GVariantBuilder filters;
  g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
  g_variant_builder_add_value(&filters, filter);

  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  // Has to be the token that request_path was given, or the predicted path would not be the one
  // the portal uses.
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&options, "{sv}", "filters", g_variant_builder_end(&filters));
  g_variant_builder_add(&options, "{sv}", "current_filter", filter);
  if (request.save && !request.initial_name.empty())
    g_variant_builder_add(&options, "{sv}", "current_name", utf8_string(request.initial_name));
  g_variant_unref(filter);
  return g_variant_builder_end(&options);
}

struct Wait {
  GMainLoop* loop = nullptr;
  std::string portal_owner;  // unique name of the portal: only it may answer
  // Worked out before the call, while actual is the handle the portal returns; on_response accepts
  // either.
  std::string predicted;
  std::string actual;
  bool answered = false;
  bool portal_gone = false;
  // Portal response codes: 0 is success, 1 is cancelled by the user, 2 is ended in some other way.
  guint32 response = 2;
  std::string uri;
};

void on_response(GDBusConnection*, const gchar* sender, const gchar* object_path, const gchar*, const gchar*, GVariant* params,
                 gpointer data) {
  auto* wait = static_cast<Wait*>(data);
  // The first accepted answer wins. The subscription names no sender, so signals from other bus
  // clients are dropped here.
  if (wait->answered || sender == nullptr || wait->portal_owner != sender) return;
  if (object_path != wait->predicted && object_path != wait->actual) return;
  // g_variant_get needs a format that fits the value, so the type is checked before unpacking.
  if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(ua{sv})"))) return;
  guint32 code = 2;
  GVariant* results = nullptr;
  g_variant_get(params, "(u@a{sv})", &code, &results);
  if (GVariant* uris = g_variant_lookup_value(results, "uris", G_VARIANT_TYPE_STRING_ARRAY)) {
    gsize n = 0;
    const gchar** list = g_variant_get_strv(uris, &n);
    if (n > 0) wait->uri = list[0];
    // g_variant_get_strv allocates just the array; the strings belong to uris, so list[0] is
    // copied before uris is released.
    g_free(list);
    g_variant_unref(uris);
  }
  g_variant_unref(results);
  wait->answered = true;
  wait->response = code;
  g_main_loop_quit(wait->loop);
}

void on_owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer data) {
  auto* wait = static_cast<Wait*>(data);
  const gchar* name = nullptr;
  const gchar* old_owner = nullptr;
  const gchar* new_owner = nullptr;
  if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(sss)"))) return;
  g_variant_get(params, "(&s&s&s)", &name, &old_owner, &new_owner);
  // The signal carries name, old owner and new owner. Only the loss of the owner we are waiting
  // for counts; the name moving between other owners is ignored.
  if (wait->portal_owner == old_owner) {
    wait->portal_gone = true;
    g_main_loop_quit(wait->loop);
  }
}

void on_closed(GDBusConnection*, gboolean, GError*, gpointer data) {
  auto* wait = static_cast<Wait*>(data);
  wait->portal_gone = true;
  g_main_loop_quit(wait->loop);
}

// Returns the unique name behind the portal's well-known name, or an empty string when the portal
// is neither running nor startable. Signals carry the unique name as sender, so on_response could
// not compare against the well-known one.
std::string portal_owner(GDBusConnection* bus) {
  ErrorBox err;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                "GetNameOwner", g_variant_new("(s)", kPortalName), G_VARIANT_TYPE("(s)"),
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &err.error);
  if (reply == nullptr) {
    // Not running yet: the bus may start it. Ask it to, then look again.
    GVariant* started = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                    "StartServiceByName", g_variant_new("(su)", kPortalName, 0u),
                                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (started == nullptr) return {};
    g_variant_unref(started);
    g_clear_error(&err.error);
    reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                        "GetNameOwner", g_variant_new("(s)", kPortalName), G_VARIANT_TYPE("(s)"),
                                        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &err.error);
    if (reply == nullptr) return {};
  }
  const gchar* owner = nullptr;
  g_variant_get(reply, "(&s)", &owner);
  // "&s" borrows from reply, so the text is copied before reply is released.
  std::string result = owner;
  g_variant_unref(reply);
  return result;
}

std::string next_token() {
  // The process id and the counter together keep tokens apart, also between threads: process 900
  // produces "tolvane_900_1", then "tolvane_900_2".
  static std::atomic<unsigned> counter{0};
  return "tolvane_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

}  // namespace

PortalAnswer portal_choose_file(const tolvane_app_core::FileDialogRequest& request) {
  PortalAnswer answer;
  // A connection of our own: the shared session bus would keep an address read once, and the
  // request lives exactly as long as this connection.
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (address == nullptr) return answer;
  Owned<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
      address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr));
  g_free(address);
  if (!bus) return answer;
  // With exit-on-close set, GLib would end the whole process when the bus drops this connection.
  g_dbus_connection_set_exit_on_close(bus.get(), FALSE);

  Wait wait;
  wait.portal_owner = portal_owner(bus.get());
  if (wait.portal_owner.empty()) {
    g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
    return answer;
  }
  const std::string token = next_token();
  wait.predicted = request_path(g_dbus_connection_get_unique_name(bus.get()), token);

  // Our own main context, so nothing else of the program is dispatched while the dialog is open.
  GMainContext* context = g_main_context_new();
  // Signal subscriptions deliver to the context that is the thread default when they are made, so
  // this push has to come before them.
  g_main_context_push_thread_default(context);
  wait.loop = g_main_loop_new(context, FALSE);
  // Subscribed before the call, so a quick Response is queued and not lost. No path is given
  // because the portal may pick another one than predicted; on_response does that check.
  const guint response_id = g_dbus_connection_signal_subscribe(bus.get(), nullptr, kRequest, "Response", nullptr, nullptr,
                                                               G_DBUS_SIGNAL_FLAGS_NONE, on_response, &wait, nullptr);
  const guint owner_id = g_dbus_connection_signal_subscribe(bus.get(), "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                            "NameOwnerChanged", "/org/freedesktop/DBus", kPortalName,
                                                            G_DBUS_SIGNAL_FLAGS_NONE, on_owner_changed, &wait, nullptr);
  const gulong closed_id = g_signal_connect(bus.get(), "closed", G_CALLBACK(on_closed), &wait);

  ErrorBox err;
  // The call returns as soon as the request object exists; the user's choice comes later as a
  // Response signal. If the call fails, answered stays false and the result is Unavailable.
  GVariant* reply = g_dbus_connection_call_sync(
      bus.get(), kPortalName, kPortalPath, kChooser, request.save ? "SaveFile" : "OpenFile",
      g_variant_new("(s@s@a{sv})", "", utf8_string(request.title), options_of(request, token)), G_VARIANT_TYPE("(o)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &err.error);
  if (reply != nullptr) {
    const gchar* handle = nullptr;
    g_variant_get(reply, "(&o)", &handle);
    wait.actual = handle;  // older portals do not use the token
    g_variant_unref(reply);
    // Quitting a loop that is not running does not stop a later run, so the flags are checked
    // first; otherwise the wait might not end.
    if (!wait.answered && !wait.portal_gone) g_main_loop_run(wait.loop);
  }

  // The callbacks hold a pointer to the local Wait, so they are detached before it goes out of
  // scope.
  g_signal_handler_disconnect(bus.get(), closed_id);
  g_dbus_connection_signal_unsubscribe(bus.get(), response_id);
  g_dbus_connection_signal_unsubscribe(bus.get(), owner_id);
  g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
  bus.reset();
  // Let the unsubscribed callbacks' last references go before the context does.
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_loop_unref(wait.loop);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);

  if (!wait.answered) return answer;
  // Code 1 is a real cancel. Other non-zero codes leave the answer Unavailable.
  if (wait.response == 1) {
    answer.kind = PortalAnswer::Kind::Cancelled;
    return answer;
  }
  if (wait.response != 0) return answer;
  // The dialog did succeed, so a missing or non-local uri counts as Cancelled and not as an absent
  // portal.
  answer.kind = PortalAnswer::Kind::Cancelled;
  if (wait.uri.empty()) return answer;
  // Also undoes percent escapes: "a%20b.wav" becomes "a b.wav".
  gchar* file = g_filename_from_uri(wait.uri.c_str(), nullptr, nullptr);
  if (file == nullptr) return answer;  // not a local file: nothing we can open or write
  answer.kind = PortalAnswer::Kind::Chosen;
  answer.path = file;
  g_free(file);
  return answer;
}

}  // namespace tolvane_app_shell
