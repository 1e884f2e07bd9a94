// What the file services share inside the platform: names resolved to host
// paths under their root, and replacements written beside their target.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct resolved_name {
  std::string path;  // the host path the name reaches
  std::string root;  // the folder it may not leave: its drive's, or the current one
};

// Nothing when the name is refused or its drive has no mapping.
std::optional<resolved_name> resolve_dos_name(const char* name);
// True when path is root or lies under it (both real paths).
bool path_inside(const std::string& path, const std::string& root);
std::optional<std::string> real_path(const std::string& path);
// The folder part of a host path ("/" for an entry of the root).
std::string folder_of(const std::string& path);

// The write side of the file services. Each returns -1 (or false) on a
// failure, with a DOS error code in error where it takes one.
int begin_replacement(const std::string& target, bool keep_tail, int& error);
bool is_replacement(int handle);
void spoil_replacement(int handle);
int commit_replacement(int handle);
void discard_replacement(int handle);
int set_replacement_mode(int handle, unsigned mode);

}  // namespace platform
