// The terminal's pictures kept from the screen's changed tiles: after each
// of the drawing and colour sequences (fades, the pause's dimming, the
// poison's colour change, a menu's moves, game steps, the text screen and
// back), every picture the writer makes equals the whole scaling of the
// screen as it is, the rectangles it reports hold every pixel that changed,
// and what the encoders send, read back by a model terminal, shows the whole
// picture. The program's side and the writer's run as the front end runs
// them: the writer takes what piled up at every other look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "frontends/terminal/block_encoder.hpp"
#include "frontends/terminal/kept_pictures.hpp"
#include "frontends/terminal/kitty_encoder.hpp"
#include "frontends/terminal/sixel_encoder.hpp"
#include "frontends/terminal/terminal_picture.hpp"
#include "platform/machine.hpp"
#include "platform/render.hpp"
#include "support/case_names.hpp"
#include "support/region_sequences.hpp"
#include "support/terminal_model.hpp"

namespace pc::term {
namespace {

using zk_test::PrintTo;

enum class Kind { Kitty, Sixel, Blocks };

struct Picturing {
  const char* name;
  Kind kind;
  PictureSize size;           // kitty, sixel: the picture's size
  int registers = 0;          // sixel
  int columns = 0, rows = 0;  // blocks: the terminal's size
};

constexpr Picturing kPicturings[] = {
    {"Kitty", Kind::Kitty, {640, 480}},
    {"KittyDouble", Kind::Kitty, {1280, 960}},
    {"KittySmaller", Kind::Kitty, {416, 312}},
    {"Sixel16", Kind::Sixel, {640, 480}, 16},
    {"Sixel16Double", Kind::Sixel, {1280, 960}, 16},
    {"Sixel16Smaller", Kind::Sixel, {396, 297}, 16},
    {"Sixel256Smaller", Kind::Sixel, {396, 297}, 256},
    {"Blocks96x36", Kind::Blocks, {}, 0, 100, 40},
    {"Blocks80x30", Kind::Blocks, {}, 0, 80, 30},
};

struct RegionsRow {
  std::size_t sequence;
  Picturing picturing;
  std::string Name() const { return zk_test::RegionSequences()[sequence].name + picturing.name; }
};

std::vector<RegionsRow> Rows() {
  std::vector<RegionsRow> rows;
  for (std::size_t s = 0; s < zk_test::RegionSequences().size(); ++s) {
    for (const Picturing& p : kPicturings) rows.push_back({s, p});
  }
  return rows;
}

int MaxChannelDifference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift : {0, 8, 16})
    most = std::max(most, std::abs(static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255)));
  return most;
}

// The terminal front end's two sides over one run.
class TerminalKeeper {
 public:
  explicit TerminalKeeper(const Picturing& p) : p_(p) {}

  // The program's thread: brings the shared picture up, in graphics only.
  void Look() {
    if (CurrentVideoMode() != kBiosVgaMode) return;
    const VideoTiles changed = UpdateIndexed(screen_, seen_, false);
    tilesFromMemory += static_cast<int>(changed.count());
    pending_ |= changed;
    if (++looks_ % 2 == 0) Write();
  }

  // The writer: takes what piled up, makes its picture and sends it.
  void Write() {
    if (CurrentVideoMode() != kBiosVgaMode) return;
    pictures_.Take(screen_, pending_);
    pending_.reset();
    ++written;
    const IndexedPicture whole = CaptureVgaPicture();
    std::vector<PixelRect> changed;
    switch (p_.kind) {
      case Kind::Kitty: {
        const RgbPicture& made = pictures_.Rgb(p_.size, changed);
        const RgbPicture want = ScaleToRgb(whole, p_.size);
        Expect(made.pixels == want.pixels, "the kept RGB picture differs from the whole scaling");
        CheckChanged(made.pixels, changed, made.width);
        model_.Feed(kitty_.Update(made, changed));
        const auto& images = model_.KittyImages();
        Expect(images.count(kKittyImageId) == 1 && images.at(kKittyImageId).pixels == want.pixels,
               "the terminal's image differs from the whole scaling");
        break;
      }
      case Kind::Sixel: {
        const IndexedPicture& made = pictures_.Registers(p_.size, p_.registers, changed);
        const IndexedPicture want = ScaleToRegisters(whole, p_.size, p_.registers);
        Expect(made.pixels == want.pixels && made.colourCount == want.colourCount &&
                   std::equal(want.colours.begin(), want.colours.begin() + want.colourCount,
                              made.colours.begin()),
               "the kept registers picture differs from the whole scaling");
        std::vector<std::uint32_t> colours;
        for (std::uint8_t n : made.pixels) colours.push_back(made.colours[n]);
        CheckChanged(colours, changed, made.width);
        model_.Feed(sixel_.Update(made, {20, 0, 0}, changed));
        int wrong = 0;
        for (int y = 0; y < want.height; ++y) {
          for (int x = 0; x < want.width; ++x)
            wrong += MaxChannelDifference(model_.SixelPixel(x, y), want.At(x, y)) > 2;  // sixel's percent
        }
        Expect(wrong == 0, "the terminal's sixels differ from the whole scaling");
        break;
      }
      case Kind::Blocks: {
        model_.Feed(blocks_.Update(pictures_, p_.columns, p_.rows, true));
        const BlockLayout layout = LayoutBlocks(p_.columns, p_.rows);
        const std::vector<std::uint32_t> want = ScaleByArea(whole, layout.columns, layout.rows * 2);
        int wrong = 0;
        for (int row = 0; row < layout.rows; ++row) {
          for (int column = 0; column < layout.columns; ++column) {
            const auto& cell = model_.At(layout.leftColumn + column, layout.topRow + row);
            wrong += cell.fg != want[PixelIndex(column, row * 2, layout.columns)] ||
                     cell.bg != want[PixelIndex(column, row * 2 + 1, layout.columns)];
          }
        }
        Expect(wrong == 0, "the terminal's cells differ from the whole scaling");
        break;
      }
    }
    Expect(model_.Errors() == 0, "the model terminal could not read what was sent");
  }

  int tilesFromMemory = 0, written = 0;
  std::string firstDifference;

 private:
  void Expect(bool holds, const std::string& what) {
    if (!holds && firstDifference.empty()) firstDifference = what + " at writing " + std::to_string(written);
  }

  // Every pixel that differs from the last picture lies in a changed
  // rectangle: the encoders send nothing else.
  void CheckChanged(const std::vector<std::uint32_t>& now, const std::vector<PixelRect>& changed, int width) {
    if (before_.size() == now.size()) {
      for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i] == before_[i]) continue;
        const int x = static_cast<int>(i % static_cast<std::size_t>(width));
        const int y = static_cast<int>(i / static_cast<std::size_t>(width));
        const bool inside = std::any_of(changed.begin(), changed.end(), [&](const PixelRect& r) {
          return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
        });
        if (!inside) {
          Expect(false, "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") changed outside the rectangles");
          break;
        }
      }
    }
    before_ = now;
  }

  Picturing p_;
  pc::IndexedPicture screen_;
  ScreenSeen seen_;
  VideoTiles pending_;
  int looks_ = 0;
  KeptPictures pictures_;
  std::vector<std::uint32_t> before_;
  KittyEncoder kitty_;
  SixelEncoder sixel_;
  BlockEncoder blocks_;
  e2e::TerminalModel model_{170, 50, 8, 20};
};

class TerminalRegionsTest : public ::testing::TestWithParam<RegionsRow> {};

TEST_P(TerminalRegionsTest, KeptPicturesEqualTheWholeScalingAndSoDoesWhatIsSent) {
  const zk_test::RegionsCase& c = zk_test::RegionSequences()[GetParam().sequence];
  HeadlessMachine machine;
  TerminalKeeper keeper(GetParam().picturing);
  bool setUp = false;
  int tilesAfterSetUp = 0;
  for (int i = 1; i < 4000; ++i) {
    machine.AtTime(i * kClocksPerFastTick * 3 / 2 + 7, [&] {
      keeper.Look();
      if (setUp) tilesAfterSetUp = keeper.tilesFromMemory;
    });
  }
  machine.Run([&] {
    zk_test::StartGraphicsModules();
    if (c.coloursOnlyAfterSetUp) {
      zk_test::TitleLikeScreen();
      keeper.Look();
      keeper.Write();
      keeper.tilesFromMemory = 0;
      setUp = true;
    }
    c.program();
    keeper.Look();
    keeper.Write();
  });
  EXPECT_EQ(keeper.firstDifference, "");
  EXPECT_GE(keeper.written, 3);
  if (c.coloursOnlyAfterSetUp) {
    EXPECT_EQ(tilesAfterSetUp, 0) << "a change of colours alone took tiles from the video memory";
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, TerminalRegionsTest, ::testing::ValuesIn(Rows()), zk_test::RowNames());

}  // namespace
}  // namespace pc::term
