// What the window's two threads share: the keys typed, the picture handed
// over, and how each wakes the other. Interrupt, terminate and hangup end
// the program like a closed window.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "frontends/shared/host_keys.hpp"
#include "frontends/window/sdl_layout.hpp"
#include "host/host_clock.hpp"
#include "host/screenshot_place.hpp"
#include "platform/machine.hpp"
#include "platform/render.hpp"

namespace pc::sdl {

using host::kMillis;

// What the display thread lets the program's thread do in its place while
// it sleeps: present the picture handed over, when that is little work or
// anySize (the program's thread has the time: the ticks until the next
// refresh wait for it anyway). True when it did.
class Presenter {
 public:
  virtual bool PresentSmallChange(std::int64_t now, bool anySize) = 0;

 protected:
  ~Presenter() = default;
};

// A key as the display thread queued it, with the machine's clock then.
struct SentKey {
  Key key;
  std::int64_t atClocks;
};

// The mutex guards everything but the atomics and what displayWork guards.
struct Exchange {
  std::mutex mutex;
  std::condition_variable input;  // the program's thread waits on it for keys
  std::vector<SentKey> keys;
  std::uint64_t keysSent = 0;  // every key ever queued, so a waiter sees new ones
  // The screen as colour numbers, kept up to date by the program's thread
  // (only what changed is converted), and the tiles changed since the
  // display thread last took them.
  IndexedPicture picture;
  VideoTiles changedTiles;
  bool pictureReady = false;
  // The screenshot key: the display thread asks, the program's thread renders
  // the screen as it is at that moment, the display thread saves it.
  std::atomic<bool> shotWanted{false};
  Picture shot;
  host::PlaceEnvironment shotPlace;  // set before the display thread starts
  bool shotReady = false;
  bool quit = false;
  std::atomic<bool> keysWaiting{false};
  std::atomic<bool> closeRequested{false};
  std::atomic<std::int64_t> frameInterval{host::kNanosPerSecond / 60};
  // The machine's clock. The display thread holds it still while the window
  // is away, then counts the change so that the program's sleep, whose
  // deadline a hold moves, looks again.
  host::SteadyClock clock;
  std::atomic<std::uint64_t> holdChanges{0};
  bool pauseWhenInactive = true;  // set before the display thread starts
  // Set while the display thread waits and may wait without a time limit:
  // a picture handed over must wake it, through the descriptor (on X) or
  // an SDL event. Otherwise it looks for pictures by itself.
  std::atomic<bool> displayAsleep{false};
  // On X the display thread holds displayWork, and with it everything SDL,
  // except while it sleeps in poll(); the program's thread may then take it
  // and present a small change itself (PresentHere in sdl_display.hpp)
  // through the presenter, set under it.
  std::timed_mutex displayWork;
  Presenter* presenter = nullptr;
  Uint32 wakeEvent = 0;
  int wakeFd = -1;
  bool wakeThroughFd = false;  // set before the program's thread starts
  // How the window opens, set before the display thread starts, and why it
  // could not, set before the display thread says so.
  bool fullscreen = false;
  int scale = 0;  // 0: the largest whole multiple that fits
  Scaling scaling = Scaling::Sharp;
  // The window as it was left (sdl_window_state.hpp): restored and kept;
  // forgotten first; its size or mode given by the player instead.
  bool keepWindow = false, forgetWindow = false, sizeGiven = false, modeGiven = false;
  shared::KeyMap chosenKeys{};  // the player's keys (host_keys.hpp)
  std::string openError;

  Exchange();
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange();

  // From the program's thread: the display thread has something to do.
  void WakeDisplay();
};

// SDL's own handlers would only queue a quit for the display thread's next
// event pump, which may be a long way off while it sleeps; StopSignalled()
// is read by the program's thread at every call into the platform and on
// every wake-up. Installed for the life of the object: interrupt, terminate
// and hangup on POSIX (sdl_stop_signals.cpp); Ctrl+C, Ctrl+Break and the
// console's close on Windows (windows/sdl_stop_signals.cpp).
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
};

// For the handlers of both systems: sets the flag that StopSignalled reads
// and arms the exit deadline; returns whether a stop had come before (a
// second one does not wait for the program). ClearStop starts afresh.
bool SignalStop();
void ClearStop();

bool StopSignalled();

}  // namespace pc::sdl
