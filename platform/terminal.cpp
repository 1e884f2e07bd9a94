// The terminal front end (being written): for now the terminal is never taken.
#include "platform/terminal.h"

namespace platform {

bool take_terminal() { return false; }
void release_terminal() {}
bool terminal_taken() { return false; }
void flush_terminal() {}

}  // namespace platform
