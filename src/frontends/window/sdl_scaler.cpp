#include "frontends/window/sdl_scaler.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pc::sdl {
namespace {

std::uint32_t Blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  if (weight == 0 || a == b) return a;
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t redBlue = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8) & 0xFF00FF;
  const std::uint32_t green = (((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8) & 0x00FF00;
  return redBlue | green;
}

// Columns [from, to) of two lines mixed, the lower with the weight (0..256),
// exactly as Blend mixes each pixel: four pixels at a time where SSE2 is.
void BlendRows(std::uint32_t* into, const std::uint32_t* upper, const std::uint32_t* lower, int from, int to,
               std::uint32_t weight) {
  int x = from;
#if defined(__SSE2__)
  const __m128i share = _mm_set1_epi16(static_cast<short>(weight));
  const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
  const __m128i zero = _mm_setzero_si128();
  // Each channel widened to 16 bits: c * keep + d * share stays below 65536.
  const auto mixed = [&](__m128i a, __m128i b) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, keep), _mm_mullo_epi16(b, share)), 8);
  };
  for (; x + 4 <= to; x += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
    const __m128i low = mixed(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i high = mixed(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(into + x), _mm_packus_epi16(low, high));
  }
#endif
  for (; x < to; ++x) into[x] = Blend(upper[x], lower[x], weight);
}

// A window row from a line. The window's pixels are only written, never
// read: a large part of the window (a change of colours redraws it all)
// goes past the cache, as SDL's own fills do, instead of being fetched into
// it first; a few cells stay in the cache, for the X server to read.
void WriteRow(std::uint32_t* to, const std::uint32_t* from, std::size_t count, bool stream) {
#if defined(__SSE2__)
  if (stream && (reinterpret_cast<std::uintptr_t>(to) & 3) == 0) {
    for (; count > 0 && (reinterpret_cast<std::uintptr_t>(to) & 15) != 0; --count) *to++ = *from++;
    for (; count >= 4; count -= 4, to += 4, from += 4) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(to),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    }
  }
#else
  (void)stream;
#endif
  std::memcpy(to, from, sizeof(std::uint32_t) * count);
}

// The streamed writes reach memory before anyone is told of them.
void FinishWrites(bool streamed) {
#if defined(__SSE2__)
  if (streamed) _mm_sfence();
#else
  (void)streamed;
#endif
}

// From this many pixels on, an area's writes go past the cache.
constexpr std::size_t kStreamFrom = std::size_t{256} * 1024;

}  // namespace

// For each destination pixel the picture pixels it covers. Enlarging, that is
// one pixel, or two with the share of the second; shrinking, the nearest.
void PictureScaler::Taps(std::vector<Tap>& taps, int destination, int source, bool smooth) {
  taps.resize(static_cast<std::size_t>(destination));
  const double scale = static_cast<double>(destination) / source;
  for (int d = 0; d < destination; ++d) {
    Tap& t = taps[static_cast<std::size_t>(d)];
    if (smooth) {
      // The pixel's centre in picture pixels, between the centres on either side.
      const double at = std::clamp((d + 0.5) / scale - 0.5, 0.0, static_cast<double>(source - 1));
      const int first = std::min(source - 1, static_cast<int>(at));
      const auto weight = static_cast<std::uint32_t>(std::lround((at - first) * 256));
      t = {first, std::min(source - 1, first + 1), weight};
      if (t.weight == 0 || t.second == first) t = {first, first, 0};
      continue;
    }
    if (scale < 1) {
      t = {std::min(source - 1, static_cast<int>((d + 0.5) / scale)), 0, 0};
      t.second = t.first;
      continue;
    }
    // Destination pixel d covers [d, d + 1) in destination units; the source
    // pixel boundary inside it (if any) lies at a whole multiple of scale.
    const int first = std::min(source - 1, static_cast<int>(std::floor(d / scale)));
    const double boundary = (first + 1) * scale;
    if (boundary >= d + 1 || first + 1 >= source) {
      t = {first, first, 0};
    } else {
      const double share = (d + 1) - boundary;
      t = {first, first + 1, static_cast<std::uint32_t>(std::lround(share * 256))};
      if (t.weight == 0) t.second = first;
    }
  }
}

void PictureScaler::EnsureTaps(int pictureWidth, int pictureHeight, const PictureLayout& l) {
  const int key[5] = {l.width, l.height, pictureWidth, pictureHeight, l.smooth ? 1 : 0};
  if (std::equal(key, key + 5, tapsFor_)) return;
  Taps(columns_, l.width, pictureWidth, l.smooth);
  Taps(rows_, l.height, pictureHeight, l.smooth);
  std::copy(key, key + 5, tapsFor_);
  // A whole multiple across, unblended: each colour number becomes a run of
  // equal pixels, written without looking at the taps.
  wholeColumns_ = !l.smooth && pictureWidth > 0 && l.width % pictureWidth == 0 ? l.width / pictureWidth : 0;
}

void PictureScaler::EnsureColours(const Colours& colours) {
  if (colours == lookedUp_ && lookupReady_) return;
  lookedUp_ = colours;
  lookupReady_ = true;
  // Every byte a colour: a number beyond 15 shows as the adapter's 4 bits do.
  for (std::size_t i = 0; i < lookup_.size(); ++i) {
    lookup_[i] = colours[i & 15];
    pairs_[i] = std::uint64_t{lookup_[i]} << 32 | lookup_[i];
    // Two colour numbers, i's high and low four bits, each doubled.
    const std::uint32_t left = colours[i >> 4], right = colours[i & 15];
    quads_[i] = {left, left, right, right};
  }
}

void PictureScaler::Widen(const IndexedPicture& picture, int row, int from, int to,
                          std::uint32_t* into) const {
  const std::uint8_t* src = picture.indices.data() + static_cast<std::ptrdiff_t>(row) * picture.width;
  const std::uint32_t* colour = lookup_.data();
  if (wholeColumns_ > 0) {
    const int k = wholeColumns_;
    int x = from;
    for (; x < to && x % k != 0; ++x) into[x] = colour[src[x / k]];
    if (k == 2) {
      // Two pixels of a colour at a time, from a table of them.
      const std::uint8_t* number = src + x / 2;
      std::uint32_t* pixel = into + x;
      for (const std::uint32_t* end = into + to - 1; pixel < end; pixel += 2, ++number) {
        std::memcpy(pixel, &pairs_[*number], sizeof(std::uint64_t));
      }
      x = static_cast<int>(pixel - into);
    } else {
      for (; x + k <= to; x += k) std::fill_n(into + x, k, colour[src[x / k]]);
    }
    for (; x < to; ++x) into[x] = colour[src[x / k]];
    return;
  }
  for (int x = from; x < to; ++x) {
    const Tap& t = columns_[static_cast<std::size_t>(x)];
    const std::uint32_t first = colour[src[t.first]];
    into[x] = t.weight == 0 ? first : Blend(first, colour[src[t.second]], t.weight);
  }
}

void PictureScaler::WriteDoubled(const std::uint8_t* numbers, int from, int to, std::uint32_t* row,
                                 bool stream) const {
  int x = from;
  auto single = [&](int at) { row[at] = lookup_[numbers[at / 2]]; };
  if (x % 2 != 0 && x < to) single(x++);
#if defined(__SSE2__)
  // Streamed stores go to whole 16 bytes: two pixels on where that gets there.
  const auto misaligned = [&] { return reinterpret_cast<std::uintptr_t>(row + x) & 15; };
  if (stream && misaligned() == 8 && x + 2 <= to) {
    single(x);
    single(x + 1);
    x += 2;
  }
  stream = stream && misaligned() == 0;
  const auto put = [&](int at, std::uint64_t index) {
    const __m128i pixels = _mm_load_si128(reinterpret_cast<const __m128i*>(quads_[index & 0xFF].data()));
    if (stream) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(row + at), pixels);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + at), pixels);
    }
  };
  // Eight colour numbers at a time, a cache line of window pixels: each
  // byte pair's (high four bits, low four bits) index of its quad.
  for (; x + 16 <= to; x += 16) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, numbers + x / 2, sizeof eight);
    eight &= 0x0F0F0F0F0F0F0F0FULL;
    const std::uint64_t pairs = eight << 4 | eight >> 8;
    put(x, pairs);
    put(x + 4, pairs >> 16);
    put(x + 8, pairs >> 32);
    put(x + 12, pairs >> 48);
  }
  for (; x + 4 <= to; x += 4) {
    const auto* quad =
        quads_[static_cast<std::size_t>((numbers[x / 2] & 15) << 4 | (numbers[x / 2 + 1] & 15))].data();
    const __m128i pixels = _mm_load_si128(reinterpret_cast<const __m128i*>(quad));
    if (stream) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(row + x), pixels);
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), pixels);
    }
  }
#else
  (void)stream;
  for (; x + 4 <= to; x += 4) {
    std::memcpy(
        row + x,
        quads_[static_cast<std::size_t>((numbers[x / 2] & 15) << 4 | (numbers[x / 2 + 1] & 15))].data(),
        sizeof(std::uint32_t) * 4);
  }
#endif
  for (; x < to; ++x) single(x);
}

void PictureScaler::Draw(const IndexedPicture& picture, const PictureLayout& l, std::uint32_t* out, int width,
                         int height, int stride) {
  auto black = [&](int y, int from, int to) {
    if (to > from)
      std::fill(out + static_cast<std::ptrdiff_t>(y) * stride + from,
                out + static_cast<std::ptrdiff_t>(y) * stride + to, 0u);
  };
  const int left = std::clamp(l.x, 0, width), top = std::clamp(l.y, 0, height);
  const int right = std::clamp(l.x + l.width, 0, width), bottom = std::clamp(l.y + l.height, 0, height);
  for (int y = 0; y < height; ++y) {
    if (y < top || y >= bottom) {
      black(y, 0, width);
    } else {
      black(y, 0, left);
      black(y, right, width);
    }
  }
  DrawArea(picture, l, out, width, height, stride, {left, top, right - left, bottom - top});
}

Area PictureScaler::Cover(const IndexedPicture& picture, const PictureLayout& l, const Area& part, int width,
                          int height) {
  if (picture.width <= 0 || picture.height <= 0 || l.width <= 0 || l.height <= 0) return {};
  if (part.width <= 0 || part.height <= 0) return {};
  EnsureTaps(picture.width, picture.height, l);
  // The destination pixels whose taps reach into [from, to): both taps only
  // grow along the row, so they form one run, found by halving (a step's
  // few tiles each looked through every tap of a large window before).
  auto run = [](const std::vector<Tap>& taps, int from, int to, int& first, int& end) {
    const auto begin =
        std::partition_point(taps.begin(), taps.end(), [&](const Tap& t) { return t.second < from; });
    const auto past =
        std::partition_point(taps.begin(), taps.end(), [&](const Tap& t) { return t.first < to; });
    first = end = 0;
    if (begin < past) {
      first = static_cast<int>(begin - taps.begin());
      end = static_cast<int>(past - taps.begin());
    }
  };
  int x0, x1, y0, y1;
  run(columns_, part.x, part.x + part.width, x0, x1);
  run(rows_, part.y, part.y + part.height, y0, y1);
  const int left = std::max({0, l.x, l.x + x0}), right = std::min({width, l.x + l.width, l.x + x1});
  const int top = std::max({0, l.y, l.y + y0}), bottom = std::min({height, l.y + l.height, l.y + y1});
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

void PictureScaler::DrawArea(const IndexedPicture& picture, const PictureLayout& l, std::uint32_t* out,
                             int width, int height, int stride, const Area& area) {
  if (picture.width <= 0 || picture.height <= 0 || l.width <= 0 || l.height <= 0) return;
  if (picture.indices.size() <
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
    return;
  const int left = std::max({0, l.x, area.x}), right = std::min({width, l.x + l.width, area.x + area.width});
  const int top = std::max({0, l.y, area.y}),
            bottom = std::min({height, l.y + l.height, area.y + area.height});
  if (right <= left || bottom <= top) return;
  EnsureTaps(picture.width, picture.height, l);
  EnsureColours(picture.colours);
  // Columns from and to within the picture's place.
  const int from = left - l.x, to = right - l.x;
  const auto span = static_cast<std::size_t>(to - from);
  const bool stream = span * static_cast<std::size_t>(bottom - top) >= kStreamFrom;
  // Each picture row is widened once into one of two lines, and rows that
  // blend two are mixed into a third; those stay in the cache, and every
  // window row is written from one of them without being read back.
  lines_.resize(static_cast<std::size_t>(l.width) * 3);
  std::uint32_t* line[2] = {lines_.data(), lines_.data() + l.width};
  std::uint32_t* mix = lines_.data() + 2 * static_cast<std::ptrdiff_t>(l.width);
  int lineRow[2] = {-1, -1};
  // The line holding a picture row, widened into the one not holding `keep`.
  auto widened = [&](int sourceRow, int keep) -> const std::uint32_t* {
    for (int i = 0; i < 2; ++i)
      if (lineRow[i] == sourceRow) return line[i];
    const int i = lineRow[0] == keep ? 1 : 0;
    Widen(picture, sourceRow, from, to, line[i]);
    lineRow[i] = sourceRow;
    return line[i];
  };
  Tap mixed{-1, -1, 0};
  for (int dy = top; dy < bottom; ++dy) {
    const Tap& t = rows_[static_cast<std::size_t>(dy - l.y)];
    std::uint32_t* row = out + static_cast<std::ptrdiff_t>(dy) * stride + l.x;
    if (wholeColumns_ == 2 && t.weight == 0) {
      // Twice the picture's width (a whole window at 2x): straight from the
      // colour numbers, four window pixels at a time, nothing in between.
      WriteDoubled(picture.indices.data() + static_cast<std::ptrdiff_t>(t.first) * picture.width, from, to,
                   row, stream);
      continue;
    }
    const std::uint32_t* shown = nullptr;
    if (t.weight == 0) {
      shown = widened(t.first, -1);
    } else {
      if (t.first != mixed.first || t.second != mixed.second || t.weight != mixed.weight) {
        const std::uint32_t* upper = widened(t.first, t.second);
        const std::uint32_t* lower = widened(t.second, t.first);
        BlendRows(mix, upper, lower, from, to, t.weight);
        mixed = t;
      }
      shown = mix;
    }
    WriteRow(row + from, shown + from, span, stream);
  }
  FinishWrites(stream);
}

}  // namespace pc::sdl
