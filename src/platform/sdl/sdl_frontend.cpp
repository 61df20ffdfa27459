// The window: one SDL window for the whole run showing what the emulated
// adapter shows, the keyboard as DOS codes, and the host's steady clock.
//
// Two threads. The program's thread runs the machine; at most once per
// display refresh, and only when the screen changed, it turns the screen into
// a picture (a fraction of a millisecond) and hands it over. The display
// thread owns everything SDL: the window, its events and the presents. A
// present of a scaled window takes longer than a timer tick on a machine
// without a GPU, so it must never happen on the program's path.
#include "platform/sdl/sdl_frontend.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/host/host_clock.hpp"
#include "platform/render.hpp"
#include "platform/sdl/sdl_changes.hpp"
#include "platform/sdl/sdl_connection.hpp"
#include "platform/sdl/sdl_icon.hpp"
#include "platform/sdl/sdl_keys.hpp"
#include "platform/sdl/sdl_layout.hpp"
#include "platform/sdl/sdl_scaler.hpp"

namespace pc {
namespace {

constexpr int kBaseWidth = 640, kBaseHeight = 480;
constexpr std::int64_t kMillis = 1'000'000;
// The VGA cursor changes its phase every 8 frames of the 70 Hz text mode.
constexpr std::int64_t kCursorHalfPeriod = 8 * host::kNanosPerSecond * 1000 / 70086;
// With nothing changed on screen, the program's thread looks again this
// much later (looking compares the whole text screen).
constexpr std::int64_t kRecheckInterval = 1 * kMillis;

enum class Accelerator : char { NoDisplay = 'N', Gpu = 'G', Cpu = 'C' };

bool IsDisplayDriver(const char* driver) {
  return driver != nullptr && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

bool IsSoftwareRasteriser(std::string_view glRenderer) {
  for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (glRenderer.find(name) != std::string_view::npos) return true;
  }
  return false;
}

// Whether SDL's accelerated renderer really runs on a GPU. Asked in a child
// process: a software OpenGL, once started, keeps its threads and some
// 90 MB for the rest of the process even after its context is gone.
Accelerator ProbeAccelerator() {
  int fds[2];
  if (pipe(fds) != 0) return Accelerator::Cpu;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return Accelerator::Cpu;
  }
  if (child == 0) {
    close(fds[0]);
    // The probe's complaints (no Wayland, no GPU) are not the program's.
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDERR_FILENO);
    Accelerator verdict = Accelerator::NoDisplay;
    if (SDL_Init(SDL_INIT_VIDEO) == 0 && IsDisplayDriver(SDL_GetCurrentVideoDriver())) {
      verdict = Accelerator::Cpu;
      SDL_Window* window = SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
      SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
      SDL_RendererInfo info{};
      if (renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0) {
        verdict = Accelerator::Gpu;
        if (std::string_view(info.name).find("opengl") != std::string_view::npos) {
          using GetString = const unsigned char* (*)(unsigned);
          constexpr unsigned kGlRenderer = 0x1F01;
          auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
          const unsigned char* name = get ? get(kGlRenderer) : nullptr;
          if (name == nullptr || IsSoftwareRasteriser(reinterpret_cast<const char*>(name))) {
            verdict = Accelerator::Cpu;
          }
        }
      }
    }
    const char byte = static_cast<char>(verdict);
    [[maybe_unused]] const ssize_t n = write(fds[1], &byte, 1);
    _exit(0);
  }
  close(fds[1]);
  char byte = static_cast<char>(Accelerator::Cpu);
  pollfd fd{fds[0], POLLIN, 0};
  if (poll(&fd, 1, 5000) != 1 || read(fds[0], &byte, 1) != 1) {
    kill(child, SIGKILL);
    byte = static_cast<char>(Accelerator::Cpu);
  }
  close(fds[0]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return static_cast<Accelerator>(byte);
}

// How the picture reaches the window. On a GPU, SDL's accelerated renderer
// scales even a large fullscreen picture for free. Without one, that renderer
// is OpenGL emulated on the CPU (llvmpipe: under Xvfb, in a VM, over remote
// X), some 40 % of a core and 100 MB at 70 presents a second. There the
// picture is scaled on the CPU straight into the window's own pixels, which
// SDL hands to the X server without its framebuffer emulation: no renderer
// at all, about a tenth of that cost, and cheaper than SDL's software
// renderer, whose smooth scaling alone takes 4 ms a frame. A renderer named
// in SDL_RENDER_DRIVER is taken as it stands. Vsync stays off: the display
// thread paces itself.
SDL_Renderer* CreateRenderer(SDL_Window* window, Accelerator accelerator) {
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (chosen != nullptr && *chosen != 0) {
    if (std::string_view(chosen) == "software") {
      SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
    return SDL_CreateRenderer(window, -1, 0);
  }
  if (accelerator == Accelerator::Gpu) return SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  return nullptr;  // the window's own pixels
}

// The largest whole multiple of 640 x 480 that fits the desktop with room
// left for the window's frame and the desktop's panels.
int OpeningScale() {
  SDL_Rect usable{0, 0, kBaseWidth, kBaseHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  constexpr int kMargin = 64;
  const int scale = std::min((usable.w - kMargin) / kBaseWidth, (usable.h - kMargin) / kBaseHeight);
  return std::max(1, scale);
}

// Interrupt and terminate end the program like a closed window. SDL's own
// handlers would only queue a quit for the display thread's next event pump,
// which may be a long way off while it sleeps; this flag is read by the
// program's thread at every call into the platform and on every wake-up.
std::atomic<bool> stopSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnStopSignal(int signal) {
  if (stopSignalled.exchange(true)) {
    std::signal(signal, SIG_DFL);  // asked twice: do not wait for the program
    std::raise(signal);
  }
}

// What the two threads share; the mutex guards everything but the atomics.
struct Exchange {
  std::mutex mutex;
  std::condition_variable input;  // the program's thread waits on it for keys
  std::vector<Key> keys;
  Picture picture;  // handed over by the program's thread
  bool pictureReady = false;
  bool quit = false;
  std::atomic<bool> keysWaiting{false};
  std::atomic<bool> closeRequested{false};
  std::atomic<std::int64_t> frameInterval{host::kNanosPerSecond / 60};
  // Set while the display thread waits and may wait without a time limit:
  // a picture handed over must wake it, through the descriptor (on X) or
  // an SDL event. Otherwise it looks for pictures by itself.
  std::atomic<bool> displayAsleep{false};
  Uint32 wakeEvent = 0;
  int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  bool wakeThroughFd = false;  // set before the program's thread starts
  Exchange() = default;
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() {
    if (wakeFd >= 0) close(wakeFd);
  }
};

// ------------------------------------------------------------ display thread

class Display {
 public:
  explicit Display(Exchange& exchange) : x_(exchange) {}

  bool Open(Accelerator accelerator) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    if (!IsDisplayDriver(SDL_GetCurrentVideoDriver())) return false;
    x_.wakeEvent = SDL_RegisterEvents(1);
    const int scale = OpeningScale();
    // Hidden until the renderer is settled: an OpenGL renderer may recreate it.
    window_ = SDL_CreateWindow("Zirkovan", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kBaseWidth * scale,
                               kBaseHeight * scale,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) return false;
    sdl::SetWindowIcon(window_);
    renderer_ = CreateRenderer(window_, accelerator);
    if (renderer_ == nullptr) {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      if (SDL_GetWindowSurface(window_) == nullptr) return false;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate >= 30) {
      x_.frameInterval = host::kNanosPerSecond / mode.refresh_rate;
    }
    SDL_SetWindowMinimumSize(window_, kBaseWidth / 2, kBaseHeight / 2);
    SDL_StartTextInput();
    connectionFd_ = sdl::DisplayConnectionFd(window_);
    x_.wakeThroughFd = x_.wakeFd >= 0 && connectionFd_ >= 0;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    return true;
  }

  void Close() {
    if (stage_) SDL_DestroyTexture(stage_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
  }

  void Run() {
    if (x_.wakeThroughFd) {
      RunOnConnection();
    } else {
      RunOnSdlEvents();
    }
  }

 private:
  // On X the thread sleeps in poll() on the server's connection and on the
  // wake-up descriptor, which the program's thread writes when it hands over
  // a picture: no X call and no lock for that thread, so the display thread
  // wakes only for an event, a picture, or the refresh a picture waits for.
  void RunOnConnection() {
    for (;;) {
      // Every event already read from the connection (a present reads its
      // replies) is handled first: poll() sees only what is still unread.
      SDL_Event event;
      while (SDL_PollEvent(&event) == 1) Handle(event);
      if (TakePicture() == Taken::Quit) return;
      const std::int64_t now = host::MonotonicNanos();
      if (presentWanted_ && now >= nextPresent_) {
        PresentNow(now);
        continue;
      }
      int timeout = -1;
      if (presentWanted_) timeout = static_cast<int>((nextPresent_ - now + kMillis - 1) / kMillis);
      x_.displayAsleep = true;
      {
        std::lock_guard lock(x_.mutex);
        if (x_.pictureReady || x_.quit) timeout = 0;
      }
      pollfd fds[2] = {{connectionFd_, POLLIN, 0}, {x_.wakeFd, POLLIN, 0}};
      if (poll(fds, 2, timeout) > 0 && (fds[1].revents & POLLIN) != 0) {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t n = read(x_.wakeFd, &count, sizeof count);
      }
      x_.displayAsleep = false;
    }
  }

  // Elsewhere the thread waits in SDL. While pictures keep coming, it looks
  // for the next one every refresh; after a quiet second it sleeps until
  // woken. Waking it through SDL costs the program's thread a trip through
  // the display connection's lock, which a present may hold for a
  // millisecond or two: too long for a tick.
  void RunOnSdlEvents() {
    std::int64_t lastPicture = 0;
    for (;;) {
      std::int64_t now = host::MonotonicNanos();
      int timeout = -1;
      if (presentWanted_) {
        const std::int64_t wait = nextPresent_ - now;
        timeout = wait <= 0 ? 0 : static_cast<int>((wait + kMillis - 1) / kMillis);
      } else if (now - lastPicture < host::kNanosPerSecond) {
        timeout = static_cast<int>(std::max<std::int64_t>(1, x_.frameInterval / kMillis));
      } else {
        x_.displayAsleep = true;
        std::lock_guard lock(x_.mutex);
        if (x_.pictureReady || x_.quit) timeout = 0;
      }
      SDL_Event event;
      if (timeout != 0 && SDL_WaitEventTimeout(&event, timeout) == 1) Handle(event);
      x_.displayAsleep = false;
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
    std::lock_guard lock(x_.mutex);
    if (x_.quit) return Taken::Quit;
    if (!x_.pictureReady) return Taken::Nothing;
    std::swap(x_.picture, picture_);
    x_.pictureReady = false;
    presentWanted_ = true;
    return Taken::Picture;
  }

  void PresentNow(std::int64_t now) {
    presentWanted_ = false;
    nextPresent_ = now + x_.frameInterval;
    Present();
  }

  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        RequestClose();
        break;
      case SDL_WINDOWEVENT:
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
      case SDL_TEXTINPUT:
        OnText(event.text);
        break;
      default:
        break;
    }
  }

  void RequestClose() {
    {
      std::lock_guard lock(x_.mutex);
      x_.closeRequested = true;
    }
    x_.input.notify_all();
  }

  void Send(const Key* keys, int count) {
    if (count <= 0) return;
    {
      std::lock_guard lock(x_.mutex);
      x_.keys.insert(x_.keys.end(), keys, keys + count);
      x_.keysWaiting = true;
    }
    x_.input.notify_all();
  }

  void OnKeyDown(const SDL_KeyboardEvent& e) {
    const SDL_Keysym& k = e.keysym;
    // A text event that follows belongs to this press; it is dropped when
    // the press has already given its code.
    textScan_ = sdl::PcScanCode(k.scancode);
    textTaken_ = false;
    if (sdl::IsFullscreenToggle(k.sym, k.mod)) {
      textTaken_ = true;
      if (e.repeat == 0) ToggleFullscreen();
      return;
    }
    if (auto key = sdl::TranslateKeyDown(k.scancode, k.sym, k.mod)) {
      textTaken_ = true;
      Send(&*key, 1);
    }
  }

  void OnText(const SDL_TextInputEvent& e) {
    if (textTaken_) {
      textTaken_ = false;
      return;
    }
    Key keys[SDL_TEXTINPUTEVENT_TEXT_SIZE];
    Send(keys, sdl::TranslateText(e.text, textScan_, keys, SDL_TEXTINPUTEVENT_TEXT_SIZE));
  }

  void ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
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
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const Picture& p = picture_;
    if (p.width > 0 && p.height > 0 &&
        EnsureTexture(texture_, SDL_TEXTUREACCESS_STREAMING, p.width, p.height, SDL_ScaleModeNearest) !=
            nullptr) {
      SDL_UpdateTexture(texture_, nullptr, p.pixels.data(), p.width * 4);
      int outW = 0, outH = 0;
      SDL_GetRendererOutputSize(renderer_, &outW, &outH);
      const sdl::PictureLayout l = sdl::ComputeLayout(outW, outH, p.width, p.height);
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
  }

  // Only what changed since the last present is scaled again and sent to
  // the X server: a game step changes a few cells, and scaling the whole
  // picture into a large window on every step cost more than all the rest
  // of the game. A new window surface (a resize), an exposure or another
  // picture size (a mode set) redraws it all. A DAC change needs nothing of
  // its own: it shows as changed pixels like any drawing.
  void PresentToSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after a resize
    if (surface == nullptr) return;
    const sdl::PictureLayout l = sdl::ComputeLayout(surface->w, surface->h, picture_.width, picture_.height);
    const bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                        surface->format->format == SDL_PIXELFORMAT_ARGB8888;
    const bool whole = redrawAll_ || surface != shownSurface_ || surface->w != shownWidth_ ||
                       surface->h != shownHeight_ || picture_.width != shown_.width ||
                       picture_.height != shown_.height;
    std::vector<sdl::Area> parts;
    if (!whole) {
      parts = sdl::ChangedAreas(shown_, picture_);
      if (parts.empty()) return;
    }
    if (!direct) converted_.resize(static_cast<std::size_t>(surface->w) * surface->h);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    std::uint32_t* out = direct ? static_cast<std::uint32_t*>(surface->pixels) : converted_.data();
    const int stride = direct ? surface->pitch / 4 : surface->w;
    rects_.clear();
    if (whole) {
      scaler_.Draw(picture_, l, out, surface->w, surface->h, stride);
      rects_.push_back({0, 0, surface->w, surface->h});
    } else {
      for (const sdl::Area& part : parts) {
        const sdl::Area a = scaler_.Cover(picture_, l, part, surface->w, surface->h);
        if (a.width <= 0 || a.height <= 0) continue;
        scaler_.DrawArea(picture_, l, out, surface->w, surface->h, stride, a);
        rects_.push_back({a.x, a.y, a.width, a.height});
      }
    }
    if (!direct) {
      for (const SDL_Rect& r : rects_) {
        const std::size_t at = static_cast<std::size_t>(r.y) * surface->w + r.x;
        SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, converted_.data() + at, surface->w * 4,
                          surface->format->format,
                          static_cast<std::uint8_t*>(surface->pixels) + r.y * surface->pitch +
                              r.x * surface->format->BytesPerPixel,
                          surface->pitch);
      }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole) {
      SDL_UpdateWindowSurface(window_);
    } else if (!rects_.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
    }
    // Keep what is now shown, to find the next change against.
    if (whole) {
      shown_ = picture_;
      shownSurface_ = surface;
      shownWidth_ = surface->w;
      shownHeight_ = surface->h;
      redrawAll_ = false;
    } else {
      for (const sdl::Area& part : parts) {
        for (int y = part.y; y < part.y + part.height; ++y) {
          const std::size_t at = static_cast<std::size_t>(y) * picture_.width + part.x;
          std::copy_n(picture_.pixels.begin() + static_cast<std::ptrdiff_t>(at), part.width,
                      shown_.pixels.begin() + static_cast<std::ptrdiff_t>(at));
        }
      }
    }
  }

  Exchange& x_;
  SDL_Window* window_ = nullptr;
  int connectionFd_ = -1;             // the X server's, or -1
  SDL_Renderer* renderer_ = nullptr;  // none: the window's own pixels
  sdl::PictureScaler scaler_;
  std::vector<std::uint32_t> converted_;
  // What the window's surface shows, when drawn without a renderer.
  Picture shown_;
  SDL_Surface* shownSurface_ = nullptr;
  int shownWidth_ = 0, shownHeight_ = 0;
  bool redrawAll_ = true;
  std::vector<SDL_Rect> rects_;
  SDL_Texture* texture_ = nullptr;  // the picture as RenderScreen gives it
  SDL_Texture* stage_ = nullptr;    // the picture at whole multiples, for uneven scales
  Picture picture_;
  bool presentWanted_ = true;
  std::int64_t nextPresent_ = 0;
  std::uint8_t textScan_ = 0;
  bool textTaken_ = false;
};

// ------------------------------------------------------------ program thread

class SdlFrontEnd final : public FrontEnd {
 public:
  SdlFrontEnd(std::unique_ptr<Exchange> exchange, std::thread display)
      : x_(std::move(exchange)), display_(std::move(display)) {
    stopSignalled = false;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &savedInterrupt_);
    sigaction(SIGTERM, &action, &savedTerminate_);
  }
  ~SdlFrontEnd() override {
    sigaction(SIGINT, &savedInterrupt_, nullptr);
    sigaction(SIGTERM, &savedTerminate_, nullptr);
    std::fflush(stdout);
    {
      std::lock_guard lock(x_->mutex);
      x_->quit = true;
    }
    WakeDisplay();
    display_.join();
  }
  SdlFrontEnd(const SdlFrontEnd&) = delete;
  SdlFrontEnd& operator=(const SdlFrontEnd&) = delete;

  bool HasGraphicsDisplay() const override { return true; }
  std::int64_t NowClocks() override { return clock_.NowClocks(); }
  TimeOfDay StartTimeOfDay() override { return host::LocalTimeOfDay(); }
  bool CloseRequested() const override { return x_->closeRequested || stopSignalled; }

  void WriteStandardOutput(std::uint8_t ch) override {
    std::fputc(ch, stdout);
    outputPending_ = true;
  }

  void Service() override {
    if (busy_) return;
    busy_ = true;
    if (x_->keysWaiting.load(std::memory_order_relaxed)) TakeKeys();
    const std::int64_t now = host::MonotonicNanos();
    if (now >= nextLook_) HandOverIfChanged(now);
    busy_ = false;
  }

  void SleepUntil(std::int64_t deadlineClocks, bool wakeOnInput) override {
    busy_ = true;
    if (outputPending_) {
      std::fflush(stdout);
      outputPending_ = false;
    }
    const auto deadline = clock_.DeadlineNanos(deadlineClocks);
    const std::uint64_t keysBefore = keysTaken_;
    // A sleep through several ticks (a game step) ends punctually, as
    // host::SleepUntilNanosPunctually explains: woken early, then the clock.
    const bool punctual = !wakeOnInput && host::EndsPunctually(deadline);
    for (;;) {
      TakeKeys();
      if (CloseRequested() || (wakeOnInput && keysTaken_ != keysBefore)) break;
      std::int64_t now = host::MonotonicNanos();
      if (now >= nextLook_) {
        HandOverIfChanged(now);
        now = host::MonotonicNanos();
      }
      if (now >= deadline) break;
      if (punctual && deadline - now <= host::kPunctualMarginNanos) {
        host::WatchClockUntil(deadline);
        break;
      }
      // Halted, the program changes nothing: wake for a change that had to
      // wait for the next refresh, or for the cursor's next blink.
      std::int64_t wake = punctual ? deadline - host::kPunctualMarginNanos : deadline;
      if (ScreenGeneration() != handedGeneration_) wake = std::min(wake, nextLook_);
      if (cursorBlinks_) wake = std::min(wake, std::max(nextLook_, NextCursorFlip(now)));
      const std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(wake)};
      std::unique_lock lock(x_->mutex);
      x_->input.wait_until(lock, until,
                           [&] { return CloseRequested() || (wakeOnInput && !x_->keys.empty()); });
    }
    busy_ = false;
  }

 private:
  void WakeDisplay() {
    if (x_->wakeThroughFd) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = write(x_->wakeFd, &one, sizeof one);
      return;
    }
    SDL_Event wake{};
    wake.type = x_->wakeEvent;
    SDL_PushEvent(&wake);
  }

  void TakeKeys() {
    if (!x_->keysWaiting) return;
    std::vector<Key> keys;
    {
      std::lock_guard lock(x_->mutex);
      keys.swap(x_->keys);
      x_->keysWaiting = false;
    }
    for (const Key& key : keys) PushKey(key);
    keysTaken_ += keys.size();
  }

  bool CursorPhase(std::int64_t now) const {
    return ((now - clock_.StartNanos()) / kCursorHalfPeriod) % 2 == 0;
  }
  std::int64_t NextCursorFlip(std::int64_t now) const {
    const std::int64_t since = now - clock_.StartNanos();
    return clock_.StartNanos() + (since / kCursorHalfPeriod + 1) * kCursorHalfPeriod;
  }

  // Renders the screen and hands the picture to the display thread when it
  // changed (or the cursor blinked), at most once per display refresh.
  void HandOverIfChanged(std::int64_t now) {
    const std::uint64_t generation = ScreenGeneration();
    const bool phase = CursorPhase(now);
    if (generation == handedGeneration_ && (!cursorBlinks_ || phase == handedPhase_)) {
      nextLook_ = now + kRecheckInterval;
      return;
    }
    handedGeneration_ = generation;
    handedPhase_ = phase;
    nextLook_ = now + x_->frameInterval;
    RenderScreen(picture_, phase);
    const CursorShape shape = GetCursorShape();
    cursorBlinks_ = picture_.height < kBaseHeight && shape.startLine < 16 && shape.startLine <= shape.endLine;
    {
      std::lock_guard lock(x_->mutex);
      std::swap(x_->picture, picture_);
      x_->pictureReady = true;
    }
    if (x_->displayAsleep.exchange(false)) WakeDisplay();
  }

  std::unique_ptr<Exchange> x_;
  std::thread display_;
  struct sigaction savedInterrupt_ {
  }, savedTerminate_{};
  host::SteadyClock clock_;
  Picture picture_;
  std::int64_t nextLook_ = 0;
  std::uint64_t handedGeneration_ = ~std::uint64_t{0};
  bool handedPhase_ = false;
  bool cursorBlinks_ = false;
  bool outputPending_ = false;
  bool busy_ = false;  // inside our own work: nested platform calls do nothing here
  std::uint64_t keysTaken_ = 0;
};

}  // namespace

std::unique_ptr<FrontEnd> OpenSdlFrontEnd() {
  SDL_SetHint(SDL_HINT_APP_NAME, "Zirkovan");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const char* chosen = std::getenv("SDL_RENDER_DRIVER");
  Accelerator accelerator = Accelerator::Cpu;
  if (chosen == nullptr || *chosen == 0) {
    // Without a display SDL still starts, with an invisible driver; that is
    // no window anyone can see, and the probe says so.
    accelerator = ProbeAccelerator();
    if (accelerator == Accelerator::NoDisplay) return nullptr;
  }
  host::UseFineTimerSlack();
  auto exchange = std::make_unique<Exchange>();
  std::promise<bool> opened;
  std::future<bool> openedResult = opened.get_future();
  std::thread display([x = exchange.get(), accelerator, opened = std::move(opened)]() mutable {
    Display d(*x);
    const bool ok = d.Open(accelerator);
    opened.set_value(ok);
    if (ok) d.Run();
    d.Close();
  });
  if (!openedResult.get()) {
    display.join();
    return nullptr;
  }
  return std::make_unique<SdlFrontEnd>(std::move(exchange), std::move(display));
}

}  // namespace pc
