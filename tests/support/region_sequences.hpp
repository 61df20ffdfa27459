// The drawing and colour sequences the kept pictures are checked on: fades,
// the pause's dimming, the poison's colour change, a menu's moves, game
// steps, shapes at and beyond the edges, the text screen and back. Each
// keeper of a picture (the window's, the terminal's, the screenshots') must
// end up with what a whole render gives after any of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "program/graphics/drawing.hpp"
#include "program/graphics/palette.hpp"
#include "program/graphics/startup.hpp"
#include "program/timing/timer.hpp"

namespace zk_test {

// Must run before any of the sequences below, since they start and wait on the timer, draw, and
// fade without setting these modules up themselves.
inline void StartGraphicsModules() {
  InitTimer();
  StartGraphics();
  InitPalette();
}

// Draws with the palette applied at level 0, so the picture is complete before a later fade brings
// it into view. The text size is set back from 7 to 2 at the end, and that setting stays for
// whatever is drawn next.
inline void TitleLikeScreen() {
  ClearDevice();
  ApplyPalette(PaletteTable, 0);
  SetFillStyle(9, 2);
  Bar(0, 0, 640, 480);
  SetTextStyle(0, 0, 7);
  SetColor(5);
  OutTextXY(90, 100, "Zirkovan");
  SetTextStyle(0, 0, 2);
}

// The program works on the global graphics state, so it takes no arguments. A row that leaves out
// the last field may draw as well as change colours.
struct RegionsCase {
  std::string name;
  std::function<void()> program;
  bool coloursOnlyAfterSetUp = false;  // after the first look, nothing but colour changes
};

// The list is built on the first call and lives until the program ends, so references to its rows
// stay valid.
inline const std::vector<RegionsCase>& RegionSequences() {
  static const std::vector<RegionsCase> sequences = {
      RegionsCase{"FadeInAndOut",
                  [] {
                    FadeTo(PaletteTable, 100, 3);
                    FadeTo(PaletteTable, 0, 3);
                  },
                  true},
      RegionsCase{"PauseDimming",
                  [] {
                    // Goes to full level first, so that the dimming to 75 and the return start
                    // from a known state.
                    FadeTo(PaletteTable, 100, 0);
                    FadeTo(PaletteTable, 75, 3);
                    FadeTo(PaletteTable, 100, 3);
                  },
                  true},
      RegionsCase{"PoisonColourChange",
                  [] {
                    FadeTo(PaletteTable, 100, 0);
                    // Both calls change the same single entry, 5, and nothing is drawn, so a
                    // keeper has to notice a change of one colour by itself.
                    MorphEntry(PaletteTable, 5, 0, 42, 20, 10);
                    MorphEntry(PaletteTable, 5, 63, 28, 35, 0);
                  },
                  true},
      RegionsCase{"TitleDrawnInTheDarkFadedInMenuMoves",
                  [] {
                    TitleLikeScreen();
                    FadeTo(PaletteTable, 100, 3);
                    for (int selection = 0; selection < 4; ++selection) {
                      SetFillStyle(9, 2);
                      Bar(200, 230, 390, 400);
                      SetFillStyle(9, 10);
                      // The marker moves down 30 rows a pass: 230 to 260 for selection 0, 320 to
                      // 350 for selection 3. The larger bar drawn just before wipes out the
                      // previous one.
                      Bar(200, static_cast<std::int16_t>(230 + 30 * selection), 390,
                          static_cast<std::int16_t>(260 + 30 * selection));
                      StartTimer();
                      // A count of 30 is 10 timer ticks, which leaves time for the picture to be
                      // looked at between moves.
                      WaitTimer(30);
                    }
                    FadeTo(PaletteTable, 0, 3);
                  }},
      RegionsCase{"GameLikeStepsWithShapes",
                  [] {
                    ApplyPalette(PaletteTable, 100);
                    SetFillStyle(8, 7);
                    Bar(35, 45, 604, 454);
                    for (int step = 0; step < 12; ++step) {
                      // Runs from 60 to 500. With 19 pixels to each side, the ellipses do not
                      // touch: the first spans 41 to 79, the second 81 to 119.
                      const auto x = static_cast<std::int16_t>(60 + 40 * step);
                      SetFillStyle(1, 5);
                      SetColor(0);
                      FillEllipse(x, 100, 19, 19);
                      // The corners follow the outline, for x = 60: (60, 150), (75, 170), (60,
                      // 189), (45, 170). The casts are needed because x + 15 is an int, which
                      // braces will not narrow.
                      const PointType leaf[4] = {{x, 150},
                                                 {static_cast<std::int16_t>(x + 15), 170},
                                                 {x, 189},
                                                 {static_cast<std::int16_t>(x - 15), 170}};
                      SetFillStyle(1, 2);
                      FillPoly(4, leaf);
                      PutPixel(x, 200, 14);
                      SetColor(7);
                      OutTextXY(405, 10, "Score:");
                      StartTimer();
                      WaitTimer(220);
                    }
                  }},
      RegionsCase{"ShapesAtAndBeyondTheEdges",
                  [] {
                    ApplyPalette(PaletteTable, 100);
                    PutPixel(0, 0, 15);
                    PutPixel(639, 479, 14);
                    // One column off the left edge, after the two extreme pixels that are still on
                    // the 640 by 480 screen.
                    PutPixel(-1, 5, 13);
                    StartTimer();
                    WaitTimer(10);
                    SetFillStyle(1, 12);
                    Bar(630, 470, 700, 500);  // corners beyond the screen
                    Bar(20, 30, 5, 10);       // corners in the other order
                    SetColor(11);
                    FillEllipse(-5, 240, 30, 20);
                    FillEllipse(66, 66, 19, 19);
                    SetFillStyle(1, 9);
                    FillEllipse(261, 61, 19, 19);
                    // Spans x from 595 to 675 and y from -37 to 43, so it crosses the right and
                    // the top edge at once.
                    FillEllipse(635, 3, 40, 40);
                    // A triangle with one corner on the screen, one past the right edge and one
                    // below the bottom.
                    const PointType beyond[3] = {{600, 400}, {700, 460}, {560, 520}};
                    FillPoly(3, beyond);
                    StartTimer();
                    WaitTimer(10);
                    SetTextStyle(0, 0, 6);
                    OutTextXY(600, 440, "88");  // runs off the right and the bottom
                    OutTextXY(-20, -10, "7");
                    StartTimer();
                    WaitTimer(10);
                    ClearDevice();
                  }},
      RegionsCase{"TextScreenThenGraphics",
                  [] {
                    CloseGraph();  // back to the text screen
                    std::uint8_t* text = pc::TextScreenMemory();
                    // Each cell is a character byte followed by its attribute byte: cell 0 is 'A'
                    // with 1, cell 26 is 'A' again with 27. Attributes run from 1 to 127, so the
                    // top bit stays clear.
                    for (int i = 0; i < 400; ++i) {
                      text[i * 2] = static_cast<std::uint8_t>('A' + i % 26);
                      text[i * 2 + 1] = static_cast<std::uint8_t>(i % 127 + 1);
                      // Pauses at cells 0, 50 and so on up to 350, so the text screen is also seen
                      // partly written.
                      if (i % 50 == 0) {
                        StartTimer();
                        WaitTimer(6);
                      }
                    }
                    // Starts graphics a second time, after CloseGraph, so the change of mode is
                    // covered in both directions.
                    StartGraphics();
                    SetFillStyle(1, 3);
                    Bar(100, 100, 200, 200);
                    FadeTo(PaletteTable, 50, 3);
                  }},
  };
  return sequences;
}

}  // namespace zk_test
