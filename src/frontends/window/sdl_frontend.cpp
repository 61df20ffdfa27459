// The window: one SDL window for the whole run showing what the emulated
// adapter shows, the keyboard as DOS codes, and the host's steady clock.
//
// Two threads. The program's thread runs the machine; at its halts only
// (the picture whole), at most once per display refresh, and only when the
// screen changed, it brings the shared picture of colour numbers up to the
// screen (only the tiles drawn into) and hands it over. The display
// thread (sdl_display.cpp) owns everything SDL: the window, its events and
// the presents. A present of a scaled window takes longer than a timer tick
// on a machine without a GPU, so it must never happen on the program's path;
// only a change of a few tiles, about to halt with time to spare (a key's
// answer in a menu, a game's step), is presented by the program's thread
// itself while the display thread sleeps, which saves waking it.
// This file is the program's side.
#include "frontends/window/sdl_frontend.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "frontends/shared/lapsed_keys.hpp"
#include "frontends/window/sdl_display.hpp"
#include "frontends/window/sdl_exchange.hpp"
#include "frontends/window/sdl_key_trace.hpp"
#include "frontends/window/sdl_picture_trace.hpp"
#include "frontends/window/sdl_probe.hpp"
#include "frontends/window/sdl_session_bus.hpp"
#include "host/host_clock.hpp"
#include "host/standard_descriptors.hpp"
#include "platform/render.hpp"
#include "platform/text_cursor.hpp"

namespace pc {
namespace {

// With nothing changed on screen, the program's thread looks again this
// much later (looking compares the whole text screen).
constexpr std::int64_t kRecheckInterval = 1 * sdl::kMillis;
// While the machine holds still, the program's thread looks this often
// whether an interrupt asked it to end.
constexpr std::int64_t kHeldLookInterval = 200 * sdl::kMillis;
// A halt whose deadline is at least this far off leaves time to present a
// small change on the program's thread first.
constexpr std::int64_t kRoomToPresentHere = 5 * sdl::kMillis;

class SdlFrontEnd final : public FrontEnd {
 public:
  SdlFrontEnd(std::unique_ptr<sdl::Exchange> exchange, std::thread display)
      : x_(std::move(exchange)), display_(std::move(display)) {
    signals_.emplace();
  }
  ~SdlFrontEnd() override {
    signals_.reset();
    std::fflush(stdout);
    {
      std::lock_guard lock(x_->mutex);
      x_->quit = true;
    }
    x_->WakeDisplay();
    display_.join();
  }
  SdlFrontEnd(const SdlFrontEnd&) = delete;
  SdlFrontEnd& operator=(const SdlFrontEnd&) = delete;

  bool HasGraphicsDisplay() const override { return true; }
  std::int64_t NowClocks() override { return clock_.NowClocks(); }
  TimeOfDay StartTimeOfDay() override { return host::LocalTimeOfDay(); }
  bool CloseRequested() override {
    closeReported_ = CloseWanted();
    return closeReported_;
  }

  void WriteStandardOutput(std::uint8_t ch) override {
    std::fputc(ch, stdout);
    outputPending_ = true;
  }

  void Service() override {
    if (busy_) return;
    busy_ = true;
    if (x_->keysWaiting.load(std::memory_order_relaxed) || lapsed_.Holding()) TakeKeys();
    busy_ = false;
  }

  // A halt without a sleep: the picture goes to the display thread when the
  // refresh allows, and a screenshot asked for is taken.
  void ShowAtHalt() override {
    if (x_->shotWanted.load(std::memory_order_relaxed)) RenderShot();
    const std::int64_t now = host::MonotonicNanos();
    if (now >= nextLook_ || now >= nextHandOver_) HandOverIfChanged(now, now, false);
  }

  void SleepUntil(std::int64_t deadlineClocks, bool wakeOnInput) override {
    busy_ = true;
    if (outputPending_) {
      std::fflush(stdout);
      outputPending_ = false;
    }
    const std::uint64_t keysBefore = keysTaken_;
    // Every tick due has come: keys typed from now on go in at once.
    TakeKeys();
    lapsed_.CaughtUp(clock_.NowClocks());
    bool pacedPast = false;  // let sleep past its deadline, to the next refresh
    for (;;) {
      // A recorded run ends right after a tick, so a close (an interrupt
      // while the window is minimised) lets the clock go on to that tick.
      if (CloseWanted() && clock_.Held()) clock_.SetHeld(false);
      TakeKeys();
      if (x_->shotWanted) RenderShot();
      if ((CloseWanted() && !closeReported_) || (wakeOnInput && keysTaken_ != keysBefore)) break;
      // What the display thread may change meanwhile, seen now: new keys, a
      // hold begun or ended.
      std::uint64_t sentSeen = 0;
      {
        std::lock_guard lock(x_->mutex);
        sentSeen = x_->keysSent;
      }
      const std::uint64_t holdsSeen = x_->holdChanges;
      // A close wakes this sleep when it comes, not on every look after.
      const bool closeSeen = CloseWanted();
      // Looked at afresh each time: a hold moves it (to never, while held).
      const std::int64_t deadline = clock_.DeadlineNanos(deadlineClocks);
      // A sleep through several ticks (a game step) ends punctually, as
      // host::SleepUntilNanosPunctually explains: woken early, then the clock.
      const bool punctual = !wakeOnInput && host::EndsPunctually(deadline);
      // About to halt: a change the program made since its last look goes
      // out now (once the refresh allows), not a recheck interval later: a
      // key's answer is often drawn just after a look that found nothing.
      std::int64_t now = host::MonotonicNanos();
      // Woken at the refresh it was let sleep to: the ticks due meanwhile
      // come now, one after another, and the picture after them.
      if (pacedPast && now >= deadline) break;
      // A key waits for a tick due by now: the machine must deliver it.
      if (wakeOnInput && lapsed_.Holding() && !InterruptInService() && now >= NextTickNanos()) break;
      if (now >= nextLook_ || now >= nextHandOver_) {
        HandOverIfChanged(now, deadline, true);
        now = host::MonotonicNanos();
      }
      if (now >= deadline) break;
      if (punctual && deadline - now <= host::PunctualMarginNanos()) {
        host::WatchClockUntil(deadline);
        break;
      }
      // Halted, the program changes nothing: wake for a change that had to
      // wait for the next refresh, or for the cursor's next blink.
      std::int64_t wake = punctual ? deadline - host::PunctualMarginNanos() : deadline;
      // Pictures show only at presents, at most one a refresh: until the
      // next may go, what the ticks do is seen by nobody, so they may wait
      // and come one after another then (a fade's step is one tick: one
      // wake-up a refresh instead of six). Keys typed meanwhile wait for the
      // ticks due before them (LapsedKeys).
      if (!punctual && !clock_.Held() && !lapsed_.Holding() && deadline < nextHandOver_) {
        lapsed_.SleepPast(deadlineClocks);
        pacedPast = true;
        wake = nextHandOver_;
      }
      if (ScreenGeneration() != handedGeneration_) wake = std::min(wake, nextHandOver_);
      if (wakeOnInput && lapsed_.Holding()) wake = std::min(wake, NextTickNanos());
      if (cursorBlinks_) wake = std::min(wake, std::max(nextHandOver_, NextCursorFlip(now)));
      // Held, the sleep has no deadline, and an interrupt only sets a flag:
      // look at it now and then.
      if (clock_.Held()) wake = std::min(wake, now + kHeldLookInterval);
      const std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(wake)};
      std::unique_lock lock(x_->mutex);
      x_->input.wait_until(lock, until, [&] {
        return CloseWanted() != closeSeen || x_->holdChanges != holdsSeen || x_->shotWanted ||
               (wakeOnInput && x_->keysSent != sentSeen);
      });
    }
    if (pacedPast) DeliverAtHaltsOnlyUntil(clock_.NowClocks());
    busy_ = false;
  }

 private:
  bool CloseWanted() const { return x_->closeRequested || sdl::StopSignalled(); }

  // Keys go to the machine at once, or after the ticks due before them
  // when it was let sleep past those, but none while it holds still.
  void TakeKeys() {
    if (clock_.Held()) return;
    if (x_->keysWaiting) {
      std::vector<sdl::SentKey> keys;
      {
        std::lock_guard lock(x_->mutex);
        keys.swap(x_->keys);
        x_->keysWaiting = false;
      }
      for (const sdl::SentKey& key : keys) {
        if (lapsed_.Add(key.key, key.atClocks)) ++keysTaken_;
      }
      sdl::key_trace::Reached("read", host::MonotonicNanos());
    }
    if (lapsed_.Holding()) keysTaken_ += static_cast<std::uint64_t>(lapsed_.Release());
  }

  // When the next tick falls due.
  std::int64_t NextTickNanos() const {
    return clock_.DeadlineNanos(TickDueClocks(TimerInterruptsDelivered() + 1));
  }

  void RenderShot() {
    x_->shotWanted = false;
    Picture shot;
    RenderScreen(shot, CursorPhase(host::MonotonicNanos()));
    {
      std::lock_guard lock(x_->mutex);
      x_->shot = std::move(shot);
      x_->shotReady = true;
    }
    x_->WakeDisplay();
  }

  bool CursorPhase(std::int64_t now) const {
    return CursorPhaseVisible(host::SteadyClock::NanosToClocks(now - clock_.StartNanos()));
  }
  std::int64_t NextCursorFlip(std::int64_t now) const {
    return clock_.DeadlineNanos(
        NextCursorPhaseClocks(host::SteadyClock::NanosToClocks(now - clock_.StartNanos())));
  }

  // Renders the screen and hands the picture to the display thread when it
  // changed (or the cursor blinked), at most once per display refresh; about
  // to halt until deadline (mayPresentHere), presents it itself when the
  // display thread sleeps: a small change with time to spare before the
  // deadline, any change when the ticks until the next refresh will wait
  // for it anyway.
  void HandOverIfChanged(std::int64_t now, std::int64_t deadline, bool mayPresentHere) {
    const std::uint64_t generation = ScreenGeneration();
    const bool phase = CursorPhase(now);
    if (generation == handedGeneration_ && (!cursorBlinks_ || phase == handedPhase_)) {
      nextLook_ = now + kRecheckInterval;
      return;
    }
    sdl::key_trace::Reached("drawn", now);
    handedGeneration_ = generation;
    handedPhase_ = phase;
    nextLook_ = nextHandOver_ = now + x_->frameInterval;
    // Only what changed since the last hand-over is converted, straight into
    // the exchange's picture of colour numbers; a change of colours alone
    // converts nothing. The display thread waits the few microseconds if it
    // wants the lock meanwhile.
    int height = 0;
    {
      std::lock_guard lock(x_->mutex);
      x_->changedTiles |= UpdateIndexed(x_->picture, seen_, phase);
      height = x_->picture.height;
      x_->pictureReady = true;
    }
    const CursorShape shape = GetCursorShape();
    cursorBlinks_ = height < kScreenHeight && CursorShapeShows(shape);
    const bool paced = deadline < nextHandOver_;
    if (mayPresentHere && (paced || deadline - now >= kRoomToPresentHere) &&
        sdl::PresentHere(*x_, now, paced))
      return;
    if (x_->displayAsleep.exchange(false)) x_->WakeDisplay();
    sdl::key_trace::Reached("handed", host::MonotonicNanos());
  }

  std::unique_ptr<sdl::Exchange> x_;
  std::thread display_;
  std::optional<sdl::StopSignals> signals_;
  host::SteadyClock& clock_ = x_->clock;
  bool closeReported_ = false;     // CloseRequested has said yes
  ScreenSeen seen_;                // what the exchange's picture was last brought up to
  std::int64_t nextLook_ = 0;      // Service's next look at the screen
  std::int64_t nextHandOver_ = 0;  // the next refresh a picture may go out at
  std::uint64_t handedGeneration_ = ~std::uint64_t{0};
  bool handedPhase_ = false;
  bool cursorBlinks_ = false;
  bool outputPending_ = false;
  bool busy_ = false;  // inside our own work: nested platform calls do nothing here
  std::uint64_t keysTaken_ = 0;
  shared::LapsedKeys lapsed_;
};

}  // namespace

std::unique_ptr<FrontEnd> OpenSdlFrontEnd(const WindowOptions& options, std::string* whyNot) {
  host::OpenStandardDescriptors();
  SDL_SetHint(SDL_HINT_APP_NAME, "Zirkovan");
  // The window's class, which the desktop entry's StartupWMClass names,
  // whatever the binary is called; a class the user set stays.
#ifndef _WIN32
  setenv("SDL_VIDEO_X11_WMCLASS", "zirkovan", 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "zirkovan", 0);
#endif
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Both before any thread exists: one may change the environment, the
  // other forks.
  sdl::KeepSessionBusFromStarting();
  std::unique_ptr<sdl::GpuProbe> probe;
  if (const char* chosen = std::getenv("SDL_RENDER_DRIVER"); chosen == nullptr || *chosen == 0) {
    probe = std::make_unique<sdl::GpuProbe>();
    if (!probe->Start()) probe.reset();
  }
  host::UseFineTimerSlack();
  sdl::key_trace::Start();
  sdl::picture_trace::Start();
  auto exchange = std::make_unique<sdl::Exchange>();
  exchange->fullscreen = options.fullscreen;
  exchange->scale = options.scale;
  exchange->scaling = options.scaling;
  exchange->pauseWhenInactive = options.pauseWhenInactive;
  exchange->chosenKeys = options.keys;
  exchange->keepWindow = options.keepWindow;
  exchange->forgetWindow = options.forgetWindow;
  exchange->sizeGiven = options.sizeGiven;
  exchange->modeGiven = options.modeGiven;
  exchange->shotPlace = host::PlaceEnvironment::FromProcess();
  std::promise<bool> opened;
  std::future<bool> openedResult = opened.get_future();
  // Without a display SDL finds none, or only an invisible driver, and the
  // thread says so at once: the terminal takes over.
  std::thread display(sdl::RunDisplay, std::ref(*exchange), std::move(probe), std::move(opened));
  if (!openedResult.get()) {
    display.join();
    if (whyNot != nullptr) *whyNot = exchange->openError;
    return nullptr;
  }
  return std::make_unique<SdlFrontEnd>(std::move(exchange), std::move(display));
}

}  // namespace pc
