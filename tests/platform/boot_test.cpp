// boot() with a bad setting: one line on stderr, exit code 2, and nothing
// sent to the terminal. Each case runs in a child with its own environment.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/setup/boot.h"

namespace platform {
namespace {

// Runs boot() in a forked child with one environment variable set badly, and gathers its exit
// status and both output streams through pipes. The child makes its own environment changes, so
// neither they nor the exit reach the test process. The parent reads both pipes to their end
// before it waits for the child.
struct outcome {
  int status = 0;
  std::string out, err;
};

std::string read_all(int fd) {
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

outcome boot_with(const char* name, const char* value) {
  int out[2], err[2];
  outcome result;
  if (pipe(out) != 0 || pipe(err) != 0) return result;
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    // Both ports start as "none" so that no real device is touched; the case's own variable is set
    // last and may replace one of them.
    setenv("ORMEK_COM1", "none", 1);
    setenv("ORMEK_COM2", "none", 1);
    setenv(name, value, 1);
    boot(program_kind::ORMEKDOS);
    // Reached only if boot() returns, that is, if the setting was accepted; status 0 then fails
    // the check for 2.
    _exit(0);
  }
  // The parent must give up its copies of the write ends, or read_all would never see end of file.
  close(out[1]);
  close(err[1]);
  result.err = read_all(err[0]);
  result.out = read_all(out[0]);
  close(out[0]);
  close(err[0]);
  waitpid(child, &result.status, 0);
  return result;
}

TEST(boot_test, a_bad_setting_is_refused_before_the_screen_is_taken) {
  struct row {
    const char* name;
    const char* value;
  } rows[] = {
      {"ORMEK_COM1", "sim:type=99"}, {"ORMEK_COM2", ""},
      {"ORMEK_DRIVE_C", "/nonexistent-folder"}, {"ORMEK_DRIVE_Q", "/etc/passwd"},
      {"ORMEK_WINDOWS", "4"}, {"ORMEK_TRACE", "/nonexistent-folder/trace"},
  };
  for (const row& r : rows) {
    outcome result = boot_with(r.name, r.value);
    ASSERT_TRUE(WIFEXITED(result.status)) << r.name;
    EXPECT_EQ(WEXITSTATUS(result.status), 2) << r.name;
    EXPECT_TRUE(result.err.starts_with(std::string(r.name) + " : ")) << r.name << ": " << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << r.name << ": " << result.err;
    EXPECT_EQ(result.out, "") << r.name;
  }
}

}  // namespace
}  // namespace platform
