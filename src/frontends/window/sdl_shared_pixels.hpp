// The window's pixels in memory shared with the X server, in place of SDL's
// window surface there. SDL's update of its surface waits for the server's
// answer after every present: on a game's step that is one more wake-up of
// the presenting thread, for a few tiles the server has long taken by the
// time they change again. Here a small change is sent and not waited for.
#pragma once

#include <cstdint>
#include <memory>

struct SDL_Rect;
struct SDL_Window;

namespace pc::sdl {

class SharedPixels {
 public:
  // Looks whether the window can have them: X with its shared-memory
  // extension, the window's pixels 32 bits with red in the third byte.
  // Makes nothing yet.
  explicit SharedPixels(SDL_Window* window);
  ~SharedPixels();
  SharedPixels(const SharedPixels&) = delete;
  SharedPixels& operator=(const SharedPixels&) = delete;

  bool Possible() const;

  struct Frame {
    std::uint32_t* pixels = nullptr;  // 0x00RRGGBB
    int width = 0, height = 0, stride = 0;
    bool fresh = false;  // made anew: nothing of it shown yet
  };
  // The pixels for the window's size now, made anew after a resize. No
  // pixels (Possible() false from then on) when the server refuses the
  // memory, as a remote one does.
  Frame Get();
  // Whether Get() would wait for the server now (it makes the pixels).
  bool GetWaits() const;

  // Each rectangle of the pixels to the same place in the window, flushed
  // and not waited for.
  void Send(const SDL_Rect* rects, int count);
  // Whether pixels written now could show in what was sent last: a send
  // shortly before that was not waited for. Wait() first, then.
  bool Unsettled() const;
  // Until the server has taken everything sent, as SDL's update does.
  void Wait();

 private:
  struct X;
  void Release();
  std::unique_ptr<X> x_;
};

}  // namespace pc::sdl
