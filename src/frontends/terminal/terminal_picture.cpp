/*
 * Captures the VGA screen as colour numbers, picks a size for it and scales it to 24-bit colours
 * or to a limited set of registers. Enlarging repeats pixels; reducing goes through ScaleByArea,
 * which asks AreaScaler for the mean colour under each output pixel. For registers those means
 * then pass through Ditherer or PopularRegisters, depending on how many registers there are. Both
 * remember their answer for each colour, so an instance is good only for the colours it was built
 * from.
 */
#include "frontends/terminal/terminal_picture.hpp"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "platform/machine.hpp"
#include "platform/platform.hpp"
#include "platform/render.hpp"

namespace pc::term {
namespace {

// The squared distance is enough, as results are only compared; its maximum, 3 * 255 * 255 =
// 195075, fits an int.
int Distance(std::uint32_t a, std::uint32_t b) {
  const int dr = static_cast<int>(a >> 16 & 255) - static_cast<int>(b >> 16 & 255);
  const int dg = static_cast<int>(a >> 8 & 255) - static_cast<int>(b >> 8 & 255);
  const int db = static_cast<int>(a & 255) - static_cast<int>(b & 255);
  return dr * dr + dg * dg + db * db;
}

// The picture's own colours, each once (a fade makes several alike).
std::vector<std::uint8_t> DistinctColours(const IndexedPicture& picture) {
  std::vector<std::uint8_t> numbers;
  for (int c = 0; c < picture.colourCount; ++c) {
    const std::uint32_t rgb = picture.colours[static_cast<std::size_t>(c)];
    // Of several equal colours the lowest number stays, so the result does not depend on which
    // pixels use them.
    if (std::none_of(numbers.begin(), numbers.end(),
                     [&](std::uint8_t n) { return picture.colours[n] == rgb; }))
      numbers.push_back(static_cast<std::uint8_t>(c));
  }
  return numbers;
}

// The thresholds of a 4 x 4 ordered dither, in sixteenths: each level turns
// on its share of the 16 pixels, spread evenly (8 is a checkerboard).
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

IndexedPicture Sized(PictureSize size) {
  IndexedPicture out;
  out.width = size.width;
  out.height = size.height;
  // The index of the first pixel past the last row is the number of pixels.
  out.pixels.resize(PixelIndex(0, size.height, size.width));
  return out;
}

}  // namespace

// For 3 source pixels and 2 output pixels, the first span starts at 0 with weights 2 and 1, the
// second at 1 with weights 1 and 2.
std::vector<AreaScaler::Span> AreaScaler::Spans(int source, int output) {
  // Source pixel s spans [s * output, (s + 1) * output), output pixel o
  // spans [o * source, (o + 1) * source); the weights are the overlaps, and
  // add up to source for every output pixel.
  std::vector<Span> spans(static_cast<std::size_t>(output));
  for (int o = 0; o < output; ++o) {
    const int begin = o * source, end = (o + 1) * source;
    Span& span = spans[static_cast<std::size_t>(o)];
    span.first = begin / output;
    // Stopping where a pixel begins exactly at end avoids zero weights and keeps s below source,
    // so Mean never reads past the picture's edge.
    for (int s = span.first; s * output < end; ++s) {
      const int from = std::max(begin, s * output), to = std::min(end, (s + 1) * output);
      span.weights.push_back(to - from);
    }
  }
  return spans;
}

AreaScaler::AreaScaler(int sourceWidth, int sourceHeight, int width, int height)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      across_(Spans(sourceWidth, width)),
      down_(Spans(sourceHeight, height)) {}

std::uint32_t AreaScaler::Mean(const IndexedPicture& picture, int x, int y) const {
  const Span& rows = down_[static_cast<std::size_t>(y)];
  const Span& columns = across_[static_cast<std::size_t>(x)];
  std::int64_t sum[3] = {0, 0, 0};
  for (std::size_t dy = 0; dy < rows.weights.size(); ++dy) {
    for (std::size_t dx = 0; dx < columns.weights.size(); ++dx) {
      // The overlap of two rectangles is the product of their overlaps along each axis.
      const std::int64_t w = static_cast<std::int64_t>(rows.weights[dy]) * columns.weights[dx];
      const std::uint32_t c =
          picture.At(columns.first + static_cast<int>(dx), rows.first + static_cast<int>(dy));
      sum[0] += w * (c >> 16 & 255);
      sum[1] += w * (c >> 8 & 255);
      sum[2] += w * (c & 255);
    }
  }
  // The weights add up to the picture's area for every output pixel.
  const std::int64_t area = static_cast<std::int64_t>(sourceWidth_) * sourceHeight_;
  // Adding half the area rounds to nearest. Where all the covered pixels share one colour, the sum
  // divides exactly and that colour comes back unchanged.
  auto mean = [&](std::int64_t s) { return static_cast<std::uint32_t>((s + area / 2) / area); };
  return mean(sum[0]) << 16 | mean(sum[1]) << 8 | mean(sum[2]);
}

Ditherer::Ditherer(const IndexedPicture& source)
    : colours_(source.colours), numbers_(DistinctColours(source)) {}

// Each colour's mix is searched for once and then looked up. The choice between its two colours
// depends only on the pixel's position, so an unchanged colour gives the same number there in the
// next frame.
std::uint8_t Ditherer::At(std::uint32_t colour, int x, int y) {
  auto found = mixes_.find(colour);
  if (found == mixes_.end()) found = mixes_.emplace(colour, Nearest(colour)).first;
  const Mix& mix = found->second;
  // Thresholds run from 0 to 15, so level 0 never shows high and level 16 always does.
  return kBayer[y & 3][x & 3] < mix.level ? mix.high : mix.low;
}

// Tries every pair of distinct colours, including each colour paired with itself, which stands for
// the plain colour at level 0. Sixteen colours make 136 pairs.
Ditherer::Mix Ditherer::Nearest(std::uint32_t colour) const {
  Mix best;
  std::int64_t bestError = -1;
  const std::int64_t c[3] = {colour >> 16 & 255, colour >> 8 & 255, colour & 255};
  for (std::size_t i = 0; i < numbers_.size(); ++i) {
    const std::uint32_t a = colours_[numbers_[i]];
    const std::int64_t pa[3] = {a >> 16 & 255, a >> 8 & 255, a & 255};
    for (std::size_t j = i; j < numbers_.size(); ++j) {
      const std::uint32_t b = colours_[numbers_[j]];
      const std::int64_t d[3] = {static_cast<std::int64_t>(b >> 16 & 255) - pa[0],
                                 static_cast<std::int64_t>(b >> 8 & 255) - pa[1],
                                 static_cast<std::int64_t>(b & 255) - pa[2]};
      const std::int64_t length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      // Along divided by length is how far the colour lies from a towards b. Grey 64 between black
      // and white gives 48960 / 195075, which rounds to level 4: a quarter of the pixels white, a
      // mean of about 64.
      const std::int64_t along = (c[0] - pa[0]) * d[0] + (c[1] - pa[1]) * d[1] + (c[2] - pa[2]) * d[2];
      // The nearest point of the segment, in sixteenths, rounded.
      const int level =
          length == 0
              ? 0
              : static_cast<int>(std::clamp<std::int64_t>((32 * along + length) / (2 * length), 0, 16));
      std::int64_t error = 0;
      for (int k = 0; k < 3; ++k) {
        // 16 times the difference, to stay in whole numbers.
        const std::int64_t e = 16 * (c[k] - pa[k]) - level * d[k];
        error += e * e;
      }
      // The strict comparison keeps the first pair on a tie, so results are repeatable.
      if (bestError < 0 || error < bestError) {
        bestError = error;
        best = {numbers_[i], numbers_[j], level};
      }
    }
  }
  return best;
}

PopularRegisters::PopularRegisters(const std::unordered_map<std::uint32_t, int>& counts,
                                   const IndexedPicture& source, int registers) {
  // A hash map has no dependable order, so the counts are copied out to be sorted.
  std::vector<std::pair<std::uint32_t, int>> byCount(counts.begin(), counts.end());
  // Most frequent first; equally frequent ones by colour, so the same
  // picture always gets the same registers.
  std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  auto keep = [&](std::uint32_t c) {
    // The room is tested before emplace: once the registers are full, no colour may enter number_
    // with a register that does not exist. A colour already kept fails the emplace and uses up no
    // register.
    if (count_ < registers && number_.emplace(c, static_cast<std::uint8_t>(count_)).second)
      colours_[static_cast<std::size_t>(count_++)] = c;
  };
  // With 300 colours for 256 registers and 16 distinct source colours, 240 registers remain for
  // the most frequent others.
  if (byCount.size() > static_cast<std::size_t>(registers)) {
    for (std::uint8_t n : DistinctColours(source)) keep(source.colours[n]);
  }
  for (const auto& entry : byCount) keep(entry.first);
}

std::uint8_t PopularRegisters::Of(std::uint32_t colour) {
  auto found = number_.find(colour);
  if (found == number_.end()) {
    std::uint8_t nearest = 0;
    for (int c = 1; c < count_; ++c) {
      if (Distance(colour, colours_[static_cast<std::size_t>(c)]) < Distance(colour, colours_[nearest]))
        nearest = static_cast<std::uint8_t>(c);
    }
    // Only the lookup grows here; colours_ and count_ stay as built, so SameRegisters is
    // unaffected by earlier calls.
    found = number_.emplace(colour, nearest).first;
  }
  return found->second;
}

IndexedPicture CaptureVgaPicture() {
  IndexedPicture picture;
  picture.width = kScreenWidth;
  picture.height = kScreenHeight;
  const std::uint8_t* video = VideoMemory();
  // The pixels are copied, so later drawing by the program does not alter the captured picture.
  picture.pixels.assign(video, video + PixelIndex(0, kScreenHeight, kScreenWidth));
  const DacArray& dac = DacRegisters();
  for (std::size_t c = 0; c < 16; ++c) {
    // A colour number selects an attribute map entry, and that entry selects the DAC register
    // holding the colour.
    const auto& rgb = dac[kAttributeMap[c]];
    picture.colours[c] = std::uint32_t{WidenDac(rgb[0])} << 16 | std::uint32_t{WidenDac(rgb[1])} << 8 |
                         std::uint32_t{WidenDac(rgb[2])};
  }
  return picture;
}

PictureSize FitPicture(int width, int height, int roomWidth, int roomHeight) {
  if (roomWidth <= 0 || roomHeight <= 0 || width <= 0 || height <= 0) return {width, height};
  // 640 x 480 in 1920 x 1080 gives min(3, 2) = 2, so 1280 x 960.
  const int k = std::min(roomWidth / width, roomHeight / height);
  if (k >= 1) return {width * k, height * k};
  const int g = std::gcd(width, height);
  const int unitWidth = width / g, unitHeight = height / g;
  // 640 x 480 reduces to units of 4 x 3; a room of 800 x 400 holds min(200, 133) of them, so 532 x
  // 399. At least one unit is always returned, even if the room is smaller than that.
  const int m = std::max(1, std::min(roomWidth / unitWidth, roomHeight / unitHeight));
  return {unitWidth * m, unitHeight * m};
}

RgbPicture ScaleToRgb(const IndexedPicture& picture, PictureSize size) {
  RgbPicture out;
  out.width = size.width;
  out.height = size.height;
  // Width alone decides the direction, which relies on FitPicture's sizes: both sides are the same
  // whole multiple, or both are smaller.
  if (size.width >= picture.width) {
    const int k = size.width / picture.width;
    out.pixels.resize(PixelIndex(0, size.height, size.width));
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x)
        out.pixels[PixelIndex(x, y, size.width)] = picture.At(x / k, y / k);
    }
  } else {
    out.pixels = ScaleByArea(picture, size.width, size.height);
  }
  return out;
}

IndexedPicture ScaleToRegisters(const IndexedPicture& picture, PictureSize size, int registers) {
  if (size.width >= picture.width) {
    const int k = size.width / picture.width;
    if (k == 1) return picture;
    IndexedPicture out;
    out.width = size.width;
    out.height = size.height;
    out.colours = picture.colours;
    out.colourCount = picture.colourCount;
    out.pixels.resize(PixelIndex(0, size.height, size.width));
    for (int y = 0; y < size.height; ++y) {
      const std::uint8_t* row = &picture.pixels[PixelIndex(0, y / k, picture.width)];
      std::uint8_t* to = &out.pixels[PixelIndex(0, y, size.width)];
      for (int x = 0; x < size.width; ++x) to[x] = row[x / k];
    }
    return out;
  }
  const std::vector<std::uint32_t> rgb = ScaleByArea(picture, size.width, size.height);
  IndexedPicture out = Sized(size);
  // The dither answers with the picture's own colour numbers, so its palette must be passed on
  // unchanged.
  if (registers <= 16) {
    Ditherer dither(picture);
    out.colours = picture.colours;
    out.colourCount = picture.colourCount;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const std::size_t at = PixelIndex(x, y, size.width);
        out.pixels[at] = dither.At(rgb[at], x, y);
      }
    }
    return out;
  }
  // All colours have to be counted before any register can be chosen, hence a second pass over the
  // pixels.
  std::unordered_map<std::uint32_t, int> counts;
  for (std::uint32_t c : rgb) ++counts[c];
  // Colour numbers are single bytes, so more than 256 registers could not be addressed.
  PopularRegisters chosen(counts, picture, std::min(registers, 256));
  out.colours = chosen.Colours();
  out.colourCount = chosen.Count();
  for (std::size_t at = 0; at < rgb.size(); ++at) out.pixels[at] = chosen.Of(rgb[at]);
  return out;
}

std::vector<std::uint32_t> ScaleByArea(const IndexedPicture& picture, int width, int height) {
  const AreaScaler scaler(picture.width, picture.height, width, height);
  std::vector<std::uint32_t> out(PixelIndex(0, height, width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out[PixelIndex(x, y, width)] = scaler.Mean(picture, x, y);
  }
  return out;
}

}  // namespace pc::term
