/*
 * Starts a child process with posix_spawn from a SpawnSpec. The environment and arguments are
 * first copied into strings this call owns, then file actions and attributes are set up, then the
 * child is started. Waiting for the child is left to the caller, who gets its process id.
 */
#include "spawn.hpp"

#include <spawn.h>
#include <unistd.h>

#include <string_view>

extern char** environ;

namespace update_kit_release {
namespace {

// The "=" must follow the name directly, so overriding "PATH" drops "PATH=/bin" but keeps
// "PATH_INFO=x".
bool is_overridden(std::string_view entry, const SpawnSpec& spec) {
  for (const auto& [name, value] : spec.environment) {
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') return true;
  }
  return false;
}

// The destructor releases the action list on the early error returns as well.
struct FileActions {
  posix_spawn_file_actions_t actions;
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct Attributes {
  posix_spawnattr_t attr;
  Attributes() { posix_spawnattr_init(&attr); }
  ~Attributes() { posix_spawnattr_destroy(&attr); }
};

}  // namespace

base_core::expected<pid_t, int> spawn_process(const SpawnSpec& spec) {
  std::vector<std::string> env_text;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (!is_overridden(*e, spec)) env_text.emplace_back(*e);
  }
  for (const auto& [name, value] : spec.environment) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  // Pointers are taken once env_text is complete; adding a string later could move the others and
  // leave envp dangling. The null pointer that follows ends the list.
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = spec.argv;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  FileActions files;
  int keep_below = 3;
  if (spec.fd3 >= 0) {
    // dup2 onto 3 clears close-on-exec there; the caller keeps its own descriptor above 3.
    if (int rc = posix_spawn_file_actions_adddup2(&files.actions, spec.fd3, 3)) return base_core::unexpected(rc);
    keep_below = 4;
  }
  // File actions run in the order they were added, so the copy onto 3 has to come before this
  // close, and 3 is then spared by starting at 4.
  if (int rc = posix_spawn_file_actions_addclosefrom_np(&files.actions, keep_below)) return base_core::unexpected(rc);
  Attributes attrs;
  if (spec.new_session) {
    if (int rc = posix_spawnattr_setflags(&attrs.attr, POSIX_SPAWN_SETSID)) return base_core::unexpected(rc);
  }
  pid_t pid = 0;
  const int rc = spec.search_path
                     ? posix_spawnp(&pid, spec.program.c_str(), &files.actions, &attrs.attr, argv.data(), envp.data())
                     : posix_spawn(&pid, spec.program.c_str(), &files.actions, &attrs.attr, argv.data(), envp.data());
  // posix_spawn returns its error number and does not report it through errno.
  if (rc != 0) return base_core::unexpected(rc);
  return pid;
}

}  // namespace update_kit_release
