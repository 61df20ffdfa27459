/*
 * Turns rows of register numbers into sixel escape text, sending again only what a change touches.
 * Update compares size and placement with those of its last call, picks the bands to send and puts
 * a cursor move before each image that SixelImage builds. The returned bytes must reach the
 * terminal in order, since the next call assumes they were shown unless Reset comes between.
 */
#include "frontends/terminal/sixel_encoder.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace pc::term {
namespace {

// A register's component in percent, as sixel colours are given.
int Percent(std::uint32_t component) {
  // Adding 127 rounds to the nearest percent: 254 gives 25527 / 255 = 100, where plain division
  // would give 99.
  return static_cast<int>((component * 100 + 127) / 255);
}

void Run(std::string& out, char sixel, int count) {
  // A repeat costs at least three characters before its sixel is counted in, so it saves bytes
  // only from four on.
  if (count >= 4) {
    out += '!' + std::to_string(count) + sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

}  // namespace

std::string SixelImage(const IndexedPicture& picture, int y0, int y1) {
  const int w = picture.width;
  // P2 = 1: bits that are 0 leave the screen as it is.
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(w) + ';' + std::to_string(y1 - y0);
  std::array<bool, 256> used{};
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < w; ++x) used[picture.pixels[PixelIndex(x, y, w)]] = true;
  }
  for (std::size_t c = 0; c < used.size(); ++c) {
    if (!used[c]) continue;
    const std::uint32_t rgb = picture.colours[c];
    out += '#' + std::to_string(c) + ";2;" + std::to_string(Percent(rgb >> 16 & 255)) + ';' +
           std::to_string(Percent(rgb >> 8 & 255)) + ';' + std::to_string(Percent(rgb & 255));
  }
  // The sixels of one colour across the six rows: only the colours present
  // in them get a row of their own.
  std::vector<std::uint8_t> bits;
  std::vector<std::uint8_t> present;
  for (int top = y0; top < y1; top += 6) {
    std::array<bool, 256> here{};
    present.clear();
    // A band of 16 rows goes out as 6, 6 and 4; the unused high bits of the last stay 0.
    const int rows = std::min(6, y1 - top);
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* row = &picture.pixels[PixelIndex(0, top + r, w)];
      for (int x = 0; x < w; ++x) {
        if (!here[row[x]]) present.push_back(row[x]);
        here[row[x]] = true;
      }
    }
    std::sort(present.begin(), present.end());
    bool firstColour = true;
    for (const std::uint8_t c : present) {
      bits.assign(static_cast<std::size_t>(w), 0);
      for (int r = 0; r < rows; ++r) {
        const std::uint8_t* row = &picture.pixels[PixelIndex(0, top + r, w)];
        for (int x = 0; x < w; ++x) {
          if (row[x] == c) bits[static_cast<std::size_t>(x)] |= static_cast<std::uint8_t>(1 << r);
        }
      }
      if (!firstColour) out += '$';  // back to the start of these six rows
      firstColour = false;
      out += '#' + std::to_string(c);
      // Runs of one sixel; the trailing empty ones are not needed.
      std::size_t end = bits.size();
      while (end > 0 && bits[end - 1] == 0) --end;
      for (std::size_t x = 0; x < end;) {
        const std::uint8_t b = bits[x];
        std::size_t n = 1;
        while (x + n < end && bits[x + n] == b) ++n;
        // Bit 0 is the top row: a colour in rows 0 and 2 gives 5, sent as character 68, 'D'. Six
        // bits keep the result within 63 to 126, all printable.
        Run(out, static_cast<char>(63 + b), static_cast<int>(n));
        x += n;
      }
    }
    if (top + 6 < y1) out += '-';
  }
  out += "\x1b\\";
  return out;
}

std::string SixelEncoder::Update(const IndexedPicture& picture, const SixelPlacement& placement,
                                 const std::vector<PixelRect>& changed) {
  const int h = picture.height;
  // At least 1, or a cell height of 0 would stall the loop below and divide by zero.
  const int band = std::max(1, placement.cellHeight);
  const bool whole = !valid_ || shown_ != PictureSize{picture.width, h} ||
                     shownPlacement_.cellHeight != placement.cellHeight ||
                     shownPlacement_.topRow != placement.topRow ||
                     shownPlacement_.leftColumn != placement.leftColumn;
  std::string out;
  auto changedBand = [&](int y0, int y1) {
    // Both ranges are half-open: a rectangle starting at row 16 leaves band [0, 16) alone.
    return whole || std::any_of(changed.begin(), changed.end(),
                                [&](const PixelRect& r) { return r.y0 < y1 && r.y1 > y0; });
  };
  // Neighbouring changed bands go out as one image.
  for (int y0 = 0; y0 < h;) {
    int y1 = std::min(h, y0 + band);
    if (!changedBand(y0, y1)) {
      y0 = y1;
      continue;
    }
    while (y1 < h && changedBand(y1, std::min(h, y1 + band))) y1 = std::min(h, y1 + band);
    // y0 is a multiple of band here, so the division is exact; the terminal counts rows and
    // columns from 1.
    out += "\x1b[" + std::to_string(placement.topRow + y0 / band + 1) + ';' +
           std::to_string(placement.leftColumn + 1) + 'H';
    out += SixelImage(picture, y0, y1);
    y0 = y1;
  }
  shown_ = {picture.width, h};
  shownPlacement_ = placement;
  valid_ = true;
  return out;
}

}  // namespace pc::term
