// Kept apart: SDL's window-system header brings in Xlib's macros. The
// functions come from the Xlib and its extension library that SDL has
// loaded (LoadedFunction).
#include "frontends/window/sdl_shared_pixels.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include "frontends/window/sdl_x_libraries.hpp"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif

#include "host/host_clock.hpp"

namespace pc::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// A change sent without waiting is taken as shown this long after: the
// server takes a request within a millisecond or two. One still unread by
// then would show some of the next picture's pixels early, until that
// picture's own request right after, never pixels of neither.
constexpr std::int64_t kUnwaitedSettles = 50 * host::kMillis;

template <typename F>
bool Find(F& into, const char* library, const char* name) {
  into = reinterpret_cast<F>(LoadedFunction(library, name));
  return into != nullptr;
}

// Set only while the server is asked to attach the memory.
bool attachRefused = false;
int NoteRefusal(::Display*, XErrorEvent*) {
  attachRefused = true;
  return 0;
}

}  // namespace

struct SharedPixels::X {
  SDL_Window* window = nullptr;
  ::Display* display = nullptr;
  ::Window xWindow = 0;
  int depth = 0;
  GC gc = nullptr;
  XShmSegmentInfo segment{};
  XImage image{};
  bool attached = false;
  bool refused = false;
  std::int64_t unwaitedAt = 0;  // the last send not waited for, or 0

  int (*sync)(::Display*, Bool) = nullptr;
  int (*flush)(::Display*) = nullptr;
  GC (*createGc)(::Display*, Drawable, unsigned long, XGCValues*) = nullptr;
  int (*freeGc)(::Display*, GC) = nullptr;
  Status (*initImage)(XImage*) = nullptr;
  XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
  Bool (*attach)(::Display*, XShmSegmentInfo*) = nullptr;
  Bool (*detach)(::Display*, XShmSegmentInfo*) = nullptr;
  Bool (*put)(::Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool) = nullptr;
};

SharedPixels::SharedPixels(SDL_Window* window) {
  const XWindowHandles handles = XHandlesOf(window);
  if (handles.display == nullptr) return;
  auto x = std::make_unique<X>();
  x->window = window;
  x->display = static_cast<::Display*>(handles.display);
  x->xWindow = handles.window;
  constexpr const char* kXlib = "libX11.so.6";
  constexpr const char* kExtensions = "libXext.so.6";
  Bool (*query)(::Display*) = nullptr;
  Status (*attributes)(::Display*, ::Window, XWindowAttributes*) = nullptr;
  if (!Find(x->sync, kXlib, "XSync") || !Find(x->flush, kXlib, "XFlush") ||
      !Find(x->createGc, kXlib, "XCreateGC") || !Find(x->freeGc, kXlib, "XFreeGC") ||
      !Find(x->initImage, kXlib, "XInitImage") || !Find(x->setErrorHandler, kXlib, "XSetErrorHandler") ||
      !Find(attributes, kXlib, "XGetWindowAttributes") || !Find(query, kExtensions, "XShmQueryExtension") ||
      !Find(x->attach, kExtensions, "XShmAttach") || !Find(x->detach, kExtensions, "XShmDetach") ||
      !Find(x->put, kExtensions, "XShmPutImage")) {
    return;
  }
  if (!query(x->display)) return;
  XWindowAttributes a{};
  if (attributes(x->display, x->xWindow, &a) == 0) return;
  // Only pixels the window takes as they stand: an image of another depth
  // is an X error, which ends the program.
  const Visual* v = a.visual;
  if ((a.depth != 24 && a.depth != 32) || v == nullptr || v->red_mask != 0xFF0000 ||
      v->green_mask != 0xFF00 || v->blue_mask != 0xFF) {
    return;
  }
  x->depth = a.depth;
  x->gc = x->createGc(x->display, x->xWindow, 0, nullptr);
  if (x->gc == nullptr) return;
  x_ = std::move(x);
}

SharedPixels::~SharedPixels() {
  if (!x_) return;
  Release();
  x_->freeGc(x_->display, x_->gc);
}

bool SharedPixels::Possible() const {
  return x_ && !x_->refused;
}

void SharedPixels::Release() {
  X& x = *x_;
  if (x.segment.shmaddr == nullptr) return;
  if (x.attached) {
    x.detach(x.display, &x.segment);
    x.sync(x.display, False);  // the server lets go before the memory goes
  }
  shmdt(x.segment.shmaddr);
  x.segment = {};
  x.image = {};
  x.attached = false;
  x.unwaitedAt = 0;
}

SharedPixels::Frame SharedPixels::Get() {
  Frame frame;
  if (!Possible()) return frame;
  X& x = *x_;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(x.window, &width, &height);
  if (width <= 0 || height <= 0) return frame;
  if (x.segment.shmaddr != nullptr && (width != x.image.width || height != x.image.height)) Release();
  if (x.segment.shmaddr == nullptr) {
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    x.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (x.segment.shmid < 0) {
      x.refused = true;
      return frame;
    }
    void* at = shmat(x.segment.shmid, nullptr, 0);
    if (reinterpret_cast<std::intptr_t>(at) == -1) {  // shmat's failure
      shmctl(x.segment.shmid, IPC_RMID, nullptr);
      x.segment = {};
      x.refused = true;
      return frame;
    }
    x.segment.shmaddr = static_cast<char*>(at);
    x.segment.readOnly = True;
    // A server elsewhere cannot attach it and answers with an error, which
    // would otherwise end the program.
    x.sync(x.display, False);
    attachRefused = false;
    const XErrorHandler before = x.setErrorHandler(NoteRefusal);
    x.attach(x.display, &x.segment);
    x.sync(x.display, False);
    x.setErrorHandler(before);
    // Gone with the last detach, whoever that is, a crash included.
    shmctl(x.segment.shmid, IPC_RMID, nullptr);
    x.attached = !attachRefused;
    XImage& image = x.image;
    image.width = width;
    image.height = height;
    image.format = ZPixmap;
    image.data = x.segment.shmaddr;
    image.obdata = reinterpret_cast<char*>(&x.segment);
    image.byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = x.depth;
    image.bytes_per_line = width * 4;
    image.bits_per_pixel = 32;
    image.red_mask = 0xFF0000;
    image.green_mask = 0xFF00;
    image.blue_mask = 0xFF;
    if (!x.attached || x.initImage(&image) == 0) {
      Release();
      x.refused = true;
      return frame;
    }
    frame.fresh = true;
  }
  frame.pixels = reinterpret_cast<std::uint32_t*>(x.segment.shmaddr);
  frame.width = width;
  frame.height = height;
  frame.stride = width;
  return frame;
}

bool SharedPixels::GetWaits() const {
  if (!Possible()) return false;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(x_->window, &width, &height);
  return x_->segment.shmaddr == nullptr || width != x_->image.width || height != x_->image.height;
}

void SharedPixels::Send(const SDL_Rect* rects, int count) {
  if (!Possible() || !x_->attached) return;
  X& x = *x_;
  for (int i = 0; i < count; ++i) {
    const SDL_Rect& r = rects[i];
    x.put(x.display, x.xWindow, x.gc, &x.image, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
          static_cast<unsigned>(r.h), False);
  }
  x.flush(x.display);
  x.unwaitedAt = host::MonotonicNanos();
}

bool SharedPixels::Unsettled() const {
  return Possible() && x_->unwaitedAt != 0 && host::MonotonicNanos() - x_->unwaitedAt < kUnwaitedSettles;
}

void SharedPixels::Wait() {
  if (!Possible()) return;
  x_->sync(x_->display, False);
  x_->unwaitedAt = 0;
}

#else

struct SharedPixels::X {};
SharedPixels::SharedPixels(SDL_Window*) {}
SharedPixels::~SharedPixels() = default;
bool SharedPixels::Possible() const {
  return false;
}
void SharedPixels::Release() {}
SharedPixels::Frame SharedPixels::Get() {
  return {};
}
bool SharedPixels::GetWaits() const {
  return false;
}
void SharedPixels::Send(const SDL_Rect*, int) {}
bool SharedPixels::Unsettled() const {
  return false;
}
void SharedPixels::Wait() {}

#endif

}  // namespace pc::sdl
