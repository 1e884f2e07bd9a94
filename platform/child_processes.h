// Work spread over child processes that run at once, each with its standard
// output and error kept apart, for a program that runs one operation per
// device and reports them in order.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct child_result {
  int exit_code = 0;       // when it ended by itself
  int signal = 0;          // the signal that ended it, or 0
  std::string out, err;    // all it wrote on standard output and error
};

// Runs body(0) .. body(count - 1), each in a child process of its own and
// all at once; a child ends with the code its body returns. Returns when
// every child has ended, their results in order.
std::vector<child_result> run_in_children(std::size_t count, const std::function<int(std::size_t)>& body);

}  // namespace platform
