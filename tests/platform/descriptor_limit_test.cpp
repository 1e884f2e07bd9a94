// A process with no descriptor left: every service that opens something
// says so, instead of a missing file or a refused port.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/pc/tty_line.h"
#include "platform/trace.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_folder.h"

namespace platform {
namespace {

// While it lives, the process can open nothing: its soft limit is lowered
// and every descriptor below it is taken. Both are given back at the end.
class descriptors_used_up {
 public:
  descriptors_used_up() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
    ::setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
    error_ = errno;
  }
  ~descriptors_used_up() {
    for (int fd : taken_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  descriptors_used_up(const descriptors_used_up&) = delete;
  descriptors_used_up& operator=(const descriptors_used_up&) = delete;
  // The errno of the open that found the table full.
  int error() const { return error_; }

 private:
  rlimit saved_{};
  std::vector<int> taken_;
  int error_ = 0;
};

class descriptor_limit_test : public ::testing::Test {
 protected:
  void SetUp() override {
    map_drive('D', root);
    test_support::write_file(root + "/X.BIN", "x");
  }
  void TearDown() override { reset_machine(); }
  test_support::scratch_folder scratch{"ormek_descriptors_"};
  const std::string root = scratch.path().string();
};

TEST_F(descriptor_limit_test, every_file_service_tells_the_limit_and_none_keeps_it_after) {
  const std::string host = root + "/X.BIN";
  struct row {
    const char* what;
    bool (*fails)(const std::string& host);
  } rows[] = {
      {"a read", [](const std::string&) { return file_open("D:\\X.BIN", OPEN_READ | OPEN_BINARY) < 0; }},
      {"a write", [](const std::string&) {
         return file_open("D:\\X.BIN", OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE | OPEN_BINARY) < 0;
       }},
      {"a new file", [](const std::string&) { return file_open("D:\\NEW.BIN", OPEN_WRITE | OPEN_CREATE) < 0; }},
      {"a host path", [](const std::string& path) { return file_open_host(path.c_str(), OPEN_READ) < 0; }},
      {"an existence test", [](const std::string&) { return !file_exists("D:\\X.BIN"); }},
  };
  for (const row& r : rows) {
    {
      descriptors_used_up full;
      ASSERT_EQ(full.error(), EMFILE);
      EXPECT_TRUE(r.fails(host)) << r.what;
      EXPECT_EQ(file_failure(), file_reason::TOO_MANY_OPEN) << r.what;
      EXPECT_EQ(file_error(), TOO_MANY_OPEN_FILES) << r.what;
    }
    // With descriptors free again, a missing file is missing, not "too many".
    EXPECT_FALSE(file_exists("D:\\NONE.BIN")) << r.what;
    EXPECT_EQ(file_failure(), file_reason::NOT_FOUND) << r.what;
    EXPECT_EQ(file_open("D:\\NONE.BIN", OPEN_READ), -1) << r.what;
    EXPECT_EQ(file_failure(), file_reason::NOT_FOUND) << r.what;
  }
  EXPECT_TRUE(file_exists("D:\\X.BIN"));
  EXPECT_EQ(test_support::read_file(host), "x");
}

TEST_F(descriptor_limit_test, a_trace_file_and_a_serial_port_tell_the_limit) {
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal) | ::unlockpt(terminal), 0);
  const std::string port = ::ptsname(terminal);
  trace_refusal trace_why = trace_refusal::NONE;
  tty_refusal port_why = tty_refusal::NONE;
  {
    descriptors_used_up full;
    EXPECT_FALSE(open_trace(root + "/trace", trace_why));
    EXPECT_EQ(open_tty_line(port, 1, port_why), nullptr);
  }
  EXPECT_EQ(trace_why, trace_refusal::TOO_MANY_OPEN);
  EXPECT_EQ(port_why, tty_refusal::TOO_MANY_OPEN);
  EXPECT_EQ(std::string(tty_refusal_text(port_why)).find("trop de fichiers ouverts"), 0u);
  ::close(terminal);
}

}  // namespace
}  // namespace platform
