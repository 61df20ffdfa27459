// The garden board, the items lying on it, and the drawings of the items.
// Every drawing is made with fresh random offsets, so no two items look
// quite alike; every offset keeps the drawing inside its own cell.
#include "program/game/garden.hpp"

#include "platform/platform.hpp"
#include "program/graphics/drawing.hpp"

std::array<std::array<CellKind, GardenRows>, GardenColumns> Garden{};
std::uint8_t ItemCount = 0;

namespace {

constexpr std::uint8_t kSolid = 1;
constexpr std::uint8_t kGreen = 2;
constexpr std::uint8_t kBlue = 9;
constexpr std::uint8_t kLightGrey = 7;
constexpr std::uint8_t kWhite = 15;
constexpr std::uint8_t kLightGreen = 10;
constexpr std::uint8_t kRed = 12;

// One kind in twenty is a herb, one poison, the rest leaves.
constexpr int kKindDraw = 20;
constexpr int kHerbDraw = 5;
constexpr int kPoisonDraw = 8;

// The points of the polygon being built.
std::array<PointType, 4> Points;

int R(int n) {
  return static_cast<int>(pc::Random(static_cast<std::uint32_t>(n)));
}

std::int16_t I16(int v) {
  return static_cast<std::int16_t>(v);
}

// Each coordinate is computed in its own statement: the random draws must
// come in order, x before y, point by point.
void SetPoint(int index, int x, int y) {
  Points[static_cast<std::size_t>(index)] = {I16(x), I16(y)};
}

void DrawLeaf(int l, int t) {
  int x = l + 18 + R(6);
  int y = t + 1 + R(6);
  SetPoint(0, x, y);
  x = l + 8 + R(6);
  y = t + 25 + R(6);
  SetPoint(1, x, y);
  x = l + 28 + R(6);
  y = t + 25 + R(6);
  SetPoint(2, x, y);
  SetFillStyle(kSolid, kGreen);
  SetColor(kGreen);
  FillPoly(3, Points.data());                               // the blade, tip upward
  Bar(I16(l + 19), I16(t + 20), I16(l + 21), I16(t + 34));  // the stalk
}

void DrawHerb(int l, int t) {
  SetFillStyle(kSolid, kGreen);
  Bar(I16(l + 19), I16(t + 10), I16(l + 21), I16(t + 38));  // the stem
  SetFillStyle(kSolid, kBlue);
  SetColor(kBlue);
  FillEllipse(I16(l + 20), I16(t + 10), 18, 9);  // the blossom
  SetFillStyle(kSolid, kWhite);
  SetColor(kLightGrey);
  FillEllipse(I16(l + 20), I16(t + 10), 5, 2);  // its heart

  // The left leaf, two corners on the stem's centre line.
  int y = t + 37 - R(4);
  SetPoint(0, l + 20, y);
  y = t + 33 - R(7);
  SetPoint(1, l + 20, y);
  int x = l + 1 + R(10);
  y = t + 19 + R(10);
  SetPoint(2, x, y);
  SetFillStyle(kSolid, kGreen);
  SetColor(kGreen);
  FillPoly(3, Points.data());

  // The right leaf.
  y = t + 36 - R(5);
  SetPoint(0, l + 20, y);
  y = t + 32 - R(8);
  SetPoint(1, l + 20, y);
  x = l + 38 - R(10);
  y = t + 18 + R(10);
  SetPoint(2, x, y);
  FillPoly(3, Points.data());
}

void Speck(int x, int rangeX, int y, int rangeY, std::uint8_t colour) {
  const int px = x + R(rangeX);
  const int py = y + R(rangeY);
  PutPixel(I16(px), I16(py), colour);
}

void DrawPoison(int l, int t) {
  int y = t + 7 + R(5);
  SetPoint(0, l + 20, y);
  int x = l + 39 - R(6);
  y = t + 33 - R(3);
  SetPoint(1, x, y);
  x = l + 19 + R(2);
  y = t + 39 - R(4);
  SetPoint(2, x, y);
  x = l + 1 + R(6);
  y = t + 33 - R(3);
  SetPoint(3, x, y);
  SetFillStyle(kSolid, kWhite);
  SetColor(kLightGreen);
  FillPoly(4, Points.data());  // the heap, peak at the top

  for (int i = 0; i < 90; ++i) Speck(l + 7, 28, t + 23, 14, kLightGreen);  // over its lower part
  for (int i = 0; i < 30; ++i) Speck(l + 16, 10, t + 15, 8, kLightGreen);  // near the peak
  for (int i = 0; i < 33; ++i) Speck(l + 1, 39, t + 1, 39, kRed);          // anywhere in the cell
}

}  // namespace

void DrawCell(std::int8_t column, std::int8_t row) {
  const int l = CellLeft(column), t = CellTop(row);
  DrawLawn(column, row);
  switch (Garden[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)]) {
    case CellKind::Leaf:
      DrawLeaf(l, t);
      break;
    case CellKind::Herb:
      DrawHerb(l, t);
      break;
    case CellKind::Poison:
      DrawPoison(l, t);
      break;
    default:  // lawn only, also under the caterpillar
      break;
  }
}

void PlaceRandomItem() {
  const int column = R(GardenColumns);
  const int row = R(GardenRows);
  const int k = R(kKindDraw) + 1;
  const CellKind kind = k == kHerbDraw     ? CellKind::Herb
                        : k == kPoisonDraw ? CellKind::Poison
                                           : CellKind::Leaf;

  CellKind& cell = Garden[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
  if (cell != CellKind::Empty) return;
  if (ItemCount >= MaxItems) return;
  if (R(3) == 0) return;  // a free cell takes an item two times in three

  cell = kind;
  ++ItemCount;
  DrawCell(static_cast<std::int8_t>(column), static_cast<std::int8_t>(row));
}
