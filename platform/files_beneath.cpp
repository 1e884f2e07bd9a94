// Names resolved beneath a root held open: openat2 with RESOLVE_BENEATH
// where the kernel has it, else one level at a time with O_NOFOLLOW and the
// links read and followed by hand. Either way a link that would lead out of
// the root is refused in the same step that would have followed it.
#include <fcntl.h>
#include <linux/openat2.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <utility>

#include "platform/files_internal.h"
#include "platform/machine_state.h"

namespace platform {
namespace {

std::deque<std::string> levels_of(const std::string& text) {
  std::deque<std::string> levels;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) levels.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return levels;
}

// The path beneath the root that an absolute link names, when it starts
// with one of the root's names.
std::optional<std::string> beneath_root(const open_root& root, const std::string& absolute) {
  for (const std::string& name : root.names) {
    if (name == "/") return absolute.substr(1);
    if (absolute.compare(0, name.size(), name) == 0 &&
        (absolute.size() == name.size() || absolute[name.size()] == '/'))
      return absolute.substr(name.size());
  }
  return std::nullopt;
}

// The walk: each level opened from the folder above it without following
// a link; a link's text is put in front of the levels still to go, from
// the folder that holds it, or from the root for an absolute text that
// names a place beneath it.
int walk_beneath(const open_root& root, const std::string& relative, bool directory) {
  std::vector<owned_fd> folders;  // from the root down; the root when empty
  auto current = [&] { return folders.empty() ? root.fd.get() : folders.back().get(); };
  std::deque<std::string> pending = levels_of(relative);
  int links = 0;
  while (!pending.empty()) {
    std::string level = std::move(pending.front());
    pending.pop_front();
    if (level == ".") continue;
    if (level == "..") {
      if (folders.empty()) {
        errno = EXDEV;
        return -1;
      }
      folders.pop_back();
      continue;
    }
    bool last = pending.empty();
    int opened = ::openat(current(), level.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC | (last && !directory ? 0 : O_DIRECTORY));
    struct stat info;
    if (opened >= 0 && (::fstat(opened, &info) != 0 || !S_ISLNK(info.st_mode))) {
      if (last) return opened;
      folders.emplace_back(opened);
      continue;
    }
    int open_error = errno;
    if (opened >= 0) ::close(opened);
    std::string text;
    if (!read_link(current(), level, text)) {
      errno = opened >= 0 ? ELOOP : open_error;
      return -1;
    }
    if (++links > MAX_LINKS) {
      errno = ELOOP;
      return -1;
    }
    std::deque<std::string> spliced = levels_of(text);
    if (!text.empty() && text.front() == '/') {
      auto inside = beneath_root(root, text);
      if (!inside) {
        errno = EXDEV;
        return -1;
      }
      spliced = levels_of(*inside);
      folders.clear();
    }
    pending.insert(pending.begin(), spliced.begin(), spliced.end());
  }
  return ::openat(current(), ".", O_PATH | O_CLOEXEC | O_DIRECTORY);
}

// 1 when opened, 0 when the kernel has no openat2, -1 on a failure.
int open_by_kernel(const open_root& root, const std::string& relative, bool directory, int& fd) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC | (directory ? O_DIRECTORY : 0);
  how.resolve = root.confined ? RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS : 0;
  const std::string name = relative.empty() ? "." : relative;
  long got = -1;
  // EAGAIN: a rename elsewhere raced a "..": tried again, then walked.
  for (int attempt = 0; attempt < 3; ++attempt) {
    got = ::syscall(SYS_openat2, root.fd.get(), name.c_str(), &how, sizeof how);
    if (got >= 0 || errno != EAGAIN) break;
  }
  // EPERM: a system-call filter that does not know openat2 (older container
  // runtimes answer so); a name truly refused so is refused by the walk too.
  if (got < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG || errno == EAGAIN)) return 0;
  fd = static_cast<int>(got);
  return got < 0 ? -1 : 1;
}

}  // namespace

bool read_link(int folder, const std::string& name, std::string& text) {
  char buffer[PATH_MAX];
  ssize_t length = ::readlinkat(folder, name.c_str(), buffer, sizeof buffer);
  if (length < 0 || static_cast<std::size_t>(length) >= sizeof buffer) return false;
  text.assign(buffer, static_cast<std::size_t>(length));
  return true;
}

std::optional<open_root> open_root_of(const dos_place& place) {
  open_root root;
  root.confined = place.confined;
  root.fd.reset(::open(place.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root.fd) return std::nullopt;
  root.names.push_back(place.root);
  char real[PATH_MAX];
  if (::realpath(place.root.c_str(), real) && place.root != real) root.names.emplace_back(real);
  return root;
}

int open_beneath(const open_root& root, const std::string& relative, bool directory) {
  int fd = -1;
  if (!walk_only()) {
    int outcome = open_by_kernel(root, relative, directory, fd);
    // The kernel refuses every absolute link, also one that names a place
    // beneath the root: the walk tells them apart.
    if (outcome > 0 || (outcome < 0 && errno != EXDEV)) return fd;
  }
  if (!root.confined) return ::openat(root.fd.get(), relative.empty() ? "." : relative.c_str(), O_PATH | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
  return walk_beneath(root, relative, directory);
}

int reopened(const owned_fd& entry, int flags) {
  const std::string self = "/proc/self/fd/" + std::to_string(entry.get());
  int fd;
  do fd = ::open(self.c_str(), flags);
  while (fd < 0 && errno == EINTR);
  return fd;
}

std::string folder_part(const std::string& relative) {
  std::size_t slash = relative.rfind('/');
  return slash == std::string::npos ? "" : relative.substr(0, slash);
}

std::string last_level(const std::string& relative) {
  std::size_t slash = relative.rfind('/');
  return slash == std::string::npos ? relative : relative.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& level) {
  return folder.empty() ? level : folder + "/" + level;
}

std::optional<std::string> link_destination(const open_root& root, const std::string& folder, const std::string& text) {
  if (text.empty() || text.front() != '/') return joined(folder, text);
  return beneath_root(root, text);
}

void resolved_step() {
  // A copy: the hook may replace itself.
  auto hook = the_machine().drives.resolved_hook;
  if (hook) hook();
}

bool walk_only() { return the_machine().drives.walk_only; }

void resolve_by_walk(bool on) { the_machine().drives.walk_only = on; }

void set_resolved_hook(std::function<void()> hook) { the_machine().drives.resolved_hook = std::move(hook); }

}  // namespace platform
