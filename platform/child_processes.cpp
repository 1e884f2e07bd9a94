/*
 * Runs a function in several forked processes at once and gathers what each writes and how it
 * ends. The children are started first, each with two pipes whose read ends the parent keeps. One
 * poll loop then drains the pipes, and after it the children are waited for in index order.
 */
#include "platform/child_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

struct running_child {
  pid_t pid = -1;
  int pipes[2] = {-1, -1};  // its standard output and error, read side
};

void close_if_open(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// In the child: both streams into the pipes, the body, then the end a
// program's main would have, so that what it holds is given back.
[[noreturn]] void become_child(int out, int err, std::size_t index, const std::function<int(std::size_t)>& body) {
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  close(out);
  close(err);
  std::exit(body(index));
}

bool start_child(running_child& child, std::size_t index, const std::function<int(std::size_t)>& body) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return false;
  }
  // Text still buffered in the parent would be copied by fork and written again, into the child's
  // pipe, when the child exits.
  std::fflush(nullptr);
  child.pid = fork();
  if (child.pid == 0) {
    close(out[0]);
    close(err[0]);
    become_child(out[1], err[1], index, body);
  }
  // The parent must drop its write ends: while one is open, read never reports the end of the
  // pipe.
  close(out[1]);
  close(err[1]);
  child.pipes[0] = out[0];
  child.pipes[1] = err[0];
  if (child.pid > 0) return true;
  close_if_open(child.pipes[0]);
  close_if_open(child.pipes[1]);
  return false;
}

// Reads every pipe until each has come to its end.
void collect(std::vector<running_child>& children, std::vector<child_result>& results) {
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<std::pair<std::size_t, int>> owners;  // child, stream
    for (std::size_t i = 0; i < children.size(); ++i)
      for (int stream = 0; stream < 2; ++stream)
        if (children[i].pipes[stream] >= 0) {
          fds.push_back({children[i].pipes[stream], POLLIN, 0});
          owners.emplace_back(i, stream);
        }
    if (fds.empty()) return;
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (std::size_t k = 0; k < fds.size(); ++k) {
      // A hang-up without data also sets revents; read then returns 0 and the pipe is closed.
      if (fds[k].revents == 0) continue;
      const auto [i, stream] = owners[k];
      char buffer[4096];
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close_if_open(children[i].pipes[stream]);
        continue;
      }
      (stream == 0 ? results[i].out : results[i].err).append(buffer, static_cast<std::size_t>(n));
    }
  }
}

}  // namespace

std::vector<child_result> run_in_children(std::size_t count, const std::function<int(std::size_t)>& body) {
  std::vector<running_child> children(count);
  std::vector<child_result> results(count);
  for (std::size_t i = 0; i < count; ++i)
    if (!start_child(children[i], i, body)) {
      // The child's pid and pipes are all negative here, so collect and the wait below pass over
      // it.
      results[i].exit_code = 127;
      results[i].err = "cannot start a process\n";
    }
  // Draining comes before waiting: a child with more output than a pipe holds blocks in its write
  // and would not end.
  collect(children, results);
  for (std::size_t i = 0; i < count; ++i) {
    if (children[i].pid <= 0) continue;
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(children[i].pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (ended < 0) {
      results[i].exit_code = 127;
      continue;
    }
    // Only the low 8 bits of the body's value arrive: 256 reads as 0. After a signal exit_code
    // stays 0, so callers must look at signal too.
    if (WIFEXITED(status)) results[i].exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) results[i].signal = WTERMSIG(status);
  }
  return results;
}

}  // namespace platform
