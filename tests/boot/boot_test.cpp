// The start of ORMEKDOS, qx3 and INSTALL with bad settings: one line on stderr,
// exit code 2, and nothing sent to the terminal. Each case runs in a child
// with its own environment.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "boot/boot.h"

namespace boot {
namespace {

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

// Runs start in a child with both ports wired to nothing and name=value,
// standard input not a terminal.
outcome run_with(const char* name, const char* value, const std::function<void()>& start) {
  int out[2], err[2];
  outcome result;
  if (pipe(out) != 0 || pipe(err) != 0) return result;
  pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    setenv("ORMEK_COM1", "none", 1);
    setenv("ORMEK_COM2", "none", 1);
    setenv(name, value, 1);
    start();
    _exit(0);
  }
  close(out[1]);
  close(err[1]);
  result.err = read_all(err[0]);
  result.out = read_all(out[0]);
  close(out[0]);
  close(err[0]);
  waitpid(child, &result.status, 0);
  return result;
}

void expect_refused_by(const outcome& result, const std::string& start_of_line, const char* name) {
  ASSERT_TRUE(WIFEXITED(result.status)) << name;
  EXPECT_EQ(WEXITSTATUS(result.status), 2) << name;
  EXPECT_TRUE(result.err.starts_with(start_of_line)) << name << ": " << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << name << ": " << result.err;
  EXPECT_EQ(result.out, "") << name;
}

TEST(boot_test, a_bad_setting_is_refused_before_the_screen_is_taken) {
  struct row {
    const char* name;
    const char* value;
  } rows[] = {
      {"ORMEK_COM1", "sim:type=99"}, {"ORMEK_COM2", ""},
      {"ORMEK_COM1", "sim:source=/nonexistent-folder/source.bin"},
      {"ORMEK_DRIVE_C", "/nonexistent-folder"}, {"ORMEK_DRIVE_Q", "/etc/passwd"},
      {"ORMEK_WINDOWS", "4"}, {"ORMEK_TRACE", "/nonexistent-folder/trace"},
  };
  for (const row& r : rows)
    expect_refused_by(run_with(r.name, r.value, start_ormekdos), std::string(r.name) + " : ", r.name);
}

// qx3's --port stands in for ORMEK_COM1: a chip file it cannot use is
// refused by the option, not by the setting it replaced.
TEST(boot_test, a_chip_file_that_cannot_be_used_is_refused_by_the_port_option) {
  auto qx3 = [] {
    std::array<port_wiring, 2> wired;
    const auto error = start_qx3("sim:source=/nonexistent-folder/source.bin", wired);
    std::fprintf(stderr, "%s\n", error.value_or("started").c_str());
    std::exit(error ? 2 : 0);
  };
  expect_refused_by(run_with("ORMEK_COM1", "sim", qx3), "--port : valeur refus\xC3\xA9" "e \"sim:source=", "--port");
}

// INSTALL has no serial port: its COM settings are never read, so the start
// goes on to the terminal, which a pipe is not.
TEST(boot_test, install_ignores_the_com_settings_and_refuses_the_others) {
  auto install = [] { execl(INSTALL_PROGRAM, "INSTALL", static_cast<char*>(nullptr)); };
  const std::string no_terminal = "Il faut un terminal";
  expect_refused_by(run_with("ORMEK_COM1", "sim:type=9999", install), no_terminal, "ORMEK_COM1");
  expect_refused_by(run_with("ORMEK_COM2", "", install), no_terminal, "ORMEK_COM2");
  expect_refused_by(run_with("ORMEK_WINDOWS", "4", install), "ORMEK_WINDOWS : ", "ORMEK_WINDOWS");
}

}  // namespace
}  // namespace boot
