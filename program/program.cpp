// The one owner of the program's state.
#include "program/program.h"

program* current_program = nullptr;

program& first_program() {
  current_program = new program;
  return *current_program;
}

void reset_program() {
  // The new program stands before the old one goes, so that whatever the
  // old serial does as it closes meets a program.
  program* old = &the_program();
  current_program = new program;
  delete old;
}
