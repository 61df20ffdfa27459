// Random drawing with arguments anywhere in their ranges. The raster
// routines draw into a heap block of exactly the screen's size, so that a
// build with the address sanitizer catches any write beyond it; the public
// operations are checked on the emulated screen for what they leave alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "program/graphics/drawing.hpp"
#include "program/graphics/raster.hpp"
#include "program/graphics/screen_fixture.hpp"

namespace {

// A small fixed generator, so every run draws the same shapes.
struct Lcg {
  std::uint64_t state;
  std::uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  }
  // Mostly near the screen, sometimes anywhere in the 16-bit range.
  std::int16_t Coordinate() {
    switch (Next() % 4) {
      case 0:
        return static_cast<std::int16_t>(Next());
      case 1:
        return static_cast<std::int16_t>(Next() % 2 ? -32768 : 32767);
      default:
        return static_cast<std::int16_t>(static_cast<int>(Next() % 800) - 80);
    }
  }
  std::uint16_t Radius() { return static_cast<std::uint16_t>(Next() % 3 == 0 ? Next() : Next() % 300); }
};

TEST(RasterFuzz, NoShapeWritesOutsideTheScreenBlock) {
  std::vector<std::uint8_t> block(raster::kWidth * raster::kHeight, 0);
  const std::uint8_t rows[8] = {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33};
  const raster::Fill fill = raster::MakeFill(rows, 2);
  Lcg rng{12345};
  std::vector<PointType> points;
  for (int i = 0; i < 3000; ++i) {
    switch (rng.Next() % 5) {
      case 0:
        raster::FillRect(block.data(), fill, rng.Coordinate(), rng.Coordinate(), rng.Coordinate(),
                         rng.Coordinate());
        break;
      case 1:
        raster::Line(block.data(), 9, rng.Coordinate(), rng.Coordinate(), rng.Coordinate(), rng.Coordinate());
        break;
      case 2:
        raster::Ellipse(block.data(), fill, 9, rng.Coordinate(), rng.Coordinate(), rng.Radius(),
                        rng.Radius());
        break;
      case 3: {
        points.resize(rng.Next() % 8);
        for (PointType& p : points) p = {rng.Coordinate(), rng.Coordinate()};
        raster::Polygon(block.data(), fill, 10, static_cast<std::uint16_t>(points.size()), points.data());
        break;
      }
      default:
        raster::Plot(block.data(), rng.Coordinate(), rng.Coordinate(), 12);
        break;
    }
  }
  // Only colours that were drawn are in the block.
  for (std::uint8_t p : block) ASSERT_TRUE(p == 0 || p == 2 || p == 9 || p == 10 || p == 12);
}

class PublicFuzz : public screen::GraphicsTest {};

// Shapes placed wholly off the screen change nothing on it, whatever their size.
TEST_F(PublicFuzz, ShapesWhollyOffTheScreenLeaveItAlone) {
  Lcg rng{777};
  screen::Fill(13);
  const auto before = screen::Snapshot();
  SetFillStyle(1, 4);
  SetColor(5);
  SetTextStyle(0, 0, 7);
  for (int i = 0; i < 500; ++i) {
    // A point far to one side of the screen, and extents that stay there.
    const int side = static_cast<int>(rng.Next() % 4);
    const int depth = 1 + static_cast<int>(rng.Next() % 20000);
    const int along = static_cast<int>(rng.Next() % 65536) - 32768;
    const int x = side == 0 ? -depth : side == 1 ? 639 + depth : along;
    const int y = side == 2 ? -depth : side == 3 ? 479 + depth : along;
    const auto i16 = [](int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
    const int reach = depth - 1;  // how far a shape may extend toward the screen
    switch (rng.Next() % 4) {
      case 0:
        Bar(i16(x), i16(y),
            i16(x + (side == 0   ? -reach
                     : side == 1 ? reach
                                 : 7)),
            i16(y + (side == 2   ? -reach
                     : side == 3 ? reach
                                 : 7)));
        break;
      case 1:
        FillEllipse(i16(x), i16(y), static_cast<std::uint16_t>(std::min(reach, 65535)),
                    static_cast<std::uint16_t>(std::min(reach, 65535)));
        break;
      case 2: {
        const PointType tri[] = {{i16(x), i16(y)},
                                 {i16(x + (side < 2 ? 0 : 500)), i16(y + (side < 2 ? 500 : 0))},
                                 {i16(x - (side < 2 ? 0 : 500)), i16(y - (side < 2 ? 500 : 0))}};
        FillPoly(3, tri);
        break;
      }
      default:
        // Text runs to the right and down, so only the left and top sides are off.
        if (side == 0) OutTextXY(i16(x - 8 * 7 * 3), i16(y), "abc");
        if (side == 2) OutTextXY(i16(x), i16(y - 56), "xyz");
        break;
    }
  }
  EXPECT_EQ(screen::CountChanged(before), 0);
}

}  // namespace
