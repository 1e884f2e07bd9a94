// libFuzzer target for the JEDEC reader: any file content must load without
// touching memory outside the fuse map, leave columns 72..79 alone and keep
// bits 4..7 clear.
#include "buffer/buffer_files.h"
#include "buffer/prog_buffer.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {
constexpr std::uint8_t SENTINEL = 0xA5;
std::string input_path;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  input_path = "/tmp/ormek_fuzz_jedec_" + std::to_string(getpid()) + ".jed";
  // A normal end removes the scratch file; after a crash it stays for a look.
  std::atexit([] { std::remove(input_path.c_str()); });
  // The "erreur xy jedec" message waits for a key: always have one ready.
  platform::set_key_wait_hook([] { platform::push_key('k'); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(input_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  for (auto& row : fuse_map)
    for (int c = FUSE_COLUMNS; c < FUSE_ROW_STRIDE; ++c) row[c] = SENTINEL;
  platform::reset_console();
  int handle = platform::file_open_host(input_path.c_str(), platform::OPEN_READ);
  if (handle < 0 || !read_jedec_handle(handle)) std::abort();
  platform::file_close(handle);
  for (auto& row : fuse_map)
    for (int c = 0; c < FUSE_ROW_STRIDE; ++c)
      if (c < FUSE_COLUMNS ? (row[c] & 0xF0) != 0 : row[c] != SENTINEL) std::abort();
  return 0;
}
