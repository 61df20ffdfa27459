/*
 * Keeps a copy of the screen in colour numbers and makes three scaled pictures from it on request:
 * RGB, colour registers and plain means. Take brings the copy up to date and adds the changed
 * bounds to a pending list that each picture has for itself, so one asked for less often still
 * catches up with everything since it was last made. Rgb, Registers and Means get their output
 * rectangles from Changed, which empties that list, and then work out the pixels inside them. Take
 * has to come first, because the scaling divides by the copy's size.
 */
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
    // The start rounds down and the end up, so an output pixel that is only partly covered is
    // included. From 640 to 400, source pixels [7, 9) give output pixels [4, 6).
    outFrom = from * output / source;
    outTo = std::min(output, (to * output + source - 1) / source);
  }
}

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

PixelRect ScaleRect(PixelRect r, int sourceWidth, int sourceHeight, PictureSize size) {
  // The bounds go in by value as well as by reference, so writing the new x0 does not disturb the
  // calculation of x1.
  ScaleAxis(r.x0, r.x1, sourceWidth, size.width, r.x0, r.x1);
  ScaleAxis(r.y0, r.y1, sourceHeight, size.height, r.y0, r.y1);
  return r;
}

void KeptPictures::Take(const pc::IndexedPicture& screen, const VideoTiles& changed) {
  ChangedRows rows{};
  if (screen_.width != screen.width || screen_.height != screen.height) {
    screen_.width = screen.width;
    screen_.height = screen.height;
    screen_.colourCount = 16;
    screen_.pixels = screen.indices;
    // rows stays empty on this path: a picture that is not valid is made again in full, whatever
    // is pending.
    for (Made* made : {&rgbMade_, &registersMade_, &meansMade_}) made->valid = false;
  } else {
    const int columns = (screen.width + kVideoTileSize - 1) / kVideoTileSize;
    const int tileRows = (screen.height + kVideoTileSize - 1) / kVideoTileSize;
    for (int ty = 0; ty < tileRows; ++ty) {
      PixelRect& bounds = rows[static_cast<std::size_t>(ty)];
      for (int tx = 0; tx < columns; ++tx) {
        if (!changed.test(VideoTileIndex(tx, ty))) continue;
        // Only the pixels that now differ from the copy count: a tile drawn
        // over with what it held (a score redrawn the same) is no change.
        const int x = tx * kVideoTileSize;
        const int width = std::min(kVideoTileSize, screen.width - x);
        for (int y = ty * kVideoTileSize; y < std::min(screen.height, (ty + 1) * kVideoTileSize); ++y) {
          std::uint8_t* kept = &screen_.pixels[PixelIndex(x, y, screen.width)];
          const std::uint8_t* now = &screen.indices[PixelIndex(x, y, screen.width)];
          int first = 0, last = width - 1;
          while (first < width && kept[first] == now[first]) ++first;
          // Past this line at least one pixel differs, which is what stops the backward search for
          // last without a bounds check.
          if (first == width) continue;
          while (kept[last] == now[last]) --last;
          const int count = last - first + 1;
          std::memcpy(kept + first, now + first, static_cast<std::size_t>(count));
          // The end is exclusive: in a tile at x = 0 whose pixels 3 and 5 differ, three pixels are
          // copied and the rectangle runs from 3 to 6.
          const PixelRect here{x + first, y, x + last + 1, y + 1};
          bounds = bounds.x1 <= bounds.x0 ? here : Union(bounds, here);
        }
      }
    }
  }
  if (!std::equal(screen.colours.begin(), screen.colours.end(), screen_.colours.begin())) {
    // Every picture made from the colours is made again, all of it.
    std::copy(screen.colours.begin(), screen.colours.end(), screen_.colours.begin());
    for (Made* made : {&rgbMade_, &registersMade_, &meansMade_}) made->valid = false;
  }
  for (Made* made : {&rgbMade_, &registersMade_, &meansMade_}) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
      const PixelRect& r = rows[row];
      if (r.x1 <= r.x0) continue;
      PixelRect& pending = made->pending[row];
      // An empty rectangle is replaced, not joined: its zero corner would stretch the union to the
      // top left of the screen.
      pending = pending.x1 <= pending.x0 ? r : Union(pending, r);
    }
  }
}

std::vector<PixelRect> KeptPictures::Changed(Made& made, PictureSize size, int registers) {
  std::vector<PixelRect> rects;
  if (!made.valid || made.size != size || made.registers != registers) {
    rects.push_back({0, 0, size.width, size.height});
  } else {
    // A rectangle for each row of tiles that changed, joined with the one
    // above where they touch.
    std::vector<PixelRect> source;
    for (const PixelRect& r : made.pending) {
      if (r.x1 <= r.x0) continue;
      // Bounds are trimmed to the pixels that differ, so neighbouring rows of tiles touch only if
      // the change reaches their common edge. The union may take in unchanged pixels at the sides,
      // which costs time but alters nothing.
      if (!source.empty() && source.back().y1 == r.y0) {
        source.back() = Union(source.back(), r);
      } else {
        source.push_back(r);
      }
    }
    for (const PixelRect& r : source) rects.push_back(ScaleRect(r, screen_.width, screen_.height, size));
  }
  // From here the picture counts as up to date, so the caller must redo every rectangle returned.
  // Only the last size is remembered: asking for two sizes in turn makes the whole picture each
  // time.
  made.pending = {};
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
  // An equal size counts as larger, with k = 1. The factor from the width serves the height too,
  // so both must grow by the same whole number.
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
  // Has to be worked out before Changed, which stores the new size and registers and sets valid.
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
    // New colours make the picture invalid and so lead here too; the ditherer never outlives the
    // colours it was built from.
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
    // The counts always add up to the number of pixels. Starting with every pixel counted as 0
    // gives each one an old mean to take away when its real one comes in.
    averaged_.assign(registers_.pixels.size(), 0);
    counts_.clear();
    counts_[0] = static_cast<int>(averaged_.size());
  }
  for (const PixelRect& r : changed) {
    for (int y = r.y0; y < r.y1; ++y) {
      for (int x = r.x0; x < r.x1; ++x) {
        const std::size_t at = PixelIndex(x, y, size.width);
        const std::uint32_t mean = registersScaler_.Mean(screen_, x, y);
        // Rectangles rounded outwards may overlap; a pixel met a second time has its new mean
        // already and is not counted twice.
        if (mean == averaged_[at]) continue;
        // A mean that no pixel has any more is removed, so it cannot take part in the choice of
        // registers.
        if (--counts_[averaged_[at]] == 0) counts_.erase(averaged_[at]);
        ++counts_[mean];
        averaged_[at] = mean;
      }
    }
  }
  // A pixel holds its register in one byte, hence at most 256.
  PopularRegisters chosen(counts_, screen_, std::min(registers, 256));
  if (whole || !chosen.SameRegisters(popular_)) {
    popular_ = std::move(chosen);
    // With other registers the old numbers would show wrong colours, so the caller's list also
    // grows to the whole picture.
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
  // Means has a scaler of its own, so its size can differ from that of Rgb or Registers without
  // either rebuilding the other's at each call.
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
