#include "frontends/terminal/terminal_picture.hpp"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "platform/machine.hpp"
#include "platform/platform.hpp"
#include "platform/render.hpp"

namespace pc::term {
namespace {

// For one axis, measured in 1 / output of a source pixel: source pixel s
// spans [s * output, (s + 1) * output), output pixel o spans
// [o * source, (o + 1) * source); the weights are the overlaps, and add up
// to source for every output pixel.
struct Span {
  int first = 0;
  std::vector<int> weights;
};

std::vector<Span> Spans(int source, int output) {
  std::vector<Span> spans(static_cast<std::size_t>(output));
  for (int o = 0; o < output; ++o) {
    // Output pixel o covers [o * source, (o + 1) * source) in units of 1 / output.
    const int begin = o * source, end = (o + 1) * source;
    Span& span = spans[static_cast<std::size_t>(o)];
    span.first = begin / output;
    for (int s = span.first; s * output < end; ++s) {
      const int from = std::max(begin, s * output), to = std::min(end, (s + 1) * output);
      span.weights.push_back(to - from);
    }
  }
  return spans;
}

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
    if (std::none_of(numbers.begin(), numbers.end(),
                     [&](std::uint8_t n) { return picture.colours[n] == rgb; }))
      numbers.push_back(static_cast<std::uint8_t>(c));
  }
  return numbers;
}

// A colour as a mix of two colour numbers: `level` sixteenths of high, the
// rest low.
struct Mix {
  std::uint8_t low = 0, high = 0;
  int level = 0;
};

Mix NearestMix(std::uint32_t colour, const IndexedPicture& picture,
               const std::vector<std::uint8_t>& numbers) {
  Mix best;
  std::int64_t bestError = -1;
  const std::int64_t c[3] = {colour >> 16 & 255, colour >> 8 & 255, colour & 255};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::uint32_t a = picture.colours[numbers[i]];
    const std::int64_t pa[3] = {a >> 16 & 255, a >> 8 & 255, a & 255};
    for (std::size_t j = i; j < numbers.size(); ++j) {
      const std::uint32_t b = picture.colours[numbers[j]];
      const std::int64_t d[3] = {static_cast<std::int64_t>(b >> 16 & 255) - pa[0],
                                 static_cast<std::int64_t>(b >> 8 & 255) - pa[1],
                                 static_cast<std::int64_t>(b & 255) - pa[2]};
      const std::int64_t length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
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
      if (bestError < 0 || error < bestError) {
        bestError = error;
        best = {numbers[i], numbers[j], level};
      }
    }
  }
  return best;
}

// The thresholds of a 4 x 4 ordered dither, in sixteenths: each level turns
// on its share of the 16 pixels, spread evenly (8 is a checkerboard).
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

IndexedPicture Dither(const std::vector<std::uint32_t>& rgb, PictureSize size, const IndexedPicture& source) {
  IndexedPicture out;
  out.width = size.width;
  out.height = size.height;
  out.colours = source.colours;
  out.colourCount = source.colourCount;
  out.pixels.resize(rgb.size());
  const std::vector<std::uint8_t> numbers = DistinctColours(source);
  std::unordered_map<std::uint32_t, Mix> mixes;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const std::size_t at = PixelIndex(x, y, size.width);
      auto found = mixes.find(rgb[at]);
      if (found == mixes.end()) found = mixes.emplace(rgb[at], NearestMix(rgb[at], source, numbers)).first;
      const Mix& mix = found->second;
      out.pixels[at] = kBayer[y & 3][x & 3] < mix.level ? mix.high : mix.low;
    }
  }
  return out;
}

IndexedPicture Popular(const std::vector<std::uint32_t>& rgb, PictureSize size, const IndexedPicture& source,
                       int registers) {
  std::unordered_map<std::uint32_t, int> counts;
  for (std::uint32_t c : rgb) ++counts[c];
  std::vector<std::pair<std::uint32_t, int>> byCount(counts.begin(), counts.end());
  // Most frequent first; equally frequent ones by colour, so the same
  // picture always gets the same registers.
  std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  IndexedPicture out;
  out.width = size.width;
  out.height = size.height;
  out.colourCount = 0;
  std::unordered_map<std::uint32_t, std::uint8_t> number;
  auto keep = [&](std::uint32_t c) {
    if (out.colourCount < registers && number.emplace(c, static_cast<std::uint8_t>(out.colourCount)).second)
      out.colours[static_cast<std::size_t>(out.colourCount++)] = c;
  };
  if (byCount.size() > static_cast<std::size_t>(registers)) {
    for (std::uint8_t n : DistinctColours(source)) keep(source.colours[n]);
  }
  for (const auto& entry : byCount) keep(entry.first);
  out.pixels.resize(rgb.size());
  for (std::size_t at = 0; at < rgb.size(); ++at) {
    auto found = number.find(rgb[at]);
    if (found == number.end()) {
      std::uint8_t nearest = 0;
      for (int c = 1; c < out.colourCount; ++c) {
        if (Distance(rgb[at], out.colours[static_cast<std::size_t>(c)]) <
            Distance(rgb[at], out.colours[nearest]))
          nearest = static_cast<std::uint8_t>(c);
      }
      found = number.emplace(rgb[at], nearest).first;
    }
    out.pixels[at] = found->second;
  }
  return out;
}

}  // namespace

IndexedPicture CaptureVgaPicture() {
  IndexedPicture picture;
  picture.width = kScreenWidth;
  picture.height = kScreenHeight;
  const std::uint8_t* video = VideoMemory();
  picture.pixels.assign(video, video + PixelIndex(0, kScreenHeight, kScreenWidth));
  const DacArray& dac = DacRegisters();
  for (std::size_t c = 0; c < 16; ++c) {
    const auto& rgb = dac[kAttributeMap[c]];
    picture.colours[c] = std::uint32_t{WidenDac(rgb[0])} << 16 | std::uint32_t{WidenDac(rgb[1])} << 8 |
                         std::uint32_t{WidenDac(rgb[2])};
  }
  return picture;
}

PictureSize FitPicture(int width, int height, int roomWidth, int roomHeight) {
  if (roomWidth <= 0 || roomHeight <= 0 || width <= 0 || height <= 0) return {width, height};
  const int k = std::min(roomWidth / width, roomHeight / height);
  if (k >= 1) return {width * k, height * k};
  const int g = std::gcd(width, height);
  const int unitWidth = width / g, unitHeight = height / g;
  const int m = std::max(1, std::min(roomWidth / unitWidth, roomHeight / unitHeight));
  return {unitWidth * m, unitHeight * m};
}

RgbPicture ScaleToRgb(const IndexedPicture& picture, PictureSize size) {
  RgbPicture out;
  out.width = size.width;
  out.height = size.height;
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
  return registers <= 16 ? Dither(rgb, size, picture) : Popular(rgb, size, picture, std::min(registers, 256));
}

std::vector<std::uint32_t> ScaleByArea(const IndexedPicture& picture, int width, int height) {
  const std::vector<Span> across = Spans(picture.width, width);
  const std::vector<Span> down = Spans(picture.height, height);
  std::vector<std::uint32_t> out(PixelIndex(0, height, width));
  const std::int64_t area = static_cast<std::int64_t>(picture.width) * picture.height;
  for (int y = 0; y < height; ++y) {
    const Span& rows = down[static_cast<std::size_t>(y)];
    for (int x = 0; x < width; ++x) {
      const Span& columns = across[static_cast<std::size_t>(x)];
      std::int64_t sum[3] = {0, 0, 0};
      for (std::size_t dy = 0; dy < rows.weights.size(); ++dy) {
        for (std::size_t dx = 0; dx < columns.weights.size(); ++dx) {
          const std::int64_t w = static_cast<std::int64_t>(rows.weights[dy]) * columns.weights[dx];
          const std::uint32_t c =
              picture.At(columns.first + static_cast<int>(dx), rows.first + static_cast<int>(dy));
          sum[0] += w * (c >> 16 & 255);
          sum[1] += w * (c >> 8 & 255);
          sum[2] += w * (c & 255);
        }
      }
      // The weights add up to the picture's area for every output pixel.
      auto mean = [&](std::int64_t s) { return static_cast<std::uint32_t>((s + area / 2) / area); };
      out[PixelIndex(x, y, width)] = mean(sum[0]) << 16 | mean(sum[1]) << 8 | mean(sum[2]);
    }
  }
  return out;
}

}  // namespace pc::term
