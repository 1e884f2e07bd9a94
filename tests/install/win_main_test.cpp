#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "install/windows/windows_installer.h"
#include "install_fixture.h"
#include "platform/settings.h"
#include "platform/windows/text_windows.h"

namespace {

const std::string ESC = "\x1b";
const std::string SHIFT_TAB = extended(platform::SCAN_SHIFT_TAB);
const std::string ALT_F4 = extended(platform::SCAN_ALT_F4);

class win_main_test : public install_fixture {
 protected:
  void TearDown() override {
    platform::set_windows_setting(std::nullopt);
    install_fixture::TearDown();
  }

  // A setup.exe that tells a FIFO it was started, and with which name.
  void write_setup_program() {
    write_file(package / "setup.exe", "#!/bin/sh\necho \"started $0\" > started.fifo\n");
    ::chmod((package / "setup.exe").c_str(), 0755);
    ASSERT_EQ(::mkfifo((package / "started.fifo").c_str(), 0600), 0);
  }

  static int run(const char* command_line = "") {
    std::string line = command_line;
    return WinMain(platform::program_instance(), nullptr, line.data(), SW_SHOWNORMAL);
  }
};

TEST_F(win_main_test, windows_3_runs_the_dialog_driven_by_keys) {
  platform::set_windows_setting(platform::windows_version{3, 10});
  write_package();
  answer_with({
      "\t\t" + std::string(8, '\b') + "C:\\NEUF\\SUB\r",  // a new directory, installed
      "\r",                                             // first level: Oui
      "o",                                              // second level: Oui
      "\r",                                             // the success notice
      ALT_F4,                                           // close ...
      ESC,                                              // ... cancelled
      SHIFT_TAB + SHIFT_TAB + "\r",                     // "Fin du programme"
      "\r",                                             // confirmed
  });
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(screens.size(), 8u);
  EXPECT_EQ(screens[0].text(26, 2, 29), "Installation du ORMEK SYS QX3");
  EXPECT_EQ(screens[0].text(27, 6, 9), "C:\\ORMEK ");
  EXPECT_TRUE(screens[1].shows("Creation du repertoire :C:\\NEUF "));
  EXPECT_TRUE(screens[2].shows("Creation du repertoire :C:\\NEUF\\SUB "));
  EXPECT_TRUE(screens[3].shows("Installation termin\xE9" "e"));
  // The dialog stays open after the installation, and after a cancel.
  EXPECT_EQ(screens[4].text(27, 6, 12), "C:\\NEUF\\SUB ");
  EXPECT_TRUE(screens[5].shows("Voulez vous quitter le programme"));
  EXPECT_FALSE(screens[6].shows("Voulez vous quitter le programme"));
  EXPECT_TRUE(screens[7].shows("Voulez vous quitter le programme"));
  EXPECT_EQ(read_file(drive_c / "NEUF" / "SUB" / "ORMEK.HLP"), "contents of ORMEK.HLP");
  EXPECT_EQ(the_installer().windows.instance, platform::program_instance());
  EXPECT_EQ(platform::live_proc_instances(), 0);
}

TEST_F(win_main_test, windows_4_starts_setup_and_passes_its_result_on) {
  platform::set_windows_setting(platform::windows_version{4, 0});
  write_setup_program();
  screen_shot before;
  UINT started = static_cast<UINT>(run());
  ASSERT_GT(started, 31u);
  std::ifstream fifo(package / "started.fifo");
  std::string said;
  std::getline(fifo, said);
  EXPECT_EQ(said, "started ./setup.exe");
  // No dialog was shown.
  EXPECT_TRUE(screen_shot().same_cells(before));
  EXPECT_EQ(platform::live_proc_instances(), 0);
  // Without setup.exe the error code is the exit code.
  fs::remove(package / "setup.exe");
  EXPECT_EQ(run(), 2);
}

TEST_F(win_main_test, install_program_in_a_terminal_exits_with_the_winexec_result) {
  write_setup_program();
  int terminal = -1;
  pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("ORMEK_WINDOWS", "4.0", 1);
    ::execl(INSTALL_PROGRAM, "INSTALL", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Held open for writing too, so it does not hang up before setup.exe
  // has opened it.
  int fifo = ::open((package / "started.fifo").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  // Drain the terminal until INSTALL has ended and setup.exe has spoken.
  // The terminal hangs up when both have closed it, which may come before
  // INSTALL can be waited for: from then on it is not polled.
  std::string said, shown;
  int status = 0;
  bool ended = false;
  bool hung_up = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!(ended && said.find('\n') != std::string::npos) && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{ended || hung_up ? -1 : terminal, POLLIN, 0}, {fifo, POLLIN, 0}};
    ::poll(fds, 2, 50);
    char bytes[512];
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t got = ::read(terminal, bytes, sizeof bytes);
      if (got > 0)
        shown.append(bytes, static_cast<std::size_t>(got));
      else
        hung_up = true;
    }
    if (fds[1].revents & POLLIN) {
      ssize_t got = ::read(fifo, bytes, sizeof bytes);
      if (got > 0) said.append(bytes, static_cast<std::size_t>(got));
    }
    if (!ended && ::waitpid(child, &status, WNOHANG) == child) ended = true;
  }
  ::close(fifo);
  ::close(terminal);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status)) << shown;
  EXPECT_GT(WEXITSTATUS(status), 31) << shown;
  EXPECT_EQ(said, "started ./setup.exe\n");
}

}  // namespace
