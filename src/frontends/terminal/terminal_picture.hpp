// The VGA screen as the terminal's picture encoders take it: colour numbers
// and the colours they show as, and the picture brought to the size the
// terminal has room for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace pc::term {

// Where pixel (x, y) of a picture width pixels wide lies, counted in size_t.
constexpr std::size_t PixelIndex(int x, int y, int width) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
}

// Colour numbers and the colours they stand for: the VGA's 16, or the colour
// registers of a sixel picture made smaller.
struct IndexedPicture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;          // colour numbers, row by row
  std::array<std::uint32_t, 256> colours{};  // 0xRRGGBB of each colour number
  int colourCount = 16;                      // numbers 0 .. colourCount - 1 are used
  std::uint32_t At(int x, int y) const { return colours[pixels[PixelIndex(x, y, width)]]; }
};

struct RgbPicture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
  std::uint32_t At(int x, int y) const { return pixels[PixelIndex(x, y, width)]; }
};

// The VGA screen now: video memory through the attribute map and the DAC.
IndexedPicture CaptureVgaPicture();

struct PictureSize {
  int width = 0, height = 0;
  bool operator==(const PictureSize&) const = default;
};

// The size a width x height picture is shown at in roomWidth x roomHeight
// pixels: the largest whole multiple of it that fits, or, where not even the
// picture itself does, the largest size of exactly its shape (4:3 for the
// VGA) that does. Its own size where the room is unknown (0 or less).
PictureSize FitPicture(int width, int height, int roomWidth, int roomHeight);

// The picture at a size FitPicture gave: a whole multiple repeats every pixel
// k x k times; a smaller size averages by area (ScaleByArea). For a
// terminal with 24-bit colour.
RgbPicture ScaleToRgb(const IndexedPicture& picture, PictureSize size);
// The same in at most `registers` colours (a sixel terminal's colour
// registers). Enlarged, the picture keeps its own 16. Made smaller, the
// averaged colours are kept as they are while there are registers for them;
// beyond that the picture's 16 and the most frequent others are kept and
// every other colour shows as the nearest of those. With 16 registers or
// fewer, every colour is dithered from the pair of the picture's 16 whose mix
// comes nearest to it, in a 4 x 4 ordered pattern, so the mixes a dither
// pattern made smaller gives (the lawn, the menu's highlight) come back as a
// pattern of the same two colours, and a change moves only its own pixels.
IndexedPicture ScaleToRegisters(const IndexedPicture& picture, PictureSize size, int registers);

// Scaled to width x height by area: every output pixel is the mean colour of
// the part of the picture it covers, fractions of pixels weighted.
std::vector<std::uint32_t> ScaleByArea(const IndexedPicture& picture, int width, int height);

// The pieces the scalings above are made of, one output pixel at a time, so
// a picture kept from frame to frame (KeptPictures) is brought up only where
// the screen changed and still comes out as the whole scaling would.

// Pixels [x0, x1) x [y0, y1).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const PixelRect&) const = default;
};

// Area scaling from one size to another, its weights worked out once.
class AreaScaler {
 public:
  AreaScaler() = default;
  AreaScaler(int sourceWidth, int sourceHeight, int width, int height);
  bool Scales(int sourceWidth, int sourceHeight, int width, int height) const {
    return sourceWidth == sourceWidth_ && sourceHeight == sourceHeight_ &&
           width == static_cast<int>(across_.size()) && height == static_cast<int>(down_.size());
  }
  // Output pixel (x, y): the mean colour of what it covers, rounded.
  std::uint32_t Mean(const IndexedPicture& picture, int x, int y) const;

 private:
  // For one axis, in 1 / output of a source pixel: the first source pixel an
  // output pixel covers and the overlap with each from there.
  struct Span {
    int first = 0;
    std::vector<int> weights;
  };
  static std::vector<Span> Spans(int source, int output);
  int sourceWidth_ = 0, sourceHeight_ = 0;
  std::vector<Span> across_, down_;
};

// The 16-register case of ScaleToRegisters: a colour as the nearest mix of
// two of the source's colours, in a 4 x 4 ordered pattern. The mixes found
// are kept, for the source's colours as they were when it was made.
class Ditherer {
 public:
  explicit Ditherer(const IndexedPicture& source);
  std::uint8_t At(std::uint32_t colour, int x, int y);

 private:
  struct Mix {
    std::uint8_t low = 0, high = 0;
    int level = 0;  // sixteenths of high
  };
  Mix Nearest(std::uint32_t colour) const;
  std::array<std::uint32_t, 256> colours_{};
  std::vector<std::uint8_t> numbers_;  // the source's colours, each once
  std::unordered_map<std::uint32_t, Mix> mixes_;
};

// The many-register case: the registers chosen from how often each averaged
// colour occurs (the source's own 16 first where there are more colours than
// registers), and each colour's register, kept as found.
class PopularRegisters {
 public:
  PopularRegisters() = default;
  PopularRegisters(const std::unordered_map<std::uint32_t, int>& counts, const IndexedPicture& source,
                   int registers);
  bool SameRegisters(const PopularRegisters& other) const {
    return count_ == other.count_ && colours_ == other.colours_;
  }
  std::uint8_t Of(std::uint32_t colour);
  const std::array<std::uint32_t, 256>& Colours() const { return colours_; }
  int Count() const { return count_; }

 private:
  std::array<std::uint32_t, 256> colours_{};
  int count_ = 0;
  std::unordered_map<std::uint32_t, std::uint8_t> number_;
};

}  // namespace pc::term
