// A host whose kernel predates epoll_pwait2 (Linux 5.11): in a child
// process that a seccomp filter gives ENOSYS for it, a wait still sleeps
// instead of spinning, and input still ends it.
#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <ctime>

#include "platform/clock.h"
#include "platform/machine.h"
#include "pipe_source.h"

namespace platform {
namespace {

bool refuse_epoll_pwait2() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_epoll_pwait2, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// What the child found, as its exit code.
enum child_result { WAITED_WELL = 0, NO_FILTER = 2, SPUN = 3, WOKE_EARLY = 4, INPUT_MISSED = 5 };

int wait_without_epoll_pwait2() {
  if (!refuse_epoll_pwait2()) return NO_FILTER;
  reset_machine();
  use_real_clock();
  pipe_source source;
  add_host_source(&source);
  // 200 ms with nothing to read: asleep, and not a millisecond short.
  const micros start = now_us();
  const double cpu_start = cpu_seconds();
  wait_until(start + 200'000, true);
  if (now_us() < start + 200'000) return WOKE_EARLY;
  if (cpu_seconds() - cpu_start > 0.05) return SPUN;
  // A byte that is there ends the next wait at once.
  if (write(source.ends[1], "x", 1) != 1) return INPUT_MISSED;
  const micros before = now_us();
  wait_until(before + 5'000'000, true);
  if (source.got.empty() || now_us() - before > 1'000'000) return INPUT_MISSED;
  remove_host_source(&source);
  return WAITED_WELL;
}

TEST(old_kernel_test, a_wait_sleeps_and_wakes_for_input_without_epoll_pwait2) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(wait_without_epoll_pwait2());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
  if (WEXITSTATUS(status) == NO_FILTER) GTEST_SKIP() << "this host refuses a seccomp filter";
  EXPECT_EQ(WEXITSTATUS(status), WAITED_WELL) << "2 no filter, 3 spun, 4 woke early, 5 input missed";
}

}  // namespace
}  // namespace platform
