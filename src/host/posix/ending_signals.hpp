// The signals whose default action ends the process and that a program may
// catch, besides the faults of its own (SEGV, BUS, FPE, ILL, ABRT): each
// ends a run the way SIGTERM does, so the terminal is put back and a
// recording put in place. SIGXFSZ is not among them: it is ignored, so a
// write past a file size limit fails (EFBIG) and is told like a full disk.
#pragma once

#include <csignal>
#include <vector>

namespace pc::host {

inline std::vector<int> EndingSignals() {
  std::vector<int> signals = {
      SIGINT,    SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
      SIGPIPE,   SIGVTALRM, SIGPROF, SIGTRAP, SIGSYS,  SIGIO,   SIGXCPU,
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
#ifdef SIGPWR
      SIGPWR,
#endif
  };
  for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime) signals.push_back(realTime);
  return signals;
}

}  // namespace pc::host
