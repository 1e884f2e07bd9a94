// The installed data folder, found from the running program's own path, so
// that an installation under any prefix (or a staged DESTDIR) works as is.
#include "platform/share_folder.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string installed_data_file(const std::string& name) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return "";
  return (program.parent_path().parent_path() / "share" / "ormek" / name).string();
}

}  // namespace platform
