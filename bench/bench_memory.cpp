// Peak resident memory of ORMEKDOS during a 27256 program-and-verify, run as
// a user runs it: the built program in a pseudo-terminal of 80x25, driven by
// keys, the screen read from what it writes. Twice: with the module on
// qx3sim behind a pseudo-terminal, where only ORMEKDOS's own memory counts,
// and with the simulated module inside ORMEKDOS (sim:), where the module's
// chips and state count too.
//
// Usage: bench_memory [BUILD_DIR]; BUILD_DIR (or $ORMEK_BUILD) holds bin/,
// ORMEKDOS.HLP and DEMO.BIN, and defaults to the folder above this program.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr long GOAL_KIB = 4096;
constexpr int COLUMNS = 80, ROWS = 25;

double now_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// What an 80x25 terminal shows of the bytes the program writes: enough of
// the control sequences (cursor position, cursor forward, erase screen) to
// put each character in its cell, so that a text is found whole even when
// the front end redrew only the cells that changed. A character beyond
// ASCII takes one cell and reads as '?'.
class screen_reader {
 public:
  screen_reader() { clear(); }

  void feed(const char* data, std::size_t size) {
    pending_.append(data, size);
    std::size_t i = 0;
    while (i < pending_.size()) {
      unsigned char byte = pending_[i];
      if (byte == 0x1B) {
        std::size_t end = escape_end(i);
        if (end == std::string::npos) break;
        if (pending_[i + 1] == '[') control_sequence(pending_.substr(i + 2, end - i - 3), pending_[end - 1]);
        i = end;
      } else if (byte >= 0x80) {
        std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (i + length > pending_.size()) break;
        put('?');
        i += length;
      } else {
        if (byte == '\r') column_ = 0;
        else if (byte == '\n') row_ = std::min(row_ + 1, ROWS - 1);
        else if (byte == '\b') column_ = std::max(column_ - 1, 0);
        else if (byte >= 0x20 && byte != 0x7F) put(static_cast<char>(byte));
        ++i;
      }
    }
    pending_.erase(0, i);
  }

  bool shows(const std::string& text) const {
    for (const std::string& line : lines_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  void clear() { lines_.assign(ROWS, std::string(COLUMNS, ' ')); }

  void put(char c) {
    lines_[row_][column_] = c;
    if (column_ < COLUMNS - 1) ++column_;
  }

  // Index just past the escape sequence starting at i; npos while incomplete.
  std::size_t escape_end(std::size_t i) const {
    if (i + 1 >= pending_.size()) return std::string::npos;
    if (pending_[i + 1] != '[') return i + 2;
    for (std::size_t j = i + 2; j < pending_.size(); ++j) {
      unsigned char c = pending_[j];
      if (c >= 0x40 && c <= 0x7E) return j + 1;
    }
    return std::string::npos;
  }

  void control_sequence(const std::string& parameters, char final) {
    if (!parameters.empty() && parameters[0] == '?') return;
    int first = 0, second = 0;
    std::sscanf(parameters.c_str(), "%d;%d", &first, &second);
    if (final == 'H') {
      row_ = std::clamp(first, 1, ROWS) - 1;
      column_ = std::clamp(second, 1, COLUMNS) - 1;
    } else if (final == 'C') {
      column_ = std::min(column_ + std::max(first, 1), COLUMNS - 1);
    } else if (final == 'J' && first == 2) {
      clear();
    }
  }

  std::vector<std::string> lines_;
  std::string pending_;
  int row_ = 0, column_ = 0;
};

// ORMEKDOS in a pseudo-terminal of 80x25 in its own folder.
class program_in_pty {
 public:
  program_in_pty(const fs::path& program, const fs::path& folder, const std::vector<std::string>& settings) {
    std::vector<std::string> environment = {"TERM=xterm", "LANG=C", "HOME=" + folder.string(),
                                            "PATH=/usr/bin:/bin"};
    environment.insert(environment.end(), settings.begin(), settings.end());
    winsize size{};
    size.ws_col = COLUMNS;
    size.ws_row = ROWS;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      std::vector<char*> envp;
      for (std::string& entry : environment) envp.push_back(entry.data());
      envp.push_back(nullptr);
      std::string path = program.string();
      char* argv[] = {path.data(), nullptr};
      if (chdir(folder.c_str()) == 0) execve(path.c_str(), argv, envp.data());
      _exit(127);
    }
  }

  ~program_in_pty() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return pid_ > 0; }

  // Reads what the program writes for the given time; false once it ended.
  bool pump(double seconds) {
    double end = now_seconds() + seconds;
    do {
      pollfd p{master_, POLLIN, 0};
      int wait_ms = static_cast<int>(std::max(0.0, end - now_seconds()) * 1000);
      if (poll(&p, 1, wait_ms) <= 0) continue;
      char data[4096];
      ssize_t got = read(master_, data, sizeof data);
      if (got <= 0) return false;  // EIO: the program closed the terminal
      screen_.feed(data, static_cast<std::size_t>(got));
    } while (now_seconds() < end);
    return true;
  }

  bool wait_for(const std::string& text, double timeout) {
    double end = now_seconds() + timeout;
    while (!screen_.shows(text)) {
      if (now_seconds() >= end || !pump(0.02)) return screen_.shows(text);
    }
    return true;
  }

  // A lone Escape is taken as such after 50 ms without a further byte, so
  // every key gets a moment before the next one.
  void key(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return;
    pump(0.1);
  }

  // Waits for the program's end; its peak resident memory in KiB, or -1.
  long peak_kib(double timeout) {
    double end = now_seconds() + timeout;
    while (now_seconds() < end) {
      pump(0.05);
      int status = 0;
      rusage usage{};
      pid_t done = wait4(pid_, &status, WNOHANG, &usage);
      if (done == pid_) {
        ended_ = true;
        // ru_maxrss is the maximum over the child's life: before its exec it
        // was a copy of this small bench, far below the program's own peak.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
      }
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  screen_reader screen_;
};

// qx3sim on a pseudo-terminal of its own; path() is the side ORMEKDOS opens.
class simulator_process {
 public:
  explicit simulator_process(const fs::path& program) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execl(program.c_str(), program.c_str(), "type=27256", "pace=fast", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') path_ += c;
    close(out[0]);
  }

  ~simulator_process() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  const std::string& path() const { return path_; }

 private:
  pid_t pid_ = -1;
  std::string path_;
};

struct run_result {
  long peak_kib = -1;
  double program_and_verify_seconds = 0;
  std::string failure;
};

// Load DEMO.BIN, program and verify the destination, quit: as a user types it.
run_result program_and_verify(const fs::path& build, const std::vector<std::string>& settings) {
  run_result result;
  char folder_template[] = "/tmp/bench_memory.XXXXXX";
  if (!mkdtemp(folder_template)) {
    result.failure = "no temporary folder";
    return result;
  }
  fs::path folder = folder_template;
  std::error_code error;
  fs::copy_file(build / "ORMEKDOS.HLP", folder / "ORMEKDOS.HLP", error);
  if (!error) fs::copy_file(build / "DEMO.BIN", folder / "DEMO.BIN", error);
  if (error) {
    result.failure = "cannot copy ORMEKDOS.HLP and DEMO.BIN from " + build.string();
    fs::remove_all(folder, error);
    return result;
  }
  {
    program_in_pty program(build / "bin" / "ORMEKDOS", folder, settings);
    // Keys as a user types them, each followed by what the screen then shows.
    auto step = [&](const std::string& keys, const std::string& awaited, double timeout) {
      program.key(keys);
      if (result.failure.empty() && !program.wait_for(awaited, timeout))
        result.failure = "\"" + awaited + "\" never showed";
      return result.failure.empty();
    };
    if (!program.started()) {
      result.failure = "forkpty failed";
    } else if (program.wait_for("ESC : SORTIE DE L AIDE", 15) && step("\x1b", "CONTENU DU BUFFER : VIDE", 5) &&
               step("l\r", "Fichier eprom", 5) && step("DEMO.BIN\r", "FICHIER EPROM CHARGE", 5)) {
      program.key("y");
      double start = now_seconds();
      if (step("\r", "EPROM DESTINATION VERIFIEE", 300)) {
        result.program_and_verify_seconds = now_seconds() - start;
        program.key("q\r");
        result.peak_kib = program.peak_kib(10);
        if (result.peak_kib < 0) result.failure = "ORMEKDOS did not end with exit code 0";
      }
    } else if (result.failure.empty()) {
      result.failure = "the help never showed";
    }
  }
  fs::remove_all(folder, error);
  return result;
}

bool report(const char* where, const run_result& run) {
  char value[128];
  if (run.failure.empty())
    std::snprintf(value, sizeof value, "%ld KiB (program-and-verify %.2f s)", run.peak_kib,
                  run.program_and_verify_seconds);
  else
    std::snprintf(value, sizeof value, "failed: %s", run.failure.c_str());
  bool ok = run.failure.empty() && run.peak_kib <= GOAL_KIB;
  std::printf("| ORMEKDOS peak resident memory, 27256 program-and-verify, %s | %s | <= %ld KiB | %s |\n", where,
              value, GOAL_KIB, ok ? "yes" : "NO");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path build;
  if (argc > 1) build = argv[1];
  else if (const char* env = std::getenv("ORMEK_BUILD")) build = env;
  else build = fs::canonical("/proc/self/exe").parent_path().parent_path();

  bool ok = true;
  {
    simulator_process simulator(build / "bin" / "qx3sim");
    run_result run;
    if (simulator.path().rfind("/dev/", 0) != 0) run.failure = "qx3sim gave no pseudo-terminal";
    else run = program_and_verify(build, {"ORMEK_COM1=" + simulator.path(), "ORMEK_COM2=none"});
    ok = report("module on qx3sim", run) && ok;
  }
  ok = report("module in-process (sim:)",
              program_and_verify(build, {"ORMEK_COM1=sim:type=27256,pace=fast", "ORMEK_COM2=none"})) &&
       ok;
  return ok ? 0 : 1;
}
