// A scratch folder for a test or a benchmark: made fresh under the
// temporary directory, removed with all it holds when the object goes, also
// after a failed assertion or a test that took the write permission away.
#pragma once

#include <filesystem>
#include <string>

namespace test_support {

class scratch_folder {
 public:
  // The folder's name starts with prefix; throws when it cannot be made.
  explicit scratch_folder(const std::string& prefix);
  ~scratch_folder();
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
