// Ctrl+C, Ctrl+Break and the console's close, logoff and shutdown end the
// program like a closed window, through its exit procedures with 255.
#include <windows.h>

#include "frontends/window/sdl_exchange.hpp"
#include "frontends/window/sdl_exit_deadline.hpp"

namespace pc::sdl {
namespace {

// Runs on a thread the system makes for it. Returning TRUE keeps the
// default end away; for a close the system ends the process when the
// handler returns, so the handler waits for the program's own end, which
// the exit deadline bounds.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (SignalStop() && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)) {
    TerminateProcess(GetCurrentProcess(), 255);  // asked twice: do not wait for the program
  }
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    Sleep(static_cast<DWORD>(kExitDeadlineMillis) + 500);
  }
  return TRUE;
}

}  // namespace

StopSignals::StopSignals() {
  ClearStop();
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  InstallExitDeadline();
}

StopSignals::~StopSignals() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  RemoveExitDeadline();
}

}  // namespace pc::sdl
