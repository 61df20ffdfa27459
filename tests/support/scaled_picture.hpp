// Checks of a picture as a scaler shows it, by pixels: each shown pixel
// against the source pixels it may be made of. For the window's scaler
// tests and the full-screen tests through a real X server alike.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

namespace zk_test {

// A shown picture: width x height pixels 0x00RRGGBB, read through `at`.
struct Shown {
  int width = 0, height = 0;
  std::function<std::uint32_t(int x, int y)> at;
};
// The source: its size and its pixels.
struct Source {
  int width = 0, height = 0;
  std::function<std::uint32_t(int x, int y)> at;
};
struct Place {
  int x = 0, y = 0, width = 0, height = 0;
};

inline std::string Hex(std::uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "%06X", v & 0xFFFFFF);
  return s;
}

inline std::string Where(int x, int y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Black everywhere outside the place.
inline std::string BlackAround(const Shown& shown, const Place& place) {
  for (int y = 0; y < shown.height; ++y) {
    for (int x = 0; x < shown.width; ++x) {
      const bool inside =
          x >= place.x && x < place.x + place.width && y >= place.y && y < place.y + place.height;
      if (!inside && shown.at(x, y) != 0)
        return "pixel " + Where(x, y) + " outside the picture is " + Hex(shown.at(x, y));
    }
  }
  return {};
}

// Whether `colour` can be a weighted mix of the source pixels in columns
// [x0, x1] and rows [y0, y1]: each channel within their least and greatest
// (one step of rounding allowed).
inline bool MixOf(const Source& source, int x0, int x1, int y0, int y1, std::uint32_t colour) {
  for (int shift : {16, 8, 0}) {
    int least = 255, most = 0;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const int c = static_cast<int>((source.at(x, y) >> shift) & 0xFF);
        least = std::min(least, c);
        most = std::max(most, c);
      }
    }
    const int c = static_cast<int>((colour >> shift) & 0xFF);
    if (c < least - 1 || c > most + 1) return false;
  }
  return true;
}

// Every shown pixel inside the place is a weighted mix of the at most 2 x 2
// source pixels its area lies over (sharp scaling: only edges blend).
inline std::string MixesOfThePixelsUnder(const Shown& shown, const Source& source, const Place& place) {
  const double sx = static_cast<double>(place.width) / source.width;
  const double sy = static_cast<double>(place.height) / source.height;
  for (int y = place.y; y < place.y + place.height; ++y) {
    const int y0 = std::min(source.height - 1, static_cast<int>(std::floor((y - place.y) / sy)));
    const int y1 = std::min(source.height - 1, static_cast<int>(std::ceil((y - place.y + 1) / sy)) - 1);
    for (int x = place.x; x < place.x + place.width; ++x) {
      const int x0 = std::min(source.width - 1, static_cast<int>(std::floor((x - place.x) / sx)));
      const int x1 = std::min(source.width - 1, static_cast<int>(std::ceil((x - place.x + 1) / sx)) - 1);
      if (!MixOf(source, x0, std::max(x0, x1), y0, std::max(y0, y1), shown.at(x, y))) {
        return "pixel " + Where(x, y) + " is " + Hex(shown.at(x, y)) + ", no mix of source columns " +
               std::to_string(x0) + ".." + std::to_string(x1) + ", rows " + std::to_string(y0) + ".." +
               std::to_string(y1);
      }
    }
  }
  return {};
}

// Every shown pixel inside the place is a weighted mix of the 2 x 2 source
// pixels whose centres lie around its own (linear filtering).
inline std::string MixesOfTheNearestCentres(const Shown& shown, const Source& source, const Place& place) {
  const double sx = static_cast<double>(place.width) / source.width;
  const double sy = static_cast<double>(place.height) / source.height;
  auto around = [](double centre, int size) {
    const int first = std::clamp(static_cast<int>(std::floor(centre)), 0, size - 1);
    return std::pair{first, std::min(size - 1, first + 1)};
  };
  for (int y = place.y; y < place.y + place.height; ++y) {
    const auto [y0, y1] = around((y - place.y + 0.5) / sy - 0.5, source.height);
    for (int x = place.x; x < place.x + place.width; ++x) {
      const auto [x0, x1] = around((x - place.x + 0.5) / sx - 0.5, source.width);
      if (!MixOf(source, x0, x1, y0, y1, shown.at(x, y)))
        return "pixel " + Where(x, y) + " is " + Hex(shown.at(x, y)) + ", no mix of the pixels around it";
    }
  }
  return {};
}

// Every shown pixel inside the place is exactly its source pixel at a whole
// multiple n: each source pixel an n x n square of its own colour.
inline std::string WholeMultiple(const Shown& shown, const Source& source, const Place& place, int n) {
  for (int y = place.y; y < place.y + place.height; ++y) {
    for (int x = place.x; x < place.x + place.width; ++x) {
      const std::uint32_t want = source.at((x - place.x) / n, (y - place.y) / n) & 0xFFFFFF;
      if (shown.at(x, y) != want)
        return "pixel " + Where(x, y) + " is " + Hex(shown.at(x, y)) + ", its source pixel " + Hex(want);
    }
  }
  return {};
}

}  // namespace zk_test
