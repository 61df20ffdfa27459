/*
 * Decodes the built-in PNG into memory with libpng's simplified API, wraps the pixels in a
 * temporary SDL surface and hands that to the window. An empty icon or a failed step returns
 * early.
 */
#include "frontends/window/sdl_icon.hpp"

#include <png.h>

#include <cstddef>
#include <vector>

// The icon as a PNG file, made from data/icons/zirkovan.svg at build time.
extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;

namespace pc::sdl {

void SetWindowIcon(SDL_Window* window) {
  if (kWindowIconPngSize == 0) return;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, kWindowIconPng, kWindowIconPngSize)) return;
  // Set between the two reads: it selects the decoded layout, and PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return;
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);  // SDL keeps its own copy
  SDL_FreeSurface(surface);
}

}  // namespace pc::sdl
