// The KERNEL calls: the Windows version, starting a program, procedure
// instances.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine_state.h"
#include "platform/settings.h"
#include "platform/windows/text_windows.h"
#include "platform/windows/windows_api.h"

namespace platform {
namespace {

windows_state& kernel() { return the_machine().windows; }

// The instance handle WinExec gives a program it started: any value above
// 31 means success to the caller.
constexpr UINT STARTED_INSTANCE = 0x21;

UINT windows_error(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EACCES:
    case EPERM: return 5;
    case ENOMEM:
    case EAGAIN: return 8;
    case ENOEXEC: return 11;
    default: return 0;
  }
}

// A program name without a folder is taken from the current folder, as
// Windows looks there first.
std::string program_path(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  if (name.size() >= 2 && name[1] == ':') return host_path(name.c_str()).value_or(name);
  if (name.find('\\') != std::string::npos) {
    std::string path = name;
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }
  return "./" + name;
}

void report_errno(int fd) {
  int error = errno;
  ssize_t ignored = ::write(fd, &error, sizeof error);
  (void)ignored;
}

}  // namespace

HINSTANCE program_instance() {
  static instance_object* const instance = reinterpret_cast<instance_object*>(std::uintptr_t{0x1000});
  return instance;
}

int live_proc_instances() { return kernel().proc_instances; }

}  // namespace platform

DWORD GetVersion() {
  auto version = platform::windows_setting().value_or(platform::windows_version{3, 10});
  return static_cast<DWORD>((version.major & 0xFF) | ((version.minor & 0xFF) << 8));
}

UINT WinExec(LPCSTR command_line, UINT) {
  std::istringstream words{command_line ? command_line : ""};
  std::vector<std::string> arguments;
  for (std::string word; words >> word;) arguments.push_back(word);
  if (arguments.empty()) return 2;
  std::string path = platform::program_path(arguments[0]);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // The program is started by a short-lived intermediate child, so it is
  // not ours to wait for; a close-on-exec pipe carries back why exec failed.
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return 8;
  pid_t child = ::fork();
  if (child < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return 8;
  }
  if (child == 0) {
    ::close(pipe_fds[0]);
    pid_t program = ::fork();
    if (program == 0) {
      // A session of its own: the program outlives the installer and its
      // terminal's hang-up.
      ::setsid();
      ::execv(path.c_str(), argv.data());
      platform::report_errno(pipe_fds[1]);
      ::_exit(127);
    }
    if (program < 0) platform::report_errno(pipe_fds[1]);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  do got = ::read(pipe_fds[0], &error, sizeof error);
  while (got < 0 && errno == EINTR);
  ::close(pipe_fds[0]);
  return got == static_cast<ssize_t>(sizeof error) ? platform::windows_error(error) : platform::STARTED_INSTANCE;
}

FARPROC MakeProcInstance(FARPROC procedure, HINSTANCE) {
  ++platform::kernel().proc_instances;
  return procedure;
}

void FreeProcInstance(FARPROC) { --platform::kernel().proc_instances; }
