// DOS names to host paths: the drive table, the current folder, "." and "..",
// the code page and the letter case.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/files_internal.h"
#include "platform/machine_state.h"

namespace platform {
namespace {

drive_table& drives() { return the_machine().drives; }

int drive_index(char letter) {
  int upper = std::toupper(static_cast<unsigned char>(letter));
  return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Bytes DOS does not take in a name. Bytes 0x80-0x9F are the control
// characters of ISO-8859-1.
bool refused(unsigned char c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || std::strchr("*?\"<>|:", c) != nullptr;
}

std::string to_utf8(const std::string& dos) {
  std::string host;
  for (char ch : dos) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      host += ch;
    } else {
      host += static_cast<char>(0xC0 | (c >> 6));
      host += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return host;
}

unsigned char upper_case(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  return c;
}

// A host name back in the code page, in upper case, for comparing names as
// DOS does; nothing for a name that the code page cannot spell.
std::optional<std::string> dos_key(const std::string& host) {
  std::string key;
  for (std::size_t i = 0; i < host.size(); ++i) {
    auto c = static_cast<unsigned char>(host[i]);
    if (c >= 0x80) {
      if ((c != 0xC2 && c != 0xC3) || i + 1 >= host.size()) return std::nullopt;
      auto next = static_cast<unsigned char>(host[++i]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = static_cast<unsigned char>(((c & 0x1F) << 6) | (next & 0x3F));
    }
    key += static_cast<char>(upper_case(c));
  }
  return key;
}

// The entry of the folder (a descriptor) that a level names: the level
// itself when it exists as typed, else the first in sorted order of the
// entries that differ from it only in letter case; nothing when there is none.
std::optional<std::string> matching_entry(int folder, const std::string& level) {
  struct stat info;
  if (::fstatat(folder, level.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return level;
  auto wanted = dos_key(level);
  int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) ::close(listing);
    return std::nullopt;
  }
  std::optional<std::string> found;
  while (dirent* entry = wanted ? ::readdir(dir) : nullptr) {
    std::string name = entry->d_name;
    if (dos_key(name) == wanted && (!found || name < *found)) found = name;
  }
  ::closedir(dir);
  return found;
}

// The levels spelt as the entries beneath the root spell them, each folder
// listed through a descriptor reached beneath the root, so that no folder
// outside it is read; from the first level that matches nothing on, the
// levels stay as typed.
std::string matched_levels(const open_root& root, const std::vector<std::string>& levels) {
  std::string relative;
  bool matching = true;
  for (const std::string& level : levels) {
    std::string entry = level;
    if (matching) {
      owned_fd folder(open_beneath(root, relative, true));
      auto found = folder ? matching_entry(folder.get(), level) : std::nullopt;
      matching = found.has_value();
      if (found) entry = *found;
    }
    relative = joined(relative, entry);
  }
  return relative;
}

// The real folder of the mapped drive that holds folder, the deepest one
// when drives nest.
std::optional<std::string> drive_holding(const std::string& folder) {
  std::optional<std::string> best;
  for (const auto& mapped : drives().folders) {
    char real[PATH_MAX];
    if (!mapped || !::realpath(mapped->c_str(), real)) continue;
    const std::string root = real;
    bool holds = root == "/" || (folder.compare(0, root.size(), root) == 0 &&
                                 (folder.size() == root.size() || folder[root.size()] == '/'));
    if (holds && (!best || root.size() > best->size())) best = root;
  }
  return best;
}

void split_levels(const std::string& text, std::vector<std::string>& levels, bool from_dos) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(from_dos ? "\\/" : "/", start);
    if (end == std::string::npos) end = text.size();
    std::string level = text.substr(start, end - start);
    if (level == "..") {
      if (!levels.empty()) levels.pop_back();
    } else if (!level.empty() && level != ".") {
      levels.push_back(from_dos ? to_utf8(level) : level);
    }
    start = end + 1;
  }
}

}  // namespace

std::optional<dos_place> place_of_dos_name(const char* name, bool current_folder_root) {
  std::string text = name;
  if (text.empty() || text.size() >= PATH_MAX) return std::nullopt;
  dos_place place;
  std::vector<std::string> levels;
  std::size_t start = 0;
  if (text.size() >= 2 && text[1] == ':' && !current_folder_root) {
    auto folder = drive_index(text[0]) >= 0 ? drive_folder(text[0]) : std::nullopt;
    if (!folder) return std::nullopt;
    // The drive's root is its only current folder here: "C:X.BIN" is there.
    place.root = without_trailing_slashes(*folder);
    start = 2;
  } else {
    char buffer[PATH_MAX];
    if (!::getcwd(buffer, sizeof buffer)) return std::nullopt;
    std::string current = buffer;
    auto drive = current_folder_root ? std::nullopt : drive_holding(current);
    place.root = drive.value_or(current);
    if (drive && text.front() != '\\' && text.front() != '/') split_levels(current.substr(drive->size()), levels, false);
  }
  std::string rest = text.substr(start);
  if (std::any_of(rest.begin(), rest.end(), [](char c) { return refused(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  split_levels(rest, levels, true);
  auto root = open_root_of(place);
  if (root) {
    place.relative = matched_levels(*root, levels);
  } else {
    for (const std::string& level : levels) place.relative = joined(place.relative, level);
  }
  return place;
}

std::optional<std::string> drive_folder(char letter) {
  int index = drive_index(letter);
  if (index < 0) return std::nullopt;
  return drives().folders[static_cast<std::size_t>(index)];
}

void map_drive(char letter, const std::string& folder) {
  int index = drive_index(letter);
  if (index < 0) return;
  auto& entry = drives().folders[static_cast<std::size_t>(index)];
  if (folder.empty())
    entry.reset();
  else
    entry = folder;
}

std::optional<std::string> host_path(const char* name) {
  auto place = place_of_dos_name(name);
  if (!place) return std::nullopt;
  if (place->relative.empty()) return place->root;
  return (place->root == "/" ? "" : place->root) + "/" + place->relative;
}

}  // namespace platform
