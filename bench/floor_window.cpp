// zk-bench-floor: the least an SDL2 program can do to show a window, the
// floor that the game's start-up, key-to-screen and memory are measured
// against. SDL_Init, one window (640 x 480 unless told), the window's own
// software surface (no GL framebuffer), a black first present, then it waits
// for events. Each key press changes a bar the size of the game's menu
// highlight and presents the whole surface again, as the plain SDL idiom does
// (with --rects, just the bar); a closed window, SIGINT or SIGTERM ends it.
// With --present-hz HZ it presents the whole surface HZ times a second, each
// time in another colour, as a game that redraws every frame does: the least
// a present of a whole window costs without a GPU. With --step-us US it
// changes five squares of 32 x 32 picture pixels (at the window's scale) every
// US microseconds, each time somewhere else, and presents just them, as the
// game's step does (its head, its tail and the clock: about that many pixels
// in two to six rectangles): the least a game step's change costs to show.
//
//   zk-bench-floor [WIDTH HEIGHT] [--rects] [--present-hz HZ | --step-us US]
#include <SDL.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  int width = 640, height = 480;
  bool rects = false;
  int hz = 0;
  long stepMicros = 0;
  for (int i = 1, n = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rects") == 0) {
      rects = true;
    } else if (std::strcmp(argv[i], "--present-hz") == 0 && i + 1 < argc) {
      hz = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--step-us") == 0 && i + 1 < argc) {
      stepMicros = std::atol(argv[++i]);
    } else if (n++ == 0) {
      width = std::atoi(argv[i]);
    } else {
      height = std::atoi(argv[i]);
    }
  }
  const int scale = width / 640 > 0 ? width / 640 : 1;
  SDL_SetHint(SDL_HINT_APP_NAME, "zk-bench-floor");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window =
      SDL_CreateWindow("zk-bench-floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  if (window == nullptr) return 1;
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return 1;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
  bool lit = false;
  if (hz > 0 || stepMicros > 0) {
    const Uint64 period = hz > 0 ? SDL_GetPerformanceFrequency() / static_cast<Uint64>(hz)
                                 : SDL_GetPerformanceFrequency() * static_cast<Uint64>(stepMicros) / 1000000;
    Uint64 next = SDL_GetPerformanceCounter() + period;
    for (Uint8 shade = 0;; shade = static_cast<Uint8>(shade + 1)) {
      SDL_Event event;
      const Uint64 now = SDL_GetPerformanceCounter();
      const int wait =
          now >= next ? 0 : static_cast<int>((next - now) * 1000 / SDL_GetPerformanceFrequency());
      if (SDL_WaitEventTimeout(&event, wait) == 1) {
        if (event.type == SDL_QUIT) break;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) break;
        continue;
      }
      if (SDL_GetPerformanceCounter() < next) continue;
      next += period;
      surface = SDL_GetWindowSurface(window);
      if (surface == nullptr) break;
      if (hz > 0) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, shade, 0, 0));
        SDL_UpdateWindowSurface(window);
        continue;
      }
      SDL_Rect squares[5];
      const int side = 32 * scale;
      for (int i = 0; i < 5; ++i) {
        squares[i] = {(shade * 37 + i * 200) % (width - side), (shade * 53 + i * 150) % (height - side), side,
                      side};
        SDL_FillRect(surface, &squares[i], SDL_MapRGB(surface->format, shade, static_cast<Uint8>(i * 50), 0));
      }
      SDL_UpdateWindowSurfaceRects(window, squares, 5);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
  }
  for (SDL_Event event; SDL_WaitEvent(&event) == 1;) {
    if (event.type == SDL_QUIT) break;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) break;
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0) {
      surface = SDL_GetWindowSurface(window);
      if (surface == nullptr) break;
      lit = !lit;
      SDL_Rect bar{200 * scale, 230 * scale, 190 * scale, 30 * scale};
      SDL_FillRect(surface, &bar, lit ? SDL_MapRGB(surface->format, 85, 255, 85) : 0);
      if (rects) {
        SDL_UpdateWindowSurfaceRects(window, &bar, 1);
      } else {
        SDL_UpdateWindowSurface(window);
      }
    }
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
