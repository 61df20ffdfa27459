// The interface every front end (the window, the terminal, the page, the
// headless machine) implements for the machine.
#pragma once

#include <cstdint>

#include "platform/platform.hpp"

namespace pc {

// What a front end provides. Time is counted in interval-timer input clocks
// (1 193 182 Hz) since the front end started: exact for a virtual clock.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual bool HasGraphicsDisplay() const = 0;
  // False for a display that exists but cannot be switched to 640 x 480 x 16.
  virtual bool CanSetVgaMode() const { return HasGraphicsDisplay(); }
  virtual std::int64_t NowClocks() = 0;
  // What is shown: only what the program shows while it waits. The machine
  // decides where it waits (a halt: a wait for the timer with time left, a
  // wait for a key with none there, a poll repeated with nothing changed)
  // and calls SleepUntil or ShowAtHalt there and nowhere else. A front end
  // shows the screen only in these two, when its pace allows (a change the
  // pace holds back goes out later in the sleep, or at the next halt),
  // never in Service: between two halts the program may be halfway through
  // a picture.
  //
  // A halt with a sleep: until deadline (in clocks, still to come), or until
  // input has arrived when wakeOnInput, or until a close is wanted that
  // CloseRequested has not yet reported (a recorded run ends only at the
  // next tick, so the machine may sleep on after one). Input is handed to
  // the machine with PushKey.
  virtual void SleepUntil(std::int64_t deadlineClocks, bool wakeOnInput) = 0;
  // A halt without a sleep: the program polls again and nothing has changed.
  virtual void ShowAtHalt() {}
  // Called on every call into the platform: pump events. Shows nothing.
  // Must be cheap when nothing is to be done.
  virtual void Service() {}
  virtual void WriteStandardOutput(std::uint8_t ch) = 0;
  virtual bool StandardInputEnded() const { return false; }
  // The front end wants the program to end like the break key (window
  // closed, a stop signal).
  virtual bool CloseRequested() { return false; }
  virtual TimeOfDay StartTimeOfDay() = 0;
  // Whether console output is also written onto the text screen at the
  // cursor, as DOS's character output did.
  virtual bool EchoConsoleToTextScreen() const { return true; }
};

}  // namespace pc
