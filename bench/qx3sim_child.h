// qx3sim started beside a benchmark, on a pseudo-terminal of its own: the
// benchmark opens .path as a host tty, as ORMEKDOS does with ORMEK_COM1.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace bench {

class qx3sim_child {
 public:
  // Runs the program, by default bin/qx3sim from the build folder above
  // this program's folder.
  explicit qx3sim_child(const std::vector<std::string>& options, const std::filesystem::path& executable = built_qx3sim()) {
    const std::string program = executable.string();
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(out[1], 1);
      dup2(null, 2);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& o : options) argv.push_back(const_cast<char*>(o.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    // The first line it prints is the path.
    char c = 0;
    pollfd p{out[0], POLLIN, 0};
    while (poll(&p, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') path += c;
    close(out[0]);
  }
  ~qx3sim_child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  qx3sim_child(const qx3sim_child&) = delete;
  qx3sim_child& operator=(const qx3sim_child&) = delete;

  std::string path;

 private:
  static std::filesystem::path built_qx3sim() {
    return build_folder() / "bin" / "qx3sim";
  }

  pid_t pid_ = -1;
};

}  // namespace bench
