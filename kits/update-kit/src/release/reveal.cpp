#include <errno.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <future>
#include <thread>

#include "base_core/child_reaper.hpp"
#include "base_core/os_error.hpp"
#include "os_files.hpp"
#include "spawn.hpp"
#include "update_kit_release/reveal.hpp"

namespace update_kit_release {
namespace {

using base_core::unexpected;
using Kind = DeliveryPathError::Kind;

// Linux allows 15 bytes for a thread name.
constexpr const char* kOpenerThreadName = "desktop-path-op";

// file:// URI of an absolute path; everything but unreserved characters and "/" escaped, so the
// text needs no quoting inside the GVariant list gdbus parses.
std::string file_uri(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path.string()) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || c == '/';
    if (kept) uri.push_back(static_cast<char>(c));
    else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 15]);
    }
  }
  return uri;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The file manager's own "show this file", else its folder in the default opener.
void open_on_thread(std::filesystem::path path, std::promise<base_core::expected<void, int>> reply) {
  pthread_setname_np(pthread_self(), kOpenerThreadName);
  SpawnSpec show;
  show.program = "gdbus";
  show.search_path = true;
  show.argv = {"gdbus", "call", "--session", "--timeout", "5",
               "--dest", "org.freedesktop.FileManager1", "--object-path", "/org/freedesktop/FileManager1",
               "--method", "org.freedesktop.FileManager1.ShowItems", "['" + file_uri(path) + "']", "''"};
  if (const auto shown = spawn_process(show); shown && wait_for(*shown) == 0) {
    reply.set_value({});
    return;
  }
  SpawnSpec open;
  open.program = "xdg-open";
  open.search_path = true;
  open.argv = {"xdg-open", path.parent_path().string()};
  const auto opened = spawn_process(open);
  if (!opened) {
    reply.set_value(unexpected(opened.error()));
    return;
  }
  reply.set_value({});
  // A file manager started by xdg-open may keep it waiting for as long as its window stays open.
  base_core::child_reaper().reap(*opened);
}

}  // namespace

std::string DeliveryPathError::to_string() const {
  switch (kind) {
    case Kind::Missing: return "desktop delivery path does not exist: " + path.string();
    case Kind::NotAFile: return "desktop delivery path is not a file: " + path.string();
    case Kind::Unresolved: return "could not resolve desktop delivery path " + path.string() + ": " + text;
    case Kind::NotRevealed: return "could not reveal desktop delivery " + path.string() + ": " + text;
  }
  return text;
}

std::filesystem::path simplify_verbatim_path(const std::filesystem::path& path) { return path; }

base_core::expected<void, std::string> reveal_in_explorer(const std::filesystem::path& path) {
  const std::filesystem::path p = simplify_verbatim_path(path);
  std::promise<base_core::expected<void, int>> promise;
  auto answer = promise.get_future();
  std::thread opener;
  try {
    opener = std::thread(open_on_thread, p, std::move(promise));
  } catch (const std::system_error& e) {
    return unexpected(base_core::os_error_text(e.code().value()));
  }
  // The opener ends once it has replied, so the join is short. A thread that ended without
  // replying leaves a broken promise behind.
  base_core::expected<void, int> started;
  try {
    started = answer.get();
  } catch (const std::future_error&) {
    opener.join();
    return unexpected(std::string("path opener worker exited"));
  }
  opener.join();
  if (!started) return unexpected(base_core::os_error_text(started.error()));
  return {};
}

base_core::expected<void, DeliveryPathError> reveal_installer(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return unexpected(DeliveryPathError{Kind::Missing, path, {}});
  if (!S_ISREG(st.st_mode)) return unexpected(DeliveryPathError{Kind::NotAFile, path, {}});
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return unexpected(DeliveryPathError{Kind::Unresolved, path, base_core::os_error_text(ec.value())});
  if (auto shown = reveal_in_explorer(absolute); !shown)
    return unexpected(DeliveryPathError{Kind::NotRevealed, absolute, std::move(shown).error()});
  return {};
}

}  // namespace update_kit_release
