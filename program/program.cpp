// The one owner of the program's state.
#include "program/program.h"

namespace {

program*& current_program() {
  static program* p = new program;
  return p;
}

}  // namespace

program& the_program() { return *current_program(); }

void reset_program() {
  // The new program stands before the old one goes, so that whatever the
  // old serial does as it closes meets a program.
  program* old = current_program();
  current_program() = new program;
  delete old;
}
