// The program's arguments as UTF-8, whatever the system's code page: on
// Windows main's argv is in the ANSI code page, which cannot name every file.
#pragma once

#include <string>
#include <vector>

namespace pc::host {

class ProgramArguments {
 public:
  ProgramArguments(int argc, char** argv);
  int Count() const { return static_cast<int>(texts_.size()); }
  // An argv-style array for getopt_long, ending with a null pointer.
  char** Values() { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

}  // namespace pc::host
