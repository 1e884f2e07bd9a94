// What the file services share inside the platform: names placed beneath
// a root held open, and replacements written in their folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/owned_fd.h"

namespace platform {

// Where a name lies: the folder it may not leave, and the way beneath it.
struct dos_place {
  std::string root;      // a host folder: the drive's, the current one, or "/" for a host path
  bool confined = true;  // false for a host path, which goes wherever its links lead
  std::string relative;  // host names joined by "/", "." and ".." resolved; empty for the root
};

// Nothing when the name is refused or its drive has no mapping. With
// current_folder_root the current folder is the root, whatever drive holds it.
std::optional<dos_place> place_of_dos_name(const char* name, bool current_folder_root = false);

// A root held open, with the texts an absolute link may start with and
// still lead beneath it: the folder as it was named and its real path.
struct open_root {
  owned_fd fd;
  std::vector<std::string> names;
  bool confined = true;
};
std::optional<open_root> open_root_of(const dos_place& place);

// An O_PATH descriptor of relative ("" is the root itself), reached from the
// root in one step: a link is followed while it stays beneath the root, and
// the resolution fails with EXDEV (or ELOOP) as soon as it would leave it.
// -1 with errno on a failure.
int open_beneath(const open_root& root, const std::string& relative, bool directory);

// A new descriptor, opened with flags, of the file that entry (an O_PATH
// descriptor) holds; -1 with errno on a failure.
int reopened(const owned_fd& entry, int flags);

// As many links as the kernel follows in one name.
constexpr int MAX_LINKS = 40;

// The text of the link name in folder; false when it is none or too long.
bool read_link(int folder, const std::string& name, std::string& text);

// The folder part and the last level of a relative path ("" and the path
// for a level of the root).
std::string folder_part(const std::string& relative);
std::string last_level(const std::string& relative);
std::string joined(const std::string& folder, const std::string& level);
// The path beneath the root that a link's text leads to from folder;
// nothing for an absolute text that starts with none of the root's names.
std::optional<std::string> link_destination(const open_root& root, const std::string& folder, const std::string& text);

// Runs the tests' hook, if any, between resolving a name and using it.
void resolved_step();
bool walk_only();

// Records why the last file service failed.
void note_failure(file_reason reason);
file_reason write_failure_of(int error_number);

// The write side of the file services: a replacement of name in folder (a
// descriptor of it). -1 on a failure, with a DOS error code in error.
int begin_replacement(owned_fd folder, const std::string& name, bool keep_tail, int& error);
bool is_replacement(int handle);
void spoil_replacement(int handle, int error_number);
int commit_replacements(const int* handles, std::size_t count, std::size_t& failed);
void discard_replacement(int handle);
int set_replacement_mode(int handle, unsigned mode);

}  // namespace platform
