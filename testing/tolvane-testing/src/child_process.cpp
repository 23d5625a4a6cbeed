/*
 * Runs a function in a forked process and reports its text, its peak memory and whether it exited
 * normally, so a crash or a memory peak stays out of the caller.
 */
#include "tolvane_testing/child_process.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tolvane_testing {

ChildOutcome run_in_child(const std::function<std::string()>& body, bool as_user) {
  int fds[2];
  if (::pipe(fds) != 0) return {"no pipe"};
  const pid_t child = ::fork();
  if (child < 0) return {"no child"};
  if (child == 0) {
    ::close(fds[0]);
    // The group goes first, because after setuid the process may no longer change it.
    if (as_user && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const std::string text = body();
    (void)!::write(fds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildOutcome out;
  char chunk[512];
  // Drains the pipe before waiting; a child blocked on a full pipe would otherwise never exit.
  for (ssize_t n; (n = ::read(fds[0], chunk, sizeof chunk)) > 0;) out.text.append(chunk, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  out.peak_kb = usage.ru_maxrss;
  out.exited = WIFEXITED(status);
  return out;
}

}  // namespace tolvane_testing
