// The arguments on a POSIX host: already the bytes the user typed.
#include "host/program_arguments.hpp"

namespace pc::host {

ProgramArguments::ProgramArguments(int argc, char** argv) : texts_(argv, argv + argc) {
  for (std::string& text : texts_) pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
}

}  // namespace pc::host
