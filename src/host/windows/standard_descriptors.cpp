// The standard streams on Windows. A GUI-subsystem program started from a
// console gets no streams of its own: it attaches to the parent's console,
// so --help, --version and errors are seen there; streams the parent
// redirected stay. Every stream is binary: nothing the program writes has
// its '\n' turned into "\r\n".
#include "host/standard_descriptors.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <initializer_list>

namespace pc::host {
namespace {

bool Usable(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace

void OpenStandardDescriptors() {
  const bool in = Usable(STD_INPUT_HANDLE), out = Usable(STD_OUTPUT_HANDLE), err = Usable(STD_ERROR_HANDLE);
  if ((!out || !err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (!out) static_cast<void>(std::freopen("CONOUT$", "w", stdout));
    if (!err) static_cast<void>(std::freopen("CONOUT$", "w", stderr));
    if (!in) static_cast<void>(std::freopen("CONIN$", "r", stdin));
  }
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
}

}  // namespace pc::host
