#include "frontends/window/sdl_exit_deadline.hpp"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace pc::sdl {
namespace {

timer_t timer{};
bool installed = false;
std::atomic<bool> armed{false};
static_assert(std::atomic<bool>::is_always_lock_free);
struct sigaction savedAlarm {};

// The program's thread is stuck: its exit procedures cannot run, and buffered
// output would be written by a thread that may hold the lock of that buffer.
// An alarm sent from outside is no deadline: it goes to the handler before
// (the stop signals' own).
void OnDeadline(int signal, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_TIMER) _exit(255);
  const auto before = savedAlarm.sa_handler;
  if ((savedAlarm.sa_flags & SA_SIGINFO) == 0 && before != SIG_DFL && before != SIG_IGN && before != nullptr)
    before(signal);
  else if (before == SIG_DFL)
    _exit(128 + signal);
}

}  // namespace

void InstallExitDeadline() {
  if (installed) return;
  struct sigaction action {};
  action.sa_sigaction = OnDeadline;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, &savedAlarm);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGALRM;
  installed = timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
  armed = false;
}

void ArmExitDeadline() {
  if (!installed || armed.exchange(true)) return;
  itimerspec deadline{};
  deadline.it_value.tv_sec = kExitDeadlineMillis / 1000;
  deadline.it_value.tv_nsec = kExitDeadlineMillis % 1000 * 1'000'000;
  timer_settime(timer, 0, &deadline, nullptr);  // async-signal-safe
}

void RemoveExitDeadline() {
  if (!installed) return;
  timer_delete(timer);
  sigaction(SIGALRM, &savedAlarm, nullptr);
  installed = false;
  armed = false;
}

}  // namespace pc::sdl
