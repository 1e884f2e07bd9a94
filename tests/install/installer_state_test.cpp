// The installer's state goes with the program: after a failed run and a
// session of the DOS screen, a replaced program starts the installer again
// from its start values.
#include <cstring>

#include "install_fixture.h"
#include "platform/windows/text_windows.h"

namespace {

using installer_state_test = install_fixture;

TEST_F(installer_state_test, a_replaced_program_starts_the_installer_afresh) {
  std::strcpy(the_installer().target_dir, "Q:\\ORMEK");
  ASSERT_EQ(create_target_and_copy([](const char*) { return true; }), INSTALL_FAILED);
  // The drive, a longer directory and the focus on the start button.
  platform::script_keys("d\rsub\r\x1b\r");
  ASSERT_EQ(dos_installer_main(), 0);
  installer_state& used = the_installer();
  ASSERT_FALSE(used.install_problems.empty());
  ASSERT_TRUE(used.last_install_failed);
  ASSERT_EQ(used.dos.target_drive, 'D');
  ASSERT_STREQ(used.dos.target_path, "\\ORMEKSUB");
  ASSERT_EQ(used.dos.current_field, FIELD_START);
  std::memset(used.copy_buffer, 0x55, sizeof used.copy_buffer);
  used.windows.instance = platform::program_instance();

  reset_program();

  EXPECT_EQ(the_program().installer, nullptr) << "made only when the installer needs it";
  const installer_state& fresh = the_installer();
  EXPECT_STREQ(fresh.target_dir, "");
  for (unsigned char byte : fresh.copy_buffer) ASSERT_EQ(byte, 0);
  EXPECT_TRUE(fresh.install_problems.empty());
  EXPECT_FALSE(fresh.last_install_failed);
  EXPECT_EQ(fresh.dos.target_drive, 'C');
  EXPECT_STREQ(fresh.dos.target_path, "\\ORMEK");
  EXPECT_EQ(fresh.dos.current_field, FIELD_DRIVE);
  EXPECT_EQ(fresh.windows.instance, nullptr);
}

}  // namespace
