// The writer thread's copy of the screen and the pictures its encoders send,
// each kept from frame to frame and made again only where the screen's
// changed tiles fall (all of it after a change of colours or of size), so a
// game step costs its few tiles and nothing compares whole pictures.
#pragma once

#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

#include "frontends/terminal/terminal_picture.hpp"
#include "platform/render.hpp"

namespace pc::term {

class KeptPictures {
 public:
  // Copies the screen's changed tiles (the program thread's picture of
  // colour numbers) and its colours; what was made from it is made again
  // where those tiles now differ from the copy, or everywhere when the
  // colours or the size changed.
  void Take(const pc::IndexedPicture& screen, const VideoTiles& changed);
  // The screen as the encoders take it.
  const IndexedPicture& Screen() const { return screen_; }

  // Each brings its picture up to the screen, equal to what the whole
  // scaling gives (ScaleToRgb, ScaleToRegisters, ScaleByArea), and sets
  // changed to the rectangles of it made again since its last call: all of
  // it at the first, or at another size or number of registers.
  const RgbPicture& Rgb(PictureSize size, std::vector<PixelRect>& changed);
  const IndexedPicture& Registers(PictureSize size, int registers, std::vector<PixelRect>& changed);
  // Area means at width x height (the half blocks), row by row.
  const std::vector<std::uint32_t>& Means(int width, int height, std::vector<PixelRect>& changed);

 private:
  // For each row of tiles, the bounds of the screen's pixels changed in it
  // (empty: none).
  using ChangedRows = std::array<PixelRect, kVideoTileRows>;
  // One picture made from the screen: what it was made for, and the pixels
  // of the screen changed since.
  struct Made {
    ChangedRows pending{};
    PictureSize size;
    int registers = 0;
    bool valid = false;
  };
  std::vector<PixelRect> Changed(Made& made, PictureSize size, int registers = 0);

  IndexedPicture screen_;
  Made rgbMade_, registersMade_, meansMade_;
  RgbPicture rgb_;
  AreaScaler rgbScaler_;
  IndexedPicture registers_;
  AreaScaler registersScaler_;
  std::optional<Ditherer> ditherer_;
  // Many registers, made smaller: the means and how often each occurs,
  // which choose the registers.
  std::vector<std::uint32_t> averaged_;
  std::unordered_map<std::uint32_t, int> counts_;
  PopularRegisters popular_;
  std::vector<std::uint32_t> means_;
  AreaScaler meansScaler_;
};

// The part of a picture of size (scaled from a source of sourceWidth x
// sourceHeight as ScaleToRgb does) that pixels r of the source reach.
PixelRect ScaleRect(PixelRect r, int sourceWidth, int sourceHeight, PictureSize size);

}  // namespace pc::term
