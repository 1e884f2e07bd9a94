// Whether two DOS names stand for one file on the host.
#pragma once

namespace platform {

// True when both names resolve (drive table included) to existing files
// with the same device and inode, whatever the path that leads there.
bool same_file(const char* a, const char* b);

}  // namespace platform
