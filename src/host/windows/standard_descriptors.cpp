// The standard streams on Windows. A GUI-subsystem program started from a
// console gets no streams of its own: it attaches to the parent's console,
// so --help, --version and errors are seen there; streams the parent
// redirected stay. Every stream is binary: nothing the program writes has
// its '\n' turned into "\r\n". A program started with neither (from
// Explorer, the Start menu) shows its last word in a message box.
#include "host/standard_descriptors.hpp"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "host/windows/wide_names.hpp"

namespace pc::host {
namespace {

bool noStandardError = false;
UINT consoleCodePage = 0;  // the console's own, given back at the exit

bool Usable(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return Usable(which) && GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

void OpenStandardDescriptors() {
  const bool in = Usable(STD_INPUT_HANDLE), out = Usable(STD_OUTPUT_HANDLE), err = Usable(STD_ERROR_HANDLE);
  bool attached = false;
  if ((!out || !err) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    attached = true;
    if (!out) static_cast<void>(std::freopen("CONOUT$", "w", stdout));
    if (!err) static_cast<void>(std::freopen("CONOUT$", "w", stderr));
    if (!in) static_cast<void>(std::freopen("CONIN$", "r", stdin));
  }
  noStandardError = !err && !attached;
  for (std::FILE* stream : {stdin, stdout, stderr}) _setmode(_fileno(stream), _O_BINARY);
  // The program's texts are UTF-8; a console shows bytes in its output
  // code page, which is the system's OEM one until told otherwise.
  if (IsConsole(STD_OUTPUT_HANDLE) || IsConsole(STD_ERROR_HANDLE)) {
    consoleCodePage = GetConsoleOutputCP();
    if (consoleCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
      std::atexit([] { SetConsoleOutputCP(consoleCodePage); });
    }
  }
}

void SayProblem(std::string_view text, std::string_view title) {
  if (!noStandardError) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    return;
  }
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  MessageBoxW(nullptr, Widen(text).c_str(), Widen(title).c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace pc::host
