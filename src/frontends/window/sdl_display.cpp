#include "frontends/window/sdl_display.hpp"

#include <SDL.h>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "frontends/window/sdl_wait_set.hpp"
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "frontends/window/sdl_away.hpp"
#include "frontends/window/sdl_connection.hpp"
#include "frontends/window/sdl_exit_deadline.hpp"
#include "frontends/window/sdl_gamepad.hpp"
#include "frontends/window/sdl_icon.hpp"
#include "frontends/window/sdl_key_trace.hpp"
#include "frontends/window/sdl_keys.hpp"
#include "frontends/window/sdl_layout.hpp"
#include "frontends/window/sdl_picture_trace.hpp"
#include "frontends/window/sdl_scaler.hpp"
#include "frontends/window/sdl_screenshot.hpp"
#include "frontends/window/sdl_shared_pixels.hpp"
#include "frontends/window/sdl_window_state.hpp"
#include "platform/away_hold.hpp"
#include "platform/platform.hpp"

namespace pc::sdl {
namespace {

// How long the title tells where a screenshot went.
constexpr std::int64_t kNoticeNanos = 2 * host::kNanosPerSecond;
// Joystick events and plugging are seen only when SDL looks for them: often
// while a controller is open, now and then while none is; on X, where the
// devices' folders are watched, only after they changed (and at the start),
// a few times, since the system may finish setting a device up (its
// permissions, its announcement to SDL) a little after its node appears.
constexpr std::int64_t kPadPollNanos = 8 * kMillis;
constexpr std::int64_t kPlugPollNanos = host::kNanosPerSecond;
constexpr std::array<std::int64_t, 4> kPlugLooks{0, 100 * kMillis, 500 * kMillis, 2 * host::kNanosPerSecond};

// Where the window opens: as it was left (sdl_window_state.hpp) where it
// may be, else centred at the scale asked for, reduced to one that fits
// the screen, which standard error is told. fullscreen: the mode to open in.
OpeningWindow Opening(const Exchange& x, bool& fullscreen) {
  SDL_Rect bounds{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) SDL_GetDisplayBounds(0, &bounds);
  const Rect usable{bounds.x, bounds.y, bounds.w, bounds.h};
  int scale = x.scale;
  if (scale > 0 && FittingScale(usable, scale) != scale) {
    scale = FittingScale(usable, scale);
    std::fprintf(
        stderr,
        "zirkovan: a window of scale %d (%d x %d) does not fit the screen (%d x %d free); it opens at "
        "scale %d (%d x %d)\n",
        x.scale, kScreenWidth * x.scale, kScreenHeight * x.scale, usable.width, usable.height, scale,
        kScreenWidth * scale, kScreenHeight * scale);
  }
  OpeningWindow opening = ComputeOpeningWindow(usable, scale);
  fullscreen = x.fullscreen;
  if (x.forgetWindow) ForgetWindowState();
  if (!x.keepWindow || x.forgetWindow) return opening;
  const std::optional<WindowState> state = LoadWindowState();
  std::vector<Rect> screens;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    if (SDL_GetDisplayBounds(i, &bounds) == 0) screens.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
  }
  if (!state || !OnAScreen(state->place, screens)) return opening;
  if (!x.sizeGiven) opening.place = state->place;
  if (!x.modeGiven) fullscreen = state->fullscreen;
  return opening;
}

// While SDL's video starts, the drivers that find no display complain on
// standard error (libwayland without XDG_RUNTIME_DIR, say); the reason is
// passed on instead. Only the display thread runs meanwhile: the program's
// thread waits for its answer.
#ifdef _WIN32
// A GUI program on Windows shows no drivers' complaints.
struct QuietStandardError {};
// SDL's default renderer, as Windows' games use (windows/sdl_probe.cpp).
constexpr Accelerator kFirstAccelerator = Accelerator::Gpu;
#else
// The window's own pixels first; the probe may find a GPU (sdl_probe.hpp).
constexpr Accelerator kFirstAccelerator = Accelerator::Cpu;
class QuietStandardError {
 public:
  QuietStandardError() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};
#endif

// A change this small (a quarter of the screen's tiles: the menu's
// highlight redraws 132) costs the program's thread well under a tick to
// present itself.
constexpr std::size_t kMostTilesPresentedHere = kVideoTileCount / 4;

class Display final : public Presenter {
 public:
  Display(Exchange& exchange, std::unique_ptr<GpuProbe> probe) : x_(exchange), probe_(std::move(probe)) {}

  bool Open() {
    {
      [[maybe_unused]] QuietStandardError quiet;
      if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        whyNot_ = WhyNoDisplay(SDL_GetError());
        return false;
      }
      if (!IsDisplayDriver(SDL_GetCurrentVideoDriver())) {
        whyNot_ = WhyNoDisplay(std::string("SDL's video driver '") + SDL_GetCurrentVideoDriver() +
                               "' shows nothing");
        return false;
      }
    }
    x_.wakeEvent = SDL_RegisterEvents(1);
    bool fullscreen = false;
    const OpeningWindow opening = Opening(x_, fullscreen);
    windowed_ = opening.place;
    // Hidden until the renderer is settled: an OpenGL renderer may recreate it.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("Zirkovan", opening.place.x, opening.place.y, opening.place.width,
                               opening.place.height, flags);
    if (window_ == nullptr) return false;
    SetWindowIcon(window_);
    renderer_ = CreateRenderer(window_, kFirstAccelerator);
    if (renderer_ == nullptr && !UseWindowPixels()) return false;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate >= 30) {
      x_.frameInterval = host::kNanosPerSecond / mode.refresh_rate;
    }
    SDL_SetWindowMinimumSize(window_, opening.minimumWidth, opening.minimumHeight);
    presence_.pauseWhenInactive = x_.pauseWhenInactive;
    keyEvents_.Choose(x_.chosenKeys);
    SDL_StartTextInput();
    connectionFd_ = DisplayConnectionFd(window_);
    x_.wakeThroughFd = x_.wakeFd >= 0 && connectionFd_ >= 0;
#ifndef _WIN32
    if (x_.wakeThroughFd) {
      queued_.emplace(window_);
      connectionWatch_.emplace(connectionFd_);
    }
#endif
    ShowBlackUntilDrawn(window_);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    return true;
  }

  // SDL's reason when Open failed.
  std::string WhyNotOpened() const {
    return whyNot_.empty() ? SDL_GetError() : whyNot_;
  }

  void Close() {
    gamepads_.Stop();
    if (probe_) probe_->Stop();
    if (stage_) SDL_DestroyTexture(stage_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    shared_.reset();
    if (window_ && x_.keepWindow) {
      // As it is left, for the next start.
      const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
      SaveWindowState({full ? windowed_ : WindowPlace(), full});
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  void Run() {
#ifndef _WIN32
    if (x_.wakeThroughFd) {
      RunOnConnection();
      return;
    }
#endif
    RunOnSdlEvents();
  }

 private:
#ifndef _WIN32
  // On X the thread sleeps in poll() on the server's connection and on the
  // wake-up descriptor, which the program's thread writes when it hands over
  // a picture: no X call and no lock for that thread, so the display thread
  // wakes only for an event, a picture, or the refresh a picture waits for.
  // While it sleeps, the program's thread may present a small change itself
  // (PresentSmallChange): a key's answer then needs no second thread woken.
  void RunOnConnection() {
    std::unique_lock work(x_.displayWork);
    x_.presenter = this;
    for (;;) {
      // Every event already read from the connection (a present reads its
      // replies) is handled first: poll() sees only what is still unread.
      SDL_Event event;
      while (SDL_PollEvent(&event) == 1) Handle(event);
      if (TakePicture() == Taken::Quit) break;
      const std::int64_t now = host::MonotonicNanos();
      if (presentWanted_ && now >= nextPresent_) {
        PresentNow(now);
        continue;
      }
      std::int64_t next = DoTimedWork(now);
      if (presentWanted_) next = std::min(next, nextPresent_);
      int timeout = -1;
      if (next != kNoTime)
        timeout = static_cast<int>(std::max<std::int64_t>(0, next - now + kMillis - 1) / kMillis);
      x_.displayAsleep = true;
      {
        std::lock_guard lock(x_.mutex);
        if (x_.pictureReady || x_.quit) timeout = 0;
      }
      const bool probing = probe_ && probe_->Running();
      const bool plugs = plugs_ && !gamepads_.AnyOpen();
      pollfd fds[4] = {{connectionWatch_->Fd(), POLLIN, 0},
                       {x_.wakeFd, POLLIN, 0},
                       {probing ? probe_->VerdictFd() : -1, POLLIN, 0},
                       { plugs ? plugs_->Fd() : -1,
                         POLLIN,
                         0 }};
      work.unlock();
      const int ready = poll(fds, 4, timeout);
      work.lock();
      x_.displayAsleep = false;
      if (ready > 0) {
        if ((fds[1].revents & POLLIN) != 0) {
          std::uint64_t count;
          [[maybe_unused]] const ssize_t n = read(x_.wakeFd, &count, sizeof count);
        }
        if (fds[2].revents != 0) TakeVerdict();
        if (fds[3].revents != 0 && plugs_->Drain()) LookForPlugsFrom(host::MonotonicNanos());
      }
    }
    x_.presenter = nullptr;
  }
#endif

  // Elsewhere the thread waits in SDL. While pictures keep coming, it looks
  // for the next one every refresh; after a quiet second it sleeps until
  // woken. Waking it through SDL costs the program's thread a trip through
  // the display connection's lock, which a present may hold throughout:
  // longer than a tick may wait.
  void RunOnSdlEvents() {
    std::int64_t lastPicture = 0;
    for (;;) {
      std::int64_t now = host::MonotonicNanos();
      const std::int64_t timed = DoTimedWork(now);
      int timeout = -1;
      if (timed != kNoTime) {
        timeout = static_cast<int>(std::max<std::int64_t>(0, timed - now + kMillis - 1) / kMillis);
      }
      if (presentWanted_) {
        const std::int64_t wait = nextPresent_ - now;
        timeout = Sooner(timeout, wait <= 0 ? 0 : static_cast<int>((wait + kMillis - 1) / kMillis));
      } else if (now - lastPicture < host::kNanosPerSecond) {
        timeout = Sooner(timeout, static_cast<int>(std::max<std::int64_t>(1, x_.frameInterval / kMillis)));
      } else {
        x_.displayAsleep = true;
        std::lock_guard lock(x_.mutex);
        if (x_.pictureReady || x_.quit) timeout = 0;
      }
      // SDL cannot wait for the probe's descriptor: look at it now and then
      // while it works (a fraction of a second).
      constexpr int kProbeLook = 50;
      const bool probing = probe_ && probe_->Running();
      if (probing && (timeout < 0 || timeout > kProbeLook)) timeout = kProbeLook;
      SDL_Event event;
      if (timeout != 0 && SDL_WaitEventTimeout(&event, timeout) == 1) Handle(event);
      x_.displayAsleep = false;
      if (probing && probe_->VerdictReady()) TakeVerdict();
      while (SDL_PollEvent(&event) == 1) Handle(event);
      const Taken taken = TakePicture();
      if (taken == Taken::Quit) return;
      now = host::MonotonicNanos();
      if (taken == Taken::Picture) lastPicture = now;
      if (presentWanted_ && now >= nextPresent_) PresentNow(now);
    }
  }

  enum class Taken { Nothing, Picture, Quit };
  Taken TakePicture() {
    std::unique_lock lock(x_.mutex);
    if (x_.quit) return Taken::Quit;
    if (x_.shotReady) {
      // Written here, not on the program's thread, which a PNG would hold up
      // for many ticks.
      x_.shotReady = false;
      Picture shot = std::move(x_.shot);
      lock.unlock();
      SaveScreenshot(shot);
      lock.lock();
    }
    if (!x_.pictureReady) return Taken::Nothing;
    // The changed tiles' colour numbers; a change of colours (a fade step)
    // copies nothing and marks it all. No comparing of pictures.
    pendingTiles_ |= CopyChangedTiles(x_.picture, x_.changedTiles, picture_);
    x_.changedTiles.reset();
    x_.pictureReady = false;
    key_trace::Reached("taken", host::MonotonicNanos());
    presentWanted_ = true;
    return Taken::Picture;
  }

  // On the program's thread, which holds displayWork while this thread
  // sleeps in poll(): only a change of tiles in the colours already shown
  // (any change when the program has the time), once the refresh allows,
  // and nothing this thread still has to do first (the first present, a
  // redraw of everything, the renderer, which belongs to this thread). The
  // rest is left to this thread.
  bool PresentSmallChange(std::int64_t now, bool anySize) override {
    if (renderer_ != nullptr || presentWanted_ || redrawAll_ || picture_.width == 0 || now < nextPresent_)
      return false;
    {
      std::lock_guard lock(x_.mutex);
      const IndexedPicture& p = x_.picture;
      if (!x_.pictureReady || p.width != picture_.width || p.height != picture_.height) return false;
      if (!anySize && (p.colours != picture_.colours || x_.changedTiles.count() > kMostTilesPresentedHere))
        return false;
      pendingTiles_ |= CopyChangedTiles(p, x_.changedTiles, picture_);
      x_.changedTiles.reset();
      x_.pictureReady = false;
    }
    nextPresent_ = now + x_.frameInterval;
    forSleeper_ = true;
    PresentToSurface();
    forSleeper_ = false;
    return true;
  }

  void PresentNow(std::int64_t now) {
    presentWanted_ = false;
    nextPresent_ = now + x_.frameInterval;
    Present();
    if (probe_ && picture_.width > 0) probe_->Release();  // the first picture is up
    // Controllers only after the first picture is up, so they cost the
    // start-up nothing.
    if (!gamepads_.Started() && !padsFailed_ && picture_.width > 0) {
      padsFailed_ = !gamepads_.Start(HeldKeyRepeat(window_), x_.chosenKeys);
#ifndef _WIN32
      if (gamepads_.Started() && x_.wakeThroughFd) {
        plugs_.emplace();
        if (!plugs_->Works()) plugs_.reset();
      }
#endif
      LookForPlugsFrom(now);
    }
  }

  static constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::max();
  static int Sooner(int a, int b) {
    return a < 0 ? b : std::min(a, b);
  }

  // The work that comes at its time rather than with an event: the title's
  // notice running out, the repeats of a controller's held direction, and
  // looking for controller events. Returns when it is next due.
  std::int64_t DoTimedWork(std::int64_t now) {
    std::int64_t next = kNoTime;
    if (!notice_.empty()) {
      if (now >= noticeUntil_) {
        notice_.clear();
        UpdateTitle();
      } else {
        next = noticeUntil_;
      }
    }
    if (gamepads_.Started()) {
      if (now >= nextPadPoll_) {
        SDL_GameControllerUpdate();
        SDL_Event event;
        while (SDL_PollEvent(&event) == 1) Handle(event);
        nextPadPoll_ = NextPadLook(now);
      }
      padKeys_.clear();
      gamepads_.RepeatDue(now, padKeys_);
      Send(padKeys_.data(), static_cast<int>(padKeys_.size()));
      next = std::min(next, nextPadPoll_);
      if (const auto repeat = gamepads_.NextRepeat()) next = std::min(next, *repeat);
    }
    return next;
  }

  // Devices may have come or gone: SDL is asked now and a few times after.
  void LookForPlugsFrom(std::int64_t now) {
    plugSeenAt_ = now;
    plugLook_ = 0;
    nextPadPoll_ = now;
  }

  std::int64_t NextPadLook(std::int64_t now) {
    if (gamepads_.AnyOpen()) return now + kPadPollNanos;
    while (plugLook_ < kPlugLooks.size() && plugSeenAt_ + kPlugLooks[plugLook_] <= now) ++plugLook_;
    if (plugLook_ < kPlugLooks.size()) return plugSeenAt_ + kPlugLooks[plugLook_];
#ifndef _WIN32
    if (plugs_) return kNoTime;
#endif
    return now + kPlugPollNanos;
  }

  // The machine holds still while the window is away (sdl_away.hpp); the
  // program's thread is told, since its sleep's deadline moves.
  // Back from being away, the hold lasts until a key or a click
  // (platform/away_hold.hpp); a window being closed never holds.
  void UpdateHold() {
    const bool wasAway = away_.Away();
    away_.SetAway(Holds(presence_));
    // No key-up comes for keys let go elsewhere: none stays down.
    if (away_.Away() && !wasAway) Pass(kAllKeysUp);
    const bool hold = away_.Held() && !presence_.closing;
    if (x_.clock.SetHeld(hold)) {
      {
        std::lock_guard lock(x_.mutex);
        ++x_.holdChanges;
      }
      x_.input.notify_all();
    }
    held_ = hold;
    UpdateTitle();
  }

  void UpdateTitle() {
    const std::string title = WindowTitle(held_, notice_);
    if (title != title_) {
      title_ = title;
      SDL_SetWindowTitle(window_, title.c_str());
    }
  }

  // The screenshot key: the program's thread renders the screen as it is
  // now, at its own size, and hands it back to be saved.
  void TakeScreenshot() {
    x_.shotWanted = true;
    x_.input.notify_all();
  }

  void SaveScreenshot(const Picture& shot) {
    notice_ = ShotNotice(SaveShot(shot, x_.shotPlace));
    noticeUntil_ = host::MonotonicNanos() + kNoticeNanos;
    UpdateTitle();
  }

  // The window's own pixels, scaled on the CPU: ours on X, else SDL's
  // window surface; false when the window has none. SDL's is not made where
  // ours are, so that there is one copy.
  bool UseWindowPixels() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    shared_.emplace(window_);  // it may be a new X window
    if (shared_->Possible()) return true;
    shared_.reset();
    return SDL_GetWindowSurface(window_) != nullptr;
  }

  // With a GPU, the accelerated renderer takes over from the window's own
  // pixels. SDL recreates the window for OpenGL, so everything is drawn
  // again; where the renderer cannot be made, the CPU path stays.
  void TakeVerdict() {
    const Accelerator verdict = probe_->Finish();
    if (verdict != Accelerator::Gpu || renderer_ != nullptr) return;
    recreating_ = true;
    renderer_ = CreateRenderer(window_, Accelerator::Gpu);
    if (renderer_ != nullptr) shared_.reset();
    if (renderer_ == nullptr) UseWindowPixels();
    ShowBlackUntilDrawn(window_);  // it may be a new X window
    shownSurface_ = nullptr;
    presentWanted_ = true;
    redrawAll_ = true;
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        RequestClose();
        break;
      case SDL_WINDOWEVENT:
        if (Recreation(event.window.event)) break;
        if (NoteWindowEvent(presence_, event.window.event)) UpdateHold();
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            RequestClose();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESIZED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_RESTORED:
            presentWanted_ = true;
            redrawAll_ = true;
            break;
          default:
            break;
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        DropTextures();
        presentWanted_ = true;
        break;
      case SDL_KEYDOWN:
        OnKeyDown(event.key);
        break;
      case SDL_KEYUP:
        if (const auto up = keyEvents_.KeyUp(event.key.keysym.scancode)) Send(&*up, 1);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (away_.OnClick()) UpdateHold();
        break;
      case SDL_TEXTINPUT:
        OnText(event.text);
        break;
      default:
        padKeys_.clear();
        if (gamepads_.Handle(event, host::MonotonicNanos(), padKeys_)) {
          Send(padKeys_.data(), static_cast<int>(padKeys_.size()));
        }
        break;
    }
  }

  // The renderer's switch may recreate the window: its window is hidden and
  // shown again, which is no player being away and must not wait for a key.
  // True for the events of that to be passed over.
  bool Recreation(std::uint8_t windowEvent) {
    if (!recreating_) return false;
    if (windowEvent == SDL_WINDOWEVENT_SHOWN) recreating_ = false;
    return windowEvent == SDL_WINDOWEVENT_HIDDEN || windowEvent == SDL_WINDOWEVENT_FOCUS_LOST;
  }

  void RequestClose() {
    // A window being closed holds nothing back: the close must reach the program.
    presence_.closing = true;
    UpdateHold();
    ArmExitDeadline();  // in case the program's thread never looks
    {
      std::lock_guard lock(x_.mutex);
      x_.closeRequested = true;
    }
    x_.input.notify_all();
  }

  // Keys from the keyboard and the controllers, past the hold: while held
  // they reach nobody, the first press after the return only ends the hold,
  // and a break key ends the program as a close does.
  void Send(const Key* keys, int count) {
    for (int i = 0; i < count; ++i) {
      switch (away_.OnKey(keys[i])) {
        case AwayHold::Verdict::Pass:
          Pass(keys[i]);
          break;
        case AwayHold::Verdict::Swallow:
          if (!away_.Held()) UpdateHold();
          break;
        case AwayHold::Verdict::End:
          RequestClose();
          break;
      }
    }
  }

  void Pass(const Key& key) {
    const std::int64_t at = x_.clock.NowClocks();
    {
      std::lock_guard lock(x_.mutex);
      x_.keys.push_back({key, at});
      ++x_.keysSent;
      x_.keysWaiting = true;
    }
    x_.input.notify_all();
    key_trace::Reached("sent", host::MonotonicNanos());
  }

  void OnKeyDown(const SDL_KeyboardEvent& e) {
    // The screenshot key is the window's own and never reaches the game.
    if (e.keysym.scancode == SDL_SCANCODE_F12 || e.keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
      if (e.repeat == 0) TakeScreenshot();
      return;
    }
    if (e.repeat == 0) key_trace::Pressed(host::MonotonicNanos());
    const KeyEvents::Press press =
        keyEvents_.KeyDown(e.keysym.scancode, e.keysym.sym, e.keysym.mod, e.repeat != 0);
    if (press.toggleFullscreen) ToggleFullscreen();
    if (press.key) Send(&*press.key, 1);
  }

  void OnText(const SDL_TextInputEvent& e) {
    Key keys[SDL_TEXTINPUTEVENT_TEXT_SIZE];
    Send(keys, keyEvents_.Text(e.text, keys, SDL_TEXTINPUTEVENT_TEXT_SIZE));
  }

  // Where the window is, as SDL_CreateWindow takes it: its inside's size,
  // and on X the place of its frame, which is where a window manager puts
  // a window asked to open at a place (Windows places the inside itself).
  // Kept otherwise, the window would creep by its frame at every start.
  Rect WindowPlace() const {
    Rect place;
    SDL_GetWindowPosition(window_, &place.x, &place.y);
    SDL_GetWindowSize(window_, &place.width, &place.height);
#ifndef _WIN32
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0) {
      place.x -= left;
      place.y -= top;
    }
#endif
    return place;
  }

  void ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!full) windowed_ = WindowPlace();  // to come back to, also at the next start
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    presentWanted_ = true;
    redrawAll_ = true;
  }

  void DropTextures() {
    if (stage_) SDL_DestroyTexture(stage_);
    if (texture_) SDL_DestroyTexture(texture_);
    stage_ = texture_ = nullptr;
  }

  SDL_Texture* EnsureTexture(SDL_Texture*& texture, int access, int w, int h, SDL_ScaleMode scale) {
    int tw = 0, th = 0;
    if (texture != nullptr && SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) == 0 && tw == w &&
        th == h)
      return texture;
    if (texture != nullptr) SDL_DestroyTexture(texture);
    texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, access, w, h);
    if (texture != nullptr) SDL_SetTextureScaleMode(texture, scale);
    return texture;
  }

  void Present() {
    if (renderer_ == nullptr) {
      PresentToSurface();
      return;
    }
    pendingTiles_.reset();  // the renderer takes the whole picture every time
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const IndexedPicture& p = picture_;
    if (p.width > 0 && p.height > 0 &&
        EnsureTexture(texture_, SDL_TEXTUREACCESS_STREAMING, p.width, p.height, SDL_ScaleModeNearest) !=
            nullptr) {
      FillTexture(p);
      int outW = 0, outH = 0;
      SDL_GetRendererOutputSize(renderer_, &outW, &outH);
      const PictureLayout l = ComputeLayout(outW, outH, p.width, p.height, x_.scaling);
      SDL_SetTextureScaleMode(texture_, l.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
      const SDL_Rect dest{l.x, l.y, l.width, l.height};
      if (l.stageWidth == 0 || EnsureTexture(stage_, SDL_TEXTUREACCESS_TARGET, l.stageWidth, l.stageHeight,
                                             SDL_ScaleModeLinear) == nullptr) {
        SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
      } else {
        SDL_SetRenderTarget(renderer_, stage_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, stage_, nullptr, &dest);
      }
    }
    SDL_RenderPresent(renderer_);
    key_trace::Reached("presented", host::MonotonicNanos());
    picture_trace::Presented(picture_);
  }

  // The picture in its colours, written straight into the texture's pixels.
  void FillTexture(const IndexedPicture& p) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < p.height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                   static_cast<std::ptrdiff_t>(y) * pitch);
      const std::uint8_t* numbers = p.indices.data() + static_cast<std::ptrdiff_t>(y) * p.width;
      for (int x = 0; x < p.width; ++x) row[x] = p.colours[numbers[x] & 15];
    }
    SDL_UnlockTexture(texture_);
  }

  // Only what changed since the last present is scaled again and sent to
  // the X server: a game step changes a few cells, and scaling the whole
  // picture into a large window on every step cost more than all the rest
  // of the game (docs/PERFORMANCE.md, "CPU under Xvfb"). The tiles come from
  // the drawing itself; a change of colours marks them all. New window
  // pixels (a resize), an exposure or another picture size (a mode set)
  // redraws it all. On X the pixels are our own (SharedPixels), elsewhere
  // SDL's window surface.
  void PresentToSurface() {
    if (shared_ && shared_->Possible()) {
      PresentShared();
      if (shared_->Possible()) return;
      // Refused (a server elsewhere): SDL's surface from now on.
      shared_.reset();
      redrawAll_ = true;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after a resize
    if (surface == nullptr) return;
    const bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                        surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    const bool whole = redrawAll_ || surface != shownSurface_ || Resized(surface->w, surface->h);
    const std::vector<Area> parts = ChangedParts(whole);
    if (!whole && parts.empty()) return;
    if (!direct)
      converted_.resize(static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h));
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    std::uint32_t* out = direct ? static_cast<std::uint32_t*>(surface->pixels) : converted_.data();
    ScaleInto(parts, whole, out, surface->w, surface->h, direct ? surface->pitch / 4 : surface->w);
    if (!direct) {
      for (const SDL_Rect& r : rects_) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(r.y) * surface->w + r.x;
        SDL_ConvertPixels(
            r.w, r.h, SDL_PIXELFORMAT_RGB888, converted_.data() + at, surface->w * 4, surface->format->format,
            static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(r.y) * surface->pitch +
                static_cast<std::ptrdiff_t>(r.x) * surface->format->BytesPerPixel,
            surface->pitch);
      }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // SDL's update waits for the server's answer.
    ReadingAnswers([&] {
      if (whole) {
        SDL_UpdateWindowSurface(window_);
      } else if (!rects_.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
      }
    });
    key_trace::Reached("presented", host::MonotonicNanos());
    picture_trace::Presented(picture_);
    if (whole) Shown(surface, surface->w, surface->h);
  }

  // The same into our own pixels on X, sent without waiting for the
  // server; only pixels about to be written while it may not yet have
  // taken the last ones (a fade's next step) wait for it first.
  void PresentShared() {
    SharedPixels::Frame f;
    ReadingAnswers([&] { f = shared_->Get(); }, shared_->GetWaits());
    if (f.pixels == nullptr) return;
    const bool whole = redrawAll_ || f.fresh || Resized(f.width, f.height);
    const std::vector<Area> parts = ChangedParts(whole);
    if (!whole && parts.empty()) return;
    if (shared_->Unsettled()) ReadingAnswers([&] { shared_->Wait(); });
    ScaleInto(parts, whole, f.pixels, f.width, f.height, f.stride);
    shared_->Send(rects_.data(), static_cast<int>(rects_.size()));
    key_trace::Reached("presented", host::MonotonicNanos());
    picture_trace::Presented(picture_);
    if (whole) Shown(nullptr, f.width, f.height);
  }

  // Whether the window or the picture has another size than last shown.
  bool Resized(int width, int height) const {
    return width != shownWidth_ || height != shownHeight_ || picture_.width != shownPictureWidth_ ||
           picture_.height != shownPictureHeight_;
  }
  void Shown(SDL_Surface* surface, int width, int height) {
    shownSurface_ = surface;
    shownWidth_ = width;
    shownHeight_ = height;
    shownPictureWidth_ = picture_.width;
    shownPictureHeight_ = picture_.height;
    redrawAll_ = false;
  }

  // The picture's areas changed since the last present (none asked for when
  // all of it is drawn); taken, so the next present starts afresh.
  std::vector<Area> ChangedParts(bool whole) {
    std::vector<Area> parts;
    if (!whole) parts = TileAreas(pendingTiles_, picture_.width, picture_.height);
    pendingTiles_.reset();
    return parts;
  }

  // The parts (or the whole picture) scaled into a window's pixels, and the
  // window's rectangles they cover into rects_.
  void ScaleInto(const std::vector<Area>& parts, bool whole, std::uint32_t* out, int width, int height,
                 int stride) {
    const PictureLayout l = ComputeLayout(width, height, picture_.width, picture_.height, x_.scaling);
    rects_.clear();
    if (whole) {
      scaler_.Draw(picture_, l, out, width, height, stride);
      rects_.push_back({0, 0, width, height});
      return;
    }
    for (const Area& part : parts) {
      const Area a = scaler_.Cover(picture_, l, part, width, height);
      if (a.width <= 0 || a.height <= 0) continue;
      scaler_.DrawArea(picture_, l, out, width, height, stride, a);
      rects_.push_back({a.x, a.y, a.width, a.height});
    }
  }

  // A call that waits for the server's answer (when it may: waits). Made
  // for the program's thread, the answer is read there; the display thread
  // sleeping on the same connection is not woken by it, and events read
  // with it would wait unseen by its poll().
  template <typename Call>
  void ReadingAnswers(Call call, bool waits = true) {
#ifndef _WIN32
    if (!forSleeper_ || !waits || !connectionWatch_) {
      call();
      return;
    }
    connectionWatch_->Watch(false);
    call();
    connectionWatch_->Watch(true);
    if (queued_ && queued_->Count() > 0) x_.WakeDisplay();
#else
    (void)waits;
    call();
#endif
  }

  Exchange& x_;
  SDL_Window* window_ = nullptr;
  int connectionFd_ = -1;               // the X server's, or -1
  std::optional<QueuedEvents> queued_;  // on its connection, on X
#ifndef _WIN32
  std::optional<ConnectionWatch> connectionWatch_;  // on X
  std::optional<PlugWatch> plugs_;                  // on X, once controllers are started
#endif
  SDL_Renderer* renderer_ = nullptr;  // none: the window's own pixels
  std::unique_ptr<GpuProbe> probe_;   // while it has not answered
  std::string whyNot_;
  PictureScaler scaler_;
  std::vector<std::uint32_t> converted_;
  // What the window's surface shows, when drawn without a renderer: its
  // size and the picture's, and the tiles changed since its last present.
  int shownPictureWidth_ = 0, shownPictureHeight_ = 0;
  VideoTiles pendingTiles_;
  SDL_Surface* shownSurface_ = nullptr;
  int shownWidth_ = 0, shownHeight_ = 0;
  bool redrawAll_ = true;
  std::vector<SDL_Rect> rects_;
  std::optional<SharedPixels> shared_;  // the window's pixels on X
  bool forSleeper_ = false;             // presenting on the program's thread
  SDL_Texture* texture_ = nullptr;      // the picture in RGB
  SDL_Texture* stage_ = nullptr;        // the picture at whole multiples, for uneven scales
  IndexedPicture picture_;              // this thread's copy of the exchange's picture
  bool presentWanted_ = true;
  std::int64_t nextPresent_ = 0;
  KeyEvents keyEvents_;
  Rect windowed_;  // the window's place out of full screen
  Presence presence_;
  AwayHold away_;
  bool recreating_ = false;  // the renderer's switch may be making a new window
  bool held_ = false;
  std::string title_ = kTitle;
  std::string notice_;  // about the last screenshot, while it lasts
  std::int64_t noticeUntil_ = 0;
  Gamepads gamepads_;
  bool padsFailed_ = false;
  std::int64_t nextPadPoll_ = 0;
  std::int64_t plugSeenAt_ = 0;  // the last change of the devices (or the start)
  std::size_t plugLook_ = kPlugLooks.size();
  std::vector<Key> padKeys_;
};

}  // namespace

bool PresentHere(Exchange& exchange, std::int64_t now, bool anySize) {
  // Long enough for the display thread to finish with the key it has just
  // sent and go to sleep; far less than a present that keeps it busy.
  constexpr std::chrono::microseconds kWaitForDisplay{300};
  std::unique_lock work(exchange.displayWork, std::defer_lock);
  return work.try_lock_for(kWaitForDisplay) && exchange.presenter != nullptr &&
         exchange.presenter->PresentSmallChange(now, anySize);
}

void RunDisplay(Exchange& exchange, std::unique_ptr<GpuProbe> probe, std::promise<bool> opened) {
  Display d(exchange, std::move(probe));
  const bool ok = d.Open();
  if (!ok) exchange.openError = d.WhyNotOpened();
  opened.set_value(ok);
  if (ok) d.Run();
  key_trace::Write();
  picture_trace::Write();
  d.Close();
}

}  // namespace pc::sdl
