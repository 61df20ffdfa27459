#include "frontends/terminal/terminal_picture.hpp"

#include <algorithm>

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

int WholeStepToFit(int width, int height, int availableWidth, int availableHeight) {
  if (availableWidth <= 0 || availableHeight <= 0) return 1;
  int k = 1;
  while (k < std::max(width, height) && (width / k > availableWidth || height / k > availableHeight)) ++k;
  return k;
}

IndexedPicture ReduceByWholeStep(const IndexedPicture& picture, int k) {
  if (k <= 1) return picture;
  IndexedPicture out;
  out.width = picture.width / k;
  out.height = picture.height / k;
  out.colours = picture.colours;
  out.pixels.resize(PixelIndex(0, out.height, out.width));
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      std::array<int, 16> counts{};
      for (int dy = 0; dy < k; ++dy) {
        const std::uint8_t* row = &picture.pixels[PixelIndex(x * k, y * k + dy, picture.width)];
        for (int dx = 0; dx < k; ++dx) ++counts[row[dx] & 15];
      }
      out.pixels[PixelIndex(x, y, out.width)] =
          static_cast<std::uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    }
  }
  return out;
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
