/*
 * Checks the text-mode drawing routines byte by byte: writing a text or a character, clearing a
 * row or a column, and blanking a whole image. The fixture fills the machine's text memory and an
 * image of the same layout with one known pattern. A test then calls a routine, builds the
 * expected image from a copy of that pattern, and compares whole screens, so a missing store and a
 * stray one fail alike. Clipping is driven by tables of positions around the edges of the 80 by 25
 * screen. The last test also renders the screen, to judge the result by its pixels.
 */
#include "program/textmode/textscreen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "frontends/headless/headless.hpp"
#include "platform/render.hpp"
#include "support/case_names.hpp"

namespace {
using zk_test::PrintTo;

// Clearing stores this in a cell's character byte. The text built by Letters starts at '!' and so
// has no space that could be mistaken for it.
constexpr int kSpace = 0x20;

// Byte offset of a cell's character, counting columns and rows from 1; the attribute is the byte
// after it. A row takes 160 bytes, 80 cells of two, so column 80 of row 25 is at 24 * 160 + 79 * 2
// = 3998. There is no range check: callers pass visible cells only.
int Offset(int column, int row) {
  return (row - 1) * 160 + (column - 1) * 2;
}

// A screen and an image full of distinct junk, so that any stray store shows.
class TextScreenTest : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture object, so no test sees another's screen. The reset
  // comes before the fill, so that it cannot disturb the pattern.
  void SetUp() override {
    pc::ResetMachine(machine_);
    // Character bytes sit at even offsets, where i * 7 + 3 is odd, also after the cut to 8 bits.
    // None of them is 0x20 beforehand, so every blank a clear stores is a visible change.
    for (std::size_t i = 0; i < before_.size(); ++i) before_[i] = static_cast<std::uint8_t>(i * 7 + 3);
    std::memcpy(TextScreen(), before_.data(), before_.size());
    image_ = before_;
  }
  // Returns a copy, so a snapshot taken in mid-test stays as it was when later calls change the
  // screen.
  ScreenImage Screen() const {
    ScreenImage now;
    std::memcpy(now.data(), TextScreen(), now.size());
    return now;
  }
  pc::HeadlessMachine machine_;
  // The reference pattern, left unchanged after SetUp; tests copy it and edit the copy into what
  // they expect.
  ScreenImage before_;
  // Starts equal to the screen, which lets one expected image serve for both drawing targets.
  ScreenImage image_;
};

// A text of n printable characters in turn, so that every index is told apart.
PString Letters(int n) {
  // The characters run from '!' to '~' and start over after 94. A row shows at most 80 of them, so
  // no character appears twice in it and a shift by one changes every cell.
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>('!' + i % 94));
  return PString(s);
}

// One clipping case. With anything visible, lastColumn is the smaller of 80 and column + length -
// 1, and firstIndex, counted from 1, is 1 for a start on the screen and 2 - column for a start
// left of it. Column -3 with 10 characters gives index 5 in column 1 and the last character in
// column 6.
struct PutCase {
  const char* name;
  int column, row, length;
  int firstColumn;  // first column written, 0 when nothing is
  int lastColumn;
  int firstIndex;  // index of the character landing in firstColumn
};

// The fixture is already a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class PutTextClipping : public TextScreenTest, public ::testing::WithParamInterface<PutCase> {};

// PutText on the screen and PutTextTo on an image must give the same cells.
TEST_P(PutTextClipping, WritesExactlyTheVisibleCells) {
  const PutCase c = GetParam();
  const PString text = Letters(c.length);
  constexpr std::uint8_t kAttribute = 14;
  ScreenImage expected = before_;
  // With firstColumn 0 the expected image stays the plain pattern, so the case demands that
  // nothing at all is written.
  if (c.firstColumn > 0) {
    for (int x = c.firstColumn, k = c.firstIndex; x <= c.lastColumn; ++x, ++k) {
      expected[Offset(x, c.row)] = static_cast<std::uint8_t>(text.At(k));
      expected[Offset(x, c.row) + 1] = kAttribute;
    }
  }
  // Positions are passed as signed 8-bit values, hence the table's limits of -128 and 127.
  PutText(static_cast<std::int8_t>(c.column), static_cast<std::int8_t>(c.row), kAttribute, text);
  PutTextTo(image_, static_cast<std::int8_t>(c.column), static_cast<std::int8_t>(c.row), kAttribute, text);
  EXPECT_EQ(Screen(), expected);
  EXPECT_EQ(image_, expected);
}

// The cases come in pairs around each limit. From column 2, 79 characters end exactly in column
// 80, and an eightieth is dropped instead of wrapping into the next row. From column -128, 129
// characters end in column 0 and show nothing, while 255 characters fill the row beginning with
// index 130.
INSTANTIATE_TEST_SUITE_P(Cases, PutTextClipping,
                         ::testing::Values(PutCase{.name = "InsideTheRow",
                                                   .column = 5,
                                                   .row = 3,
                                                   .length = 4,
                                                   .firstColumn = 5,
                                                   .lastColumn = 8,
                                                   .firstIndex = 1},
                                           PutCase{.name = "ColumnZeroSkipsTheFirst",
                                                   .column = 0,
                                                   .row = 1,
                                                   .length = 3,
                                                   .firstColumn = 1,
                                                   .lastColumn = 2,
                                                   .firstIndex = 2},
                                           PutCase{.name = "ColumnMinusThreeShowsTheFifthFirst",
                                                   .column = -3,
                                                   .row = 25,
                                                   .length = 10,
                                                   .firstColumn = 1,
                                                   .lastColumn = 6,
                                                   .firstIndex = 5},
                                           PutCase{.name = "SeventyNineFromColumnTwoFillTheRow",
                                                   .column = 2,
                                                   .row = 12,
                                                   .length = 79,
                                                   .firstColumn = 2,
                                                   .lastColumn = 80,
                                                   .firstIndex = 1},
                                           PutCase{.name = "EightyFromColumnTwoLoseTheLast",
                                                   .column = 2,
                                                   .row = 12,
                                                   .length = 80,
                                                   .firstColumn = 2,
                                                   .lastColumn = 80,
                                                   .firstIndex = 1},
                                           PutCase{.name = "LastCellOnly",
                                                   .column = 80,
                                                   .row = 25,
                                                   .length = 5,
                                                   .firstColumn = 80,
                                                   .lastColumn = 80,
                                                   .firstIndex = 1},
                                           PutCase{.name = "RowZero",
                                                   .column = 1,
                                                   .row = 0,
                                                   .length = 10,
                                                   .firstColumn = 0,
                                                   .lastColumn = 0,
                                                   .firstIndex = 0},
                                           PutCase{.name = "RowTwentySix",
                                                   .column = 1,
                                                   .row = 26,
                                                   .length = 10,
                                                   .firstColumn = 0,
                                                   .lastColumn = 0,
                                                   .firstIndex = 0},
                                           PutCase{.name = "RowMinusOne",
                                                   .column = 1,
                                                   .row = -1,
                                                   .length = 10,
                                                   .firstColumn = 0,
                                                   .lastColumn = 0,
                                                   .firstIndex = 0},
                                           PutCase{.name = "Column81",
                                                   .column = 81,
                                                   .row = 5,
                                                   .length = 10,
                                                   .firstColumn = 0,
                                                   .lastColumn = 0,
                                                   .firstIndex = 0},
                                           PutCase{.name = "Column127",
                                                   .column = 127,
                                                   .row = 5,
                                                   .length = 10,
                                                   .firstColumn = 0,
                                                   .lastColumn = 0,
                                                   .firstIndex = 0},
                                           PutCase{.name = "EmptyText",
                                                   .column = 1,
                                                   .row = 5,
                                                   .length = 0,
                                                   .firstColumn = 0,
                                                   .lastColumn = 0,
                                                   .firstIndex = 0},
                                           PutCase{.name = "AllSkippedFromMinus128",
                                                   .column = -128,
                                                   .row = 5,
                                                   .length = 129,
                                                   .firstColumn = 0,
                                                   .lastColumn = 0,
                                                   .firstIndex = 0},
                                           // The longest skip leaves the 8-bit index at 130, in range.
                                           PutCase{.name = "LongTextFromMinus128",
                                                   .column = -128,
                                                   .row = 7,
                                                   .length = 255,
                                                   .firstColumn = 1,
                                                   .lastColumn = 80,
                                                   .firstIndex = 130}),
                         zk_test::RowNames{});

struct CellCase {
  int column, row;
  // Builds the test's name from the position. gtest wants parameter names to be unique and without
  // a minus sign, so the numbers go through NumberName.
  std::string Name() const {
    return "Column" + zk_test::NumberName(column) + "Row" + zk_test::NumberName(row);
  }
};

// Separate from the clipping fixture because a suite has a single parameter type.
class PutCharOutside : public TextScreenTest, public ::testing::WithParamInterface<CellCase> {};

// By the offset formula, column 0 of row 5 would be the last cell of row 4, and column 81 the
// first cell of row 6. The whole screen is compared to catch such a spill into a neighbouring row.
TEST_P(PutCharOutside, ChangesNothing) {
  const CellCase c = GetParam();
  PutChar(static_cast<std::int8_t>(c.column), static_cast<std::int8_t>(c.row), 14, 'X');
  EXPECT_EQ(Screen(), before_);
}

// Each case has one coordinate out of range and the other at 5, so both checks are needed to pass.
INSTANTIATE_TEST_SUITE_P(Cells, PutCharOutside,
                         ::testing::Values(CellCase{.column = 0, .row = 5}, CellCase{.column = 81, .row = 5},
                                           CellCase{.column = 5, .row = 0}, CellCase{.column = 5, .row = 26},
                                           CellCase{.column = -128, .row = 5},
                                           CellCase{.column = 5, .row = 127}),
                         zk_test::RowNames{});

// The offsets are written out as numbers, which checks the cell layout without relying on Offset:
// first cell at 0, last at 3998, attribute after character.
TEST_F(TextScreenTest, PutCharWritesTheCornerCells) {
  PutChar(1, 1, 4, 'a');
  PutChar(80, 25, 9, 'z');
  ScreenImage expected = before_;
  expected[0] = 'a';
  expected[1] = 4;
  expected[3998] = 'z';
  expected[3999] = 9;
  EXPECT_EQ(Screen(), expected);
}

TEST_F(TextScreenTest, ClearsOutsideTheScreenChangeNothing) {
  // The values just past each edge, then the extremes of the signed 8-bit parameter.
  for (int outside : {0, 81, -1, 127, -128}) ClearColumn(static_cast<std::int8_t>(outside));
  for (int outside : {0, 26, -1, 127, -128}) ClearRow(static_cast<std::int8_t>(outside));
  EXPECT_EQ(Screen(), before_);
}

// The outermost columns are used because a slip by one there would touch a neighbouring row. The
// comparison also requires the attribute bytes to keep their pattern.
TEST_F(TextScreenTest, ClearColumnBlanksOnlyItsCharacterBytes) {
  ClearColumn(80);
  ClearColumn(1);
  ScreenImage expected = before_;
  for (int row = 1; row <= 25; ++row) {
    expected[Offset(1, row)] = kSpace;
    expected[Offset(80, row)] = kSpace;
  }
  EXPECT_EQ(Screen(), expected);
}

TEST_F(TextScreenTest, ClearRowKeepsTheAttributes) {
  PutText(1, 17, 14, "yellow");
  // Taken after the text is drawn, so the expected image carries attribute 14 in the text's cells.
  const ScreenImage withText = Screen();
  ClearRow(17);
  ClearRow(25);
  ScreenImage expected = withText;
  for (int column = 1; column <= 80; ++column) {
    expected[Offset(column, 17)] = kSpace;
    expected[Offset(column, 25)] = kSpace;
  }
  EXPECT_EQ(Screen(), expected);
  // Column 3 held the first 'l' of "yellow": its character is gone, its colour remains.
  EXPECT_EQ(TextScreen()[Offset(3, 17)], kSpace);
  EXPECT_EQ(TextScreen()[Offset(3, 17) + 1], 14);
}

// Unlike the row and column clears, ClearBuffer sets the attributes too. Attribute 0 is black on
// black, so the blanked cells must render without a single lit pixel.
TEST_F(TextScreenTest, ClearedImageShowsABlackScreen) {
  ClearBuffer(image_);
  for (std::size_t i = 0; i < image_.size(); i += 2) {
    ASSERT_EQ(image_[i], kSpace) << "cell " << i / 2;
    ASSERT_EQ(image_[i + 1], 0) << "cell " << i / 2;
  }
  std::memcpy(TextScreen(), image_.data(), image_.size());
  pc::Picture picture;
  pc::RenderScreen(picture, false);
  // Must hold before the pixel check, since all_of is true for an empty range. The size is 80
  // cells of 8 pixels by 25 rows of 16.
  ASSERT_EQ(picture.pixels.size(), 640u * 400u);
  EXPECT_TRUE(
      std::all_of(picture.pixels.begin(), picture.pixels.end(), [](std::uint32_t p) { return p == 0; }));
  // The junk screen was not black: the check can tell.
  std::memcpy(TextScreen(), before_.data(), before_.size());
  // Renders into the same picture, so the earlier black pixels must be replaced for the check to
  // pass.
  pc::RenderScreen(picture, false);
  EXPECT_FALSE(
      std::all_of(picture.pixels.begin(), picture.pixels.end(), [](std::uint32_t p) { return p == 0; }));
}

}  // namespace
