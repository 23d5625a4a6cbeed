/*
 * Asks the user for files and confirmations through the external program zenity, with the desktop
 * portal as a second way to choose a file. choose_file builds the arguments, run_program starts
 * zenity and collects its output and exit code, and these decide between a path, a cancel and the
 * portal. Errors are reported through on_error_, if it is set.
 */
#include "tolvane_app_shell/native_dialogs.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "portal_file_chooser.hpp"

extern char** environ;

namespace tolvane_app_shell {
namespace {

constexpr std::size_t kMaxOutput = 64 * 1024;

std::vector<char*> argv_of(const std::vector<std::string>& args) {
  std::vector<char*> v;
  v.reserve(args.size() + 1);
  // The pointers borrow from args, so args has to outlive the vector; the spawn call needs the
  // null added after them.
  for (const auto& a : args) v.push_back(const_cast<char*>(a.c_str()));
  v.push_back(nullptr);
  return v;
}

// -1 means that the wait failed or a signal ended the program; an interrupted wait is repeated.
int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string replace_question(const std::filesystem::path& path) {
  return "A file named \"" + path.filename().string() + "\" already exists. Replace it?";
}

}  // namespace

std::string kept_file_text(const std::filesystem::path& path) {
  return "A file named \"" + path.filename().string() + "\" already exists. It was kept: without zenity Tolvane cannot ask before replacing it.";
}

ProgramResult run_program(const std::vector<std::string>& argv) {
  ProgramResult result;
  if (argv.empty()) return result;
  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of the started program; the dup2 copy on its stdout
  // doesn't inherit the flag.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  auto args = argv_of(argv);
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to go before reading, or read would never report the end of the
  // output.
  close(pipe_fds[1]);
  if (rc != 0) {
    close(pipe_fds[0]);
    return result;
  }
  result.started = true;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(pipe_fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Past the limit the loop goes on reading and drops the bytes, so that the child doesn't block
    // on a full pipe.
    if (result.out.size() < kMaxOutput) result.out.append(buf, std::min<std::size_t>(static_cast<std::size_t>(n), kMaxOutput - result.out.size()));
  }
  close(pipe_fds[0]);
  result.exit_code = wait_for(pid);
  return result;
}

std::vector<std::string> zenity_file_args(const tolvane_app_core::FileDialogRequest& request) {
  std::vector<std::string> args{"zenity", "--file-selection", "--title=" + request.title};
  std::string filter = request.filter_name + " |";
  for (const auto& ext : request.extensions) {
    std::string upper = ext;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // Both cases are listed as patterns: "mid" adds " *.mid *.MID", while an extension without
    // small ASCII letters is added once.
    filter += " *." + ext;
    if (upper != ext) filter += " *." + upper;
  }
  args.push_back("--file-filter=" + filter);
  if (request.save) {
    args.push_back("--save");
    args.push_back("--confirm-overwrite");
    if (!request.initial_name.empty()) args.push_back("--filename=" + request.initial_name);
  }
  return args;
}

std::optional<std::filesystem::path> NativeFileDialogs::choose_file(const tolvane_app_core::FileDialogRequest& request) {
  ProgramResult r = run_program(zenity_file_args(request));
  if (r.started && r.exit_code == 1) return std::nullopt;  // cancelled
  if (r.started && r.exit_code == 0) {
    while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r')) r.out.pop_back();
    if (r.out.empty()) return std::nullopt;
    return std::filesystem::path(r.out);
  }
  // No zenity, or it could not show a dialog: the desktop's own file chooser.
  PortalAnswer answer = portal_choose_file(request);
  if (answer.kind == PortalAnswer::Kind::Chosen) return std::move(answer.path);
  // An answer that is neither chosen nor unavailable ends without an error.
  if (answer.kind == PortalAnswer::Kind::Unavailable && on_error_) on_error_(kNoFileDialog);
  return std::nullopt;
}

bool NativeFileDialogs::confirm_replace(const std::filesystem::path& path) {
  // --no-markup shows characters such as & and < in a file name as they are.
  const ProgramResult r = run_program({"zenity", "--question", "--no-markup", "--title=Replace File", "--text=" + replace_question(path)});
  // The desktop portal has no question to ask; without one the file is kept.
  if (!r.started && on_error_) on_error_(kept_file_text(path));
  // A yes is exit code 0 from a program that ran; any other outcome keeps the file.
  return r.started && r.exit_code == 0;
}

}  // namespace tolvane_app_shell
