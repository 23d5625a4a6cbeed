/*
 * Finds out whether the desktop prefers dark or light by running gdbus or gsettings and reading
 * their output. query_desktop_theme asks the portal first and gsettings second, each through
 * run_program_output, which bounds the child's run time and output size. DesktopThemeWatcher
 * repeats that query on its own thread and calls back when the answer changes. The thread shares
 * atomics for the result and poll count, and a mutex guards the stop flag.
 */
#include "wenlo_kit/theme/desktop_theme.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace wenlo_kit {
namespace {

namespace fs = std::filesystem;

// Looks in two fixed directories and ignores PATH. An empty path means not found, and
// query_desktop_theme then skips that program.
fs::path system_program(const char* name) {
  for (const char* dir : {"/usr/bin", "/bin"}) {
    fs::path p = fs::path(dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

}  // namespace

// Reads the single character after the type name. In "(<<uint32 1>>,)" the match is at 3, so index
// 10 holds '1' and the result is Dark. A value of 0 means no preference and gives nullopt.
std::optional<ThemeMode> parse_portal_color_scheme(std::string_view output) {
  const std::size_t at = output.find("uint32 ");
  if (at == std::string_view::npos || at + 7 >= output.size()) return std::nullopt;
  switch (output[at + 7]) {
    case '1': return ThemeMode::Dark;
    case '2': return ThemeMode::Light;
    default: return std::nullopt;
  }
}

// The quotes are part of the match, so a bare word elsewhere in the output does not count.
// 'default' gives nullopt.
std::optional<ThemeMode> parse_gsettings_color_scheme(std::string_view output) {
  if (output.find("'prefer-dark'") != std::string_view::npos) return ThemeMode::Dark;
  if (output.find("'prefer-light'") != std::string_view::npos) return ThemeMode::Light;
  return std::nullopt;
}

DesktopThemeProbe default_desktop_theme_probe() {
  DesktopThemeProbe probe;
  probe.gdbus = system_program("gdbus");
  probe.gsettings = system_program("gsettings");
  return probe;
}

// Returns the output only if the program exits with status 0 within the deadline and writes at
// most 4096 bytes. In the other cases the result is nullopt.
std::optional<std::string> run_program_output(const fs::path& program, const std::vector<std::string>& args,
                                              std::chrono::milliseconds deadline) {
  int pipe_fds[2];
  // Close-on-exec keeps the original pipe ends out of the new program. The adddup2 action below
  // gives it a copy of the write end as standard output, and that copy stays open.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  std::string name = program.string();
  argv.push_back(name.data());
  // posix_spawn wants mutable char pointers, so the arguments are copied. Both owned and name must
  // outlive the call because argv points into them.
  std::vector<std::string> owned = args;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, name.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  // The parent's write end is closed by now. If it stayed open, read would not see end of file
  // when the child exits.
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return std::nullopt;
  }

  std::string out;
  bool timed_out = false;
  bool too_long = false;
  // One end time covers both reading and reaping, so a slow reader phase leaves less time for the
  // exit.
  const auto until = std::chrono::steady_clock::now() + deadline;
  auto left_ms = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
  };
  for (;;) {
    const auto left = left_ms();
    // Checked before poll, because a negative timeout would make poll wait without limit. Less
    // than a full millisecond truncates to 0 and counts as expired.
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd pfd{pipe_fds[0], POLLIN, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(left));
    // A signal only interrupts the wait. The loop starts over with the time that is left.
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) {
      timed_out = true;
      break;
    }
    char buf[512];
    const ssize_t n = ::read(pipe_fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // Zero is end of file. A read error also ends the loop, and the exit status then decides.
    if (n <= 0) break;
    // The answer is one short line; anything long is not what we asked for.
    if (out.size() + static_cast<std::size_t>(n) > 4096) {
      too_long = true;
      break;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  // A program that closed its output may still be running: reap it within the deadline too.
  int status = 0;
  bool reaped = false;
  while (!timed_out && !too_long) {
    // WNOHANG keeps the wait from blocking, so the deadline can be checked between tries, 5 ms
    // apart.
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      reaped = true;
      break;
    }
    if (r < 0 && errno != EINTR) break;
    if (left_ms() <= 0) {
      timed_out = true;
      break;
    }
    ::usleep(5000);
  }
  // A child not reaped so far is killed and then waited for without a time limit, so that no
  // zombie is left behind.
  if (!reaped) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

std::optional<ThemeMode> query_desktop_theme(const DesktopThemeProbe& probe) {
  if (!probe.gdbus.empty()) {
    auto out = run_program_output(probe.gdbus,
                                  {"call", "--session", "--timeout", "1", "--dest", "org.freedesktop.portal.Desktop",
                                   "--object-path", "/org/freedesktop/portal/desktop", "--method",
                                   "org.freedesktop.portal.Settings.Read", "org.freedesktop.appearance",
                                   "color-scheme"},
                                  probe.deadline);
    // A portal reply that carries a number is final, even when it states no preference. gsettings
    // is asked only if gdbus is absent, fails or prints no such value, so one query can take up to
    // two deadlines.
    if (out && out->find("uint32 ") != std::string::npos) return parse_portal_color_scheme(*out);
  }
  if (!probe.gsettings.empty()) {
    auto out = run_program_output(probe.gsettings, {"get", "org.gnome.desktop.interface", "color-scheme"},
                                  probe.deadline);
    if (out) return parse_gsettings_color_scheme(*out);
  }
  return std::nullopt;
}

// The thread starts inside the initialiser list. Members initialise in declaration order, so
// thread_ has to be declared after everything that run uses.
DesktopThemeWatcher::DesktopThemeWatcher(DesktopThemeProbe probe, std::chrono::milliseconds interval,
                                         std::function<void()> changed)
    : probe_(std::move(probe)), interval_(interval), changed_(std::move(changed)), thread_([this] { run(); }) {}

DesktopThemeWatcher::~DesktopThemeWatcher() {
  {
    // The flag is set under the mutex so that the wake-up cannot fall between the thread's check
    // of stop_ and its sleep. The join then waits for a query or callback in progress, so changed_
    // must not destroy the watcher itself.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void DesktopThemeWatcher::run() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    // The mutex is free during the query and the callback, so the destructor can set stop_ without
    // waiting for a child process.
    lock.unlock();
    const std::optional<ThemeMode> theme = query_desktop_theme(probe_);
    // Encoded as 0 for unknown, 1 for dark and 2 for light, to fit one atomic byte.
    const std::uint8_t value = !theme ? 0 : *theme == ThemeMode::Dark ? 1 : 2;
    const std::uint8_t before = current_.exchange(value, std::memory_order_relaxed);
    // The release order pairs with an acquire load of the count: a reader that sees this poll also
    // sees the value stored just before it.
    polls_.fetch_add(1, std::memory_order_release);
    // Runs on the watcher thread, so the callback must cope with being called from there.
    if (before != value && changed_) changed_();
    lock.lock();
    // The predicate ignores spurious wake-ups and returns at once if stop_ was set during the
    // query.
    wake_.wait_for(lock, interval_, [this] { return stop_; });
  }
}

}  // namespace wenlo_kit
