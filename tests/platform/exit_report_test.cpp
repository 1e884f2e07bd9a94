// The exit report runs as the program leaves with a code other than 0, and
// carries the context it was given: a child process leaves, and what its
// report wrote to a pipe is read by the parent.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/machine.h"

namespace platform {
namespace {

struct way {
  int code;
  const char* reported;  // what the report wrote, "" for nothing
};

TEST(exit_report, runs_with_its_context_only_for_a_code_other_than_0) {
  const way ways[] = {{0, ""}, {1, "COM1 1"}, {3, "COM1 3"}};
  for (const way& w : ways) {
    SCOPED_TRACE(w.code);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_ends[0]);
      const std::string port = "COM1";
      const int out = pipe_ends[1];
      set_exit_report([port, out](int code) {
        const std::string line = port + " " + std::to_string(code);
        if (::write(out, line.data(), line.size()) < 0) ::_exit(9);
      });
      exit_program(w.code);
    }
    ::close(pipe_ends[1]);
    std::string reported;
    char bytes[64];
    ssize_t got;
    while ((got = ::read(pipe_ends[0], bytes, sizeof bytes)) > 0) reported.append(bytes, static_cast<std::size_t>(got));
    ::close(pipe_ends[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), w.code);
    EXPECT_EQ(reported, w.reported);
  }
}

}  // namespace
}  // namespace platform
