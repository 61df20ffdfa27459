// Clipped spans, lines, ellipses and polygons on the 640 x 480 video memory.
// Every routine works in 64-bit coordinates and clips before it touches a
// pixel, so no argument can reach memory outside the screen.
#include "program/graphics/raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace raster {

namespace {

bool RowVisible(std::int64_t y) {
  return y >= 0 && y < kHeight;
}

// Rounds num / den (den > 0) half up.
std::int64_t RoundedRatio(std::int64_t num, std::int64_t den) {
  std::int64_t twice = 2 * num + den;
  std::int64_t q = twice / (2 * den);
  if (twice % (2 * den) != 0 && twice < 0) --q;  // floor, not truncation
  return q;
}

}  // namespace

Fill MakeFill(const std::uint8_t (&rows)[8], std::uint8_t colour) {
  Fill fill{};
  fill.solid = true;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      fill.colours[r][c] = (rows[r] & (0x80 >> c)) ? colour : std::uint8_t{0};
      if (fill.colours[r][c] != fill.colours[0][0]) fill.solid = false;
    }
  }
  return fill;
}

void FillSpan(std::uint8_t* video, const Fill& fill, std::int64_t y, std::int64_t x1, std::int64_t x2) {
  if (!RowVisible(y)) return;
  x1 = std::max<std::int64_t>(x1, 0);
  x2 = std::min<std::int64_t>(x2, kWidth - 1);
  if (x1 > x2) return;
  std::uint8_t* row = video + y * kWidth;
  const std::uint8_t* colours = fill.colours[y & 7];
  if (fill.solid) {
    std::memset(row + x1, colours[0], static_cast<std::size_t>(x2 - x1 + 1));
    return;
  }
  if (x2 - x1 < 64) {
    for (std::int64_t x = x1; x <= x2; ++x) row[x] = colours[x & 7];
    return;
  }
  // Long spans: one period of the pattern, then copies of what is done so far: every
  // copy starts a multiple of 8 pixels on, so the pattern stays in phase.
  std::uint8_t* span = row + x1;
  const std::size_t length = static_cast<std::size_t>(x2 - x1 + 1);
  const std::size_t period = std::min<std::size_t>(length, 8);
  for (std::size_t i = 0; i < period; ++i) span[i] = colours[(x1 + static_cast<std::int64_t>(i)) & 7];
  for (std::size_t done = period; done < length;) {
    const std::size_t chunk = std::min(done, length - done);
    std::memcpy(span + done, span, chunk);
    done += chunk;
  }
}

void FillRect(std::uint8_t* video, const Fill& fill, std::int64_t x1, std::int64_t y1, std::int64_t x2,
              std::int64_t y2) {
  y1 = std::max<std::int64_t>(y1, 0);
  y2 = std::min<std::int64_t>(y2, kHeight - 1);
  for (std::int64_t y = y1; y <= y2; ++y) FillSpan(video, fill, y, x1, x2);
}

void SolidRect(std::uint8_t* video, std::uint8_t colour, std::int64_t x1, std::int64_t y1, std::int64_t x2,
               std::int64_t y2) {
  x1 = std::max<std::int64_t>(x1, 0);
  x2 = std::min<std::int64_t>(x2, kWidth - 1);
  y1 = std::max<std::int64_t>(y1, 0);
  y2 = std::min<std::int64_t>(y2, kHeight - 1);
  if (x1 > x2) return;
  for (std::int64_t y = y1; y <= y2; ++y) {
    std::memset(video + y * kWidth + x1, colour, static_cast<std::size_t>(x2 - x1 + 1));
  }
}

void Plot(std::uint8_t* video, std::int64_t x, std::int64_t y, std::uint8_t colour) {
  if (x >= 0 && x < kWidth && RowVisible(y)) video[y * kWidth + x] = colour;
}

void Line(std::uint8_t* video, std::uint8_t colour, std::int64_t x0, std::int64_t y0, std::int64_t x1,
          std::int64_t y1) {
  // Step k along the longer axis puts the other coordinate at
  // k * minor / major, rounded: the pixels Bresenham's stepping gives, but
  // computable for any k, so only the steps on the screen are visited.
  const std::int64_t dx = x1 - x0;
  const std::int64_t dy = y1 - y0;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const std::int64_t major = xMajor ? std::abs(dx) : std::abs(dy);
  const std::int64_t minor = xMajor ? std::abs(dy) : std::abs(dx);
  const std::int64_t majorStart = xMajor ? x0 : y0;
  const std::int64_t minorStart = xMajor ? y0 : x0;
  const std::int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const std::int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t limit = xMajor ? kWidth - 1 : kHeight - 1;

  if (major == 0) {
    Plot(video, x0, y0, colour);
    return;
  }
  // Steps whose major coordinate lies on the screen.
  std::int64_t kFirst = majorStep > 0 ? -majorStart : majorStart - limit;
  std::int64_t kLast = majorStep > 0 ? limit - majorStart : majorStart;
  kFirst = std::max<std::int64_t>(kFirst, 0);
  kLast = std::min(kLast, major);
  for (std::int64_t k = kFirst; k <= kLast; ++k) {
    const std::int64_t a = majorStart + majorStep * k;
    const std::int64_t b = minorStart + minorStep * RoundedRatio(k * minor, major);
    if (xMajor) {
      Plot(video, a, b, colour);
    } else {
      Plot(video, b, a, colour);
    }
  }
}

void Ellipse(std::uint8_t* video, const Fill& fill, std::uint8_t outline, std::int64_t cx, std::int64_t cy,
             std::int64_t rx, std::int64_t ry) {
  // Row dy holds the pixels within half-width w(dy) of the centre, the
  // points inside the ellipse with semi-axes rx + 1/2 and ry + 1/2. The
  // outline of a row runs from just beyond the half-width of the row next
  // further out to the row's own end (at least its end pixel), which joins
  // every row's outline to its neighbour's without a gap.
  const double a = static_cast<double>(rx) + 0.5;
  const double b = static_cast<double>(ry) + 0.5;
  auto halfWidth = [&](std::int64_t dy) -> std::int64_t {
    if (dy > ry || dy < -ry) return -1;
    const double t = 1.0 - (static_cast<double>(dy) * static_cast<double>(dy)) / (b * b);
    return static_cast<std::int64_t>(std::floor(a * std::sqrt(std::max(t, 0.0))));
  };
  const std::int64_t yFirst = std::max<std::int64_t>(cy - ry, 0);
  const std::int64_t yLast = std::min<std::int64_t>(cy + ry, kHeight - 1);
  for (std::int64_t y = yFirst; y <= yLast; ++y) {
    const std::int64_t dy = y - cy;
    const std::int64_t w = halfWidth(dy);
    FillSpan(video, fill, y, cx - w, cx + w);
    const std::int64_t outer = halfWidth(dy < 0 ? dy - 1 : dy + 1);
    const std::int64_t s = std::min(outer + 1, w);
    SolidRect(video, outline, cx + s, y, cx + w, y);
    SolidRect(video, outline, cx - w, y, cx - s, y);
  }
}

void Polygon(std::uint8_t* video, const Fill& fill, std::uint8_t outline, std::uint16_t count,
             const PointType* points) {
  if (count == 0 || points == nullptr) return;

  if (count >= 3) {
    // Even-odd fill at pixel centres: on row y an edge counts when y lies
    // in [top, bottom) of it, and the pixels between each pair of crossings
    // are filled.
    std::int64_t top = points[0].y;
    std::int64_t bottom = points[0].y;
    for (std::uint16_t i = 1; i < count; ++i) {
      top = std::min<std::int64_t>(top, points[i].y);
      bottom = std::max<std::int64_t>(bottom, points[i].y);
    }
    top = std::max<std::int64_t>(top, 0);
    bottom = std::min<std::int64_t>(bottom, kHeight - 1);
    static std::vector<double> crossings;
    for (std::int64_t y = top; y <= bottom; ++y) {
      crossings.clear();
      for (std::uint16_t i = 0; i < count; ++i) {
        const PointType& p = points[i];
        const PointType& q = points[(i + 1) % count];
        if (p.y == q.y) continue;
        const std::int64_t lo = std::min(p.y, q.y);
        const std::int64_t hi = std::max(p.y, q.y);
        if (y < lo || y >= hi) continue;
        crossings.push_back(static_cast<double>(p.x) +
                            static_cast<double>((y - p.y) * (q.x - p.x)) / static_cast<double>(q.y - p.y));
      }
      std::sort(crossings.begin(), crossings.end());
      for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
        FillSpan(video, fill, y, static_cast<std::int64_t>(std::ceil(crossings[i])),
                 static_cast<std::int64_t>(std::floor(crossings[i + 1])));
      }
    }
  }

  for (std::uint16_t i = 0; i < count; ++i) {
    const PointType& p = points[i];
    const PointType& q = points[(i + 1) % count];
    Line(video, outline, p.x, p.y, q.x, q.y);
  }
}

}  // namespace raster
