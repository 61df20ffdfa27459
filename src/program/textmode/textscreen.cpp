// Direct writing into the colour text screen and into off-screen copies of
// it, one store per byte and nothing through the BIOS.
#include "program/textmode/textscreen.hpp"

#include "platform/platform.hpp"

namespace {

constexpr int kColumns = pc::kTextColumns;
constexpr int kRows = pc::kTextRows;
constexpr std::uint8_t kSpace = 0x20;

int CellOffset(int column, int row) {
  return (row - 1) * kTextRowBytes + (column - 1) * 2;
}

void PutTextInto(std::uint8_t* cells, std::int8_t column, std::int8_t row, std::uint8_t attribute,
                 const PString& text) {
  if (row < 1 || row > kRows) return;
  std::int8_t x = column;
  // An 8-bit index is enough: the longest skip, from column -128, ends at 130.
  std::uint8_t k = 1;
  // Characters left of column 1 are skipped so the visible part stays in place.
  while (x < 1) {
    ++x;
    ++k;
  }
  while (x <= kColumns && k <= text.length) {
    const int at = CellOffset(x, row);
    cells[at] = static_cast<std::uint8_t>(text.At(k));
    cells[at + 1] = attribute;
    ++x;
    ++k;
  }
}

}  // namespace

std::uint8_t* TextScreen() {
  return pc::TextScreenMemory();
}

void PutText(std::int8_t column, std::int8_t row, std::uint8_t attribute, const PString& text) {
  PutTextInto(TextScreen(), column, row, attribute, text);
}

void PutTextTo(ScreenImage& image, std::int8_t column, std::int8_t row, std::uint8_t attribute,
               const PString& text) {
  PutTextInto(image.data(), column, row, attribute, text);
}

void PutChar(std::int8_t column, std::int8_t row, std::uint8_t attribute, char character) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return;
  std::uint8_t* cells = TextScreen();
  const int at = CellOffset(column, row);
  cells[at] = static_cast<std::uint8_t>(character);
  cells[at + 1] = attribute;
}

namespace {

void ClearCells(std::uint8_t* cells) {
  for (int column = 1; column <= kColumns; ++column) {
    for (int row = 1; row <= kRows; ++row) {
      const int at = CellOffset(column, row);
      cells[at] = kSpace;
      cells[at + 1] = 0;
    }
  }
}

}  // namespace

void ClearBuffer(ScreenImage& image) {
  ClearCells(image.data());
}

void ClearScreen() {
  ClearCells(TextScreen());
}

// The clears touch only the character bytes; on black, a space shows nothing
// whatever its colour.
void ClearColumn(std::int8_t column) {
  if (column < 1 || column > kColumns) return;
  std::uint8_t* cells = TextScreen();
  for (int row = 1; row <= kRows; ++row) cells[CellOffset(column, row)] = kSpace;
}

void ClearRow(std::int8_t row) {
  if (row < 1 || row > kRows) return;
  std::uint8_t* cells = TextScreen();
  for (int column = 1; column <= kColumns; ++column) cells[CellOffset(column, row)] = kSpace;
}
