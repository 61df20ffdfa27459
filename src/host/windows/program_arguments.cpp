// The arguments on Windows, from the wide command line.
#include "host/program_arguments.hpp"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "host/windows/wide_names.hpp"

namespace pc::host {

ProgramArguments::ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) texts_.push_back(Narrow(wide[i]));
    LocalFree(wide);
  } else {
    texts_.assign(argv, argv + argc);
  }
  for (std::string& text : texts_) pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
}

}  // namespace pc::host
