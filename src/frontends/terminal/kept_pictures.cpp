#include "frontends/terminal/kept_pictures.hpp"

#include <algorithm>
#include <cstring>

namespace pc::term {
namespace {

// Source pixels [from, to) of one axis at output size `output` of `source`:
// a whole multiple repeats each pixel, a smaller size averages every output
// pixel that overlaps them.
void ScaleAxis(int from, int to, int source, int output, int& outFrom, int& outTo) {
  if (output >= source) {
    const int k = output / source;
    outFrom = from * k;
    outTo = std::min(output, to * k);
  } else {
    outFrom = from * output / source;
    outTo = std::min(output, (to * output + source - 1) / source);
  }
}

}  // namespace

std::vector<PixelRect> ScaledTileRects(const VideoTiles& tiles, int sourceWidth, int sourceHeight,
                                       PictureSize size) {
  std::vector<PixelRect> source;
  const int rows = std::min(kVideoTileRows, (sourceHeight + kVideoTileSize - 1) / kVideoTileSize);
  const int columns = std::min(kVideoTileColumns, (sourceWidth + kVideoTileSize - 1) / kVideoTileSize);
  bool joined = false;  // the last rectangle ends at the row above
  for (int row = 0; row < rows; ++row) {
    int first = columns, last = -1;
    for (int column = 0; column < columns; ++column) {
      if (!tiles.test(VideoTileIndex(column, row))) continue;
      first = std::min(first, column);
      last = column;
    }
    if (last < 0) {
      joined = false;
      continue;
    }
    const PixelRect r{first * kVideoTileSize, row * kVideoTileSize,
                      std::min(sourceWidth, (last + 1) * kVideoTileSize),
                      std::min(sourceHeight, (row + 1) * kVideoTileSize)};
    if (joined) {
      PixelRect& above = source.back();
      above.x0 = std::min(above.x0, r.x0);
      above.x1 = std::max(above.x1, r.x1);
      above.y1 = r.y1;
    } else {
      source.push_back(r);
    }
    joined = true;
  }
  for (PixelRect& r : source) {
    ScaleAxis(r.x0, r.x1, sourceWidth, size.width, r.x0, r.x1);
    ScaleAxis(r.y0, r.y1, sourceHeight, size.height, r.y0, r.y1);
  }
  return source;
}

void KeptPictures::Take(const pc::IndexedPicture& screen, const VideoTiles& changed) {
  VideoTiles tiles = changed;
  if (screen_.width != screen.width || screen_.height != screen.height) {
    screen_.width = screen.width;
    screen_.height = screen.height;
    screen_.colourCount = 16;
    screen_.pixels = screen.indices;
    tiles.set();
  } else {
    const int columns = (screen.width + kVideoTileSize - 1) / kVideoTileSize;
    const int rows = (screen.height + kVideoTileSize - 1) / kVideoTileSize;
    for (int ty = 0; ty < rows; ++ty) {
      for (int tx = 0; tx < columns; ++tx) {
        const std::size_t tile = VideoTileIndex(tx, ty);
        if (!tiles.test(tile)) continue;
        // A tile drawn over with what it held (a score redrawn the same) is
        // no change to send.
        const int x = tx * kVideoTileSize;
        const auto width = static_cast<std::size_t>(std::min(kVideoTileSize, screen.width - x));
        bool same = true;
        for (int y = ty * kVideoTileSize; y < std::min(screen.height, (ty + 1) * kVideoTileSize); ++y) {
          const std::size_t at = PixelIndex(x, y, screen.width);
          if (std::memcmp(&screen_.pixels[at], &screen.indices[at], width) == 0) continue;
          std::memcpy(&screen_.pixels[at], &screen.indices[at], width);
          same = false;
        }
        if (same) tiles.reset(tile);
      }
    }
  }
  if (!std::equal(screen.colours.begin(), screen.colours.end(), screen_.colours.begin())) {
    // Every picture made from the colours is made again, all of it.
    std::copy(screen.colours.begin(), screen.colours.end(), screen_.colours.begin());
    for (Made* made : {&rgbMade_, &registersMade_, &meansMade_}) made->valid = false;
  }
  for (Made* made : {&rgbMade_, &registersMade_, &meansMade_}) made->pending |= tiles;
}

std::vector<PixelRect> KeptPictures::Changed(Made& made, PictureSize size, int registers) {
  std::vector<PixelRect> rects;
  if (!made.valid || made.size != size || made.registers != registers) {
    rects.push_back({0, 0, size.width, size.height});
  } else {
    rects = ScaledTileRects(made.pending, screen_.width, screen_.height, size);
  }
  made.pending.reset();
  made.size = size;
  made.registers = registers;
  made.valid = true;
  return rects;
}

const RgbPicture& KeptPictures::Rgb(PictureSize size, std::vector<PixelRect>& changed) {
  changed = Changed(rgbMade_, size);
  rgb_.width = size.width;
  rgb_.height = size.height;
  rgb_.pixels.resize(PixelIndex(0, size.height, size.width));
  const bool larger = size.width >= screen_.width;
  const int k = larger ? size.width / screen_.width : 1;
  if (!larger && !rgbScaler_.Scales(screen_.width, screen_.height, size.width, size.height))
    rgbScaler_ = AreaScaler(screen_.width, screen_.height, size.width, size.height);
  for (const PixelRect& r : changed) {
    for (int y = r.y0; y < r.y1; ++y) {
      std::uint32_t* row = &rgb_.pixels[PixelIndex(0, y, size.width)];
      for (int x = r.x0; x < r.x1; ++x)
        row[x] = larger ? screen_.At(x / k, y / k) : rgbScaler_.Mean(screen_, x, y);
    }
  }
  return rgb_;
}

const IndexedPicture& KeptPictures::Registers(PictureSize size, int registers,
                                              std::vector<PixelRect>& changed) {
  const bool whole =
      !registersMade_.valid || registersMade_.size != size || registersMade_.registers != registers;
  changed = Changed(registersMade_, size, registers);
  registers_.width = size.width;
  registers_.height = size.height;
  registers_.pixels.resize(PixelIndex(0, size.height, size.width));
  if (size.width >= screen_.width) {
    // Enlarged, the screen's own colour numbers.
    const int k = size.width / screen_.width;
    registers_.colours = screen_.colours;
    registers_.colourCount = screen_.colourCount;
    for (const PixelRect& r : changed) {
      for (int y = r.y0; y < r.y1; ++y) {
        const std::uint8_t* from = &screen_.pixels[PixelIndex(0, y / k, screen_.width)];
        std::uint8_t* to = &registers_.pixels[PixelIndex(0, y, size.width)];
        for (int x = r.x0; x < r.x1; ++x) to[x] = from[x / k];
      }
    }
    return registers_;
  }
  if (!registersScaler_.Scales(screen_.width, screen_.height, size.width, size.height))
    registersScaler_ = AreaScaler(screen_.width, screen_.height, size.width, size.height);
  if (registers <= 16) {
    if (whole) ditherer_.emplace(screen_);
    registers_.colours = screen_.colours;
    registers_.colourCount = screen_.colourCount;
    for (const PixelRect& r : changed) {
      for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; ++x)
          registers_.pixels[PixelIndex(x, y, size.width)] =
              ditherer_->At(registersScaler_.Mean(screen_, x, y), x, y);
      }
    }
    return registers_;
  }
  // The registers follow how often each mean occurs: counted anew for what
  // changed, and where that chooses other registers, every pixel mapped again.
  if (whole) {
    averaged_.assign(registers_.pixels.size(), 0);
    counts_.clear();
    counts_[0] = static_cast<int>(averaged_.size());
  }
  for (const PixelRect& r : changed) {
    for (int y = r.y0; y < r.y1; ++y) {
      for (int x = r.x0; x < r.x1; ++x) {
        const std::size_t at = PixelIndex(x, y, size.width);
        const std::uint32_t mean = registersScaler_.Mean(screen_, x, y);
        if (mean == averaged_[at]) continue;
        if (--counts_[averaged_[at]] == 0) counts_.erase(averaged_[at]);
        ++counts_[mean];
        averaged_[at] = mean;
      }
    }
  }
  PopularRegisters chosen(counts_, screen_, std::min(registers, 256));
  if (whole || !chosen.SameRegisters(popular_)) {
    popular_ = std::move(chosen);
    changed.assign(1, {0, 0, size.width, size.height});
  }
  registers_.colours = popular_.Colours();
  registers_.colourCount = popular_.Count();
  for (const PixelRect& r : changed) {
    for (int y = r.y0; y < r.y1; ++y) {
      for (int x = r.x0; x < r.x1; ++x) {
        const std::size_t at = PixelIndex(x, y, size.width);
        registers_.pixels[at] = popular_.Of(averaged_[at]);
      }
    }
  }
  return registers_;
}

const std::vector<std::uint32_t>& KeptPictures::Means(int width, int height,
                                                      std::vector<PixelRect>& changed) {
  changed = Changed(meansMade_, {width, height});
  means_.resize(PixelIndex(0, height, width));
  if (!meansScaler_.Scales(screen_.width, screen_.height, width, height))
    meansScaler_ = AreaScaler(screen_.width, screen_.height, width, height);
  for (const PixelRect& r : changed) {
    for (int y = r.y0; y < r.y1; ++y) {
      for (int x = r.x0; x < r.x1; ++x) means_[PixelIndex(x, y, width)] = meansScaler_.Mean(screen_, x, y);
    }
  }
  return means_;
}

}  // namespace pc::term
