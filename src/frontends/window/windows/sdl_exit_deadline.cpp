// The exit deadline on Windows: a timer-queue timer whose callback, on a
// thread of the system's pool, ends the process.
#include "frontends/window/sdl_exit_deadline.hpp"

#include <windows.h>

#include <atomic>

namespace pc::sdl {
namespace {

HANDLE queue = nullptr;
HANDLE timer = nullptr;
std::atomic<bool> armed{false};

// The program's thread is stuck: its exit procedures cannot run.
void CALLBACK OnDeadline(void*, BOOLEAN) {
  TerminateProcess(GetCurrentProcess(), 255);
}

}  // namespace

void InstallExitDeadline() {
  if (queue == nullptr) queue = CreateTimerQueue();
  armed = false;
}

void ArmExitDeadline() {
  if (queue == nullptr || armed.exchange(true)) return;
  CreateTimerQueueTimer(&timer, queue, OnDeadline, nullptr, static_cast<DWORD>(kExitDeadlineMillis), 0,
                        WT_EXECUTEONLYONCE);
}

void RemoveExitDeadline() {
  if (queue == nullptr) return;
  // Waits for a callback already running: none may outlive the queue.
  DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE);
  queue = nullptr;
  timer = nullptr;
  armed = false;
}

}  // namespace pc::sdl
