// The window front end's pure parts: key presses and text to DOS codes,
// where the picture goes in the window, and what must be drawn again when
// the picture changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

#include "frontends/shared/changed_areas.hpp"
#include "frontends/window/sdl_keys.hpp"
#include "frontends/window/sdl_layout.hpp"
#include "frontends/window/sdl_scaler.hpp"
#include "frontends/window/sdl_window_state.hpp"
#include "support/scaled_picture.hpp"

namespace pc::sdl {
namespace {

struct KeyDownCase {
  SDL_Scancode scancode;
  SDL_Keycode sym;
  std::uint16_t mod;
  std::optional<Key> key;  // nothing: the character comes as text
};

std::string Describe(const std::optional<Key>& key) {
  if (!key) return "text";
  if (key->ctrlBreak) return "break";
  return std::to_string(key->ascii) + "/" + std::to_string(key->scan);
}

TEST(TranslateKeyDownTest, KeysWithoutTextGiveTheirDosCodes) {
  const KeyDownCase cases[] = {
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, Key{13, 0x1C}},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, Key{13, 0x1C}},
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, Key{27, 0x01}},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, Key{8, 0x0E}},
      {SDL_SCANCODE_TAB, SDLK_TAB, 0, Key{9, 0x0F}},
      {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, Key{0, 0x0F}},
      {SDL_SCANCODE_UP, SDLK_UP, 0, Key{0, 72}},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, 0, Key{0, 80}},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, 0, Key{0, 75}},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, Key{0, 77}},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, Key{0, 0x73}},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, 0, Key{0, 72}},  // keypad arrows, Num Lock off
      {SDL_SCANCODE_KP_4, SDLK_KP_4, 0, Key{0, 75}},
      {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, std::nullopt},  // Num Lock on: the digit, as text
      {SDL_SCANCODE_KP_5, SDLK_KP_5, 0, std::nullopt},
      {SDL_SCANCODE_F1, SDLK_F1, 0, Key{0, 0x3B}},
      {SDL_SCANCODE_F10, SDLK_F10, KMOD_LSHIFT, Key{0, 0x5D}},
      {SDL_SCANCODE_F12, SDLK_F12, 0, Key{0, 0x86}},
      {SDL_SCANCODE_DELETE, SDLK_DELETE, 0, Key{0, 0x53}},
      {SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, Key{3, 0x2E}},   // the break character
      {SDL_SCANCODE_Z, SDLK_y, KMOD_RCTRL, Key{25, 0x2C}},  // Ctrl follows the layout's letter
      {SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL, Key{0, 0, true}},
      {SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, std::nullopt},
      {SDL_SCANCODE_X, SDLK_x, KMOD_LALT, Key{0, 0x2D}},
      {SDL_SCANCODE_1, SDLK_1, KMOD_LALT, Key{0, 0x78}},
      {SDL_SCANCODE_Q, SDLK_q, KMOD_RALT, std::nullopt},  // AltGr types the layout's character
      {SDL_SCANCODE_P, SDLK_p, 0, std::nullopt},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, 0, std::nullopt},
  };
  for (const KeyDownCase& c : cases) {
    EXPECT_EQ(Describe(TranslateKeyDown(c.scancode, c.sym, c.mod)), Describe(c.key))
        << SDL_GetScancodeName(c.scancode) << " with modifiers " << c.mod;
  }
}

TEST(TranslateKeyDownTest, WindowKeysAreFullscreenToggles) {
  EXPECT_TRUE(IsFullscreenToggle(SDLK_F11, 0));
  EXPECT_TRUE(IsFullscreenToggle(SDLK_RETURN, KMOD_LALT));
  EXPECT_TRUE(IsFullscreenToggle(SDLK_KP_ENTER, KMOD_RALT));
  EXPECT_FALSE(IsFullscreenToggle(SDLK_RETURN, 0));
  EXPECT_FALSE(IsFullscreenToggle(SDLK_F10, 0));
}

TEST(TranslateTextTest, PrintableAsciiWithTheKeysScanCode) {
  Key keys[8];
  ASSERT_EQ(TranslateText("P", 0x19, keys, 8), 1);
  EXPECT_EQ(keys[0].ascii, 'P');
  EXPECT_EQ(keys[0].scan, 0x19);
  // A Czech layout: the key left of U types z; the PC reports that key.
  ASSERT_EQ(TranslateText("z", 0x15, keys, 8), 1);
  EXPECT_EQ(keys[0].ascii, 'z');
  EXPECT_EQ(keys[0].scan, 0x15);
  EXPECT_EQ(TranslateText("\xc4\x9b", 0x03, keys, 8), 0);  // e with caron: no code the program reads
  ASSERT_EQ(TranslateText("a b", 0, keys, 8), 3);          // without a key: the US layout's scan codes
  EXPECT_EQ(keys[1].ascii, ' ');
  EXPECT_EQ(keys[1].scan, 0x39);
  EXPECT_EQ(keys[2].scan, 0x30);
}

// What a sequence of window events gives the program, one entry per key
// ("ascii/scan"), "fullscreen" for the window's own toggle.
struct KeyEvent {
  bool text;  // a text event, else a key press
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  SDL_Keycode sym = 0;
  std::uint16_t mod = 0;
  bool repeat = false;
  const char* utf8 = "";
};

std::string Feed(KeyEvents& events, std::initializer_list<KeyEvent> sequence) {
  std::string got;
  const auto add = [&](const std::string& item) { got += (got.empty() ? "" : " ") + item; };
  for (const KeyEvent& e : sequence) {
    if (e.text) {
      Key keys[8];
      const int n = events.Text(e.utf8, keys, 8);
      for (int i = 0; i < n; ++i) add(Describe(keys[i]));
      continue;
    }
    const KeyEvents::Press press = events.KeyDown(e.scancode, e.sym, e.mod, e.repeat);
    if (press.toggleFullscreen) add("fullscreen");
    if (press.key) add(Describe(press.key));
  }
  return got;
}

KeyEvent Down(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod = 0, bool repeat = false) {
  return {.text = false, .scancode = scancode, .sym = sym, .mod = mod, .repeat = repeat};
}
KeyEvent Text(const char* utf8) {
  return {.text = true, .utf8 = utf8};
}

TEST(KeyEventsTest, TextTakesThePressBeforeItUnlessThePressGaveItsCode) {
  KeyEvents events;
  // A letter: the press gives nothing, its text the character with the key's code.
  EXPECT_EQ(Feed(events, {Down(SDL_SCANCODE_P, SDLK_p), Text("p")}), "112/25");
  // Ctrl+C gives the break character; a text event after it is the same key.
  EXPECT_EQ(Feed(events, {Down(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), Text("c")}), "3/46");
  // Only the one text event after the press is dropped: text from an input
  // method keeps the last key's code.
  EXPECT_EQ(Feed(events, {Down(SDL_SCANCODE_RETURN, SDLK_RETURN), Text("\r"), Text("a")}), "13/28 97/28");
  // Held down, the toggle is taken once; its repeats, and the text they bring, give nothing.
  EXPECT_EQ(Feed(events, {Down(SDL_SCANCODE_F11, SDLK_F11), Down(SDL_SCANCODE_F11, SDLK_F11, 0, true),
                          Down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), Text("x")}),
            "fullscreen fullscreen");
  // Text with no press before it: the US layout's scan codes.
  KeyEvents fresh;
  EXPECT_EQ(Feed(fresh, {Text("ab")}), "97/30 98/48");
  // A press whose character comes as text, repeated: each text its own key.
  EXPECT_EQ(Feed(fresh, {Down(SDL_SCANCODE_SPACE, SDLK_SPACE), Text(" "),
                         Down(SDL_SCANCODE_SPACE, SDLK_SPACE, 0, true), Text(" ")}),
            "32/57 32/57");
}

// The player's keys give the game's key they were chosen for: W (its text
// dropped), the keypad's 8 with Num Lock on or off, Space for P; Ctrl+W
// stays Ctrl+W, and a chosen key's release is the game key's.
TEST(KeyEventsTest, ChosenKeysGiveTheGamesKeys) {
  shared::KeyChoice choice;
  choice[0] = {*shared::KeyOfName("W"), *shared::KeyOfName("KP_8")};
  choice[6] = {*shared::KeyOfName("SPACE")};
  choice[5] = {*shared::KeyOfName("PAD_A")};  // a button, not a key: nothing here
  KeyEvents events;
  events.Choose(shared::MapOf(choice));
  EXPECT_EQ(Feed(events,
                 {Down(SDL_SCANCODE_W, SDLK_w), Text("w"), Down(SDL_SCANCODE_W, SDLK_w, 0, true), Text("w")}),
            "0/72 0/72");
  EXPECT_EQ(Feed(events,
                 {Down(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), Text("8"), Down(SDL_SCANCODE_KP_8, SDLK_UP)}),
            "0/72 0/72");
  EXPECT_EQ(Feed(events, {Down(SDL_SCANCODE_SPACE, SDLK_SPACE), Text(" ")}), "112/25");
  EXPECT_EQ(Feed(events, {Down(SDL_SCANCODE_W, SDLK_w, KMOD_LCTRL), Text("w")}), "23/17");
  // Unchosen keys are as ever: the keypad's 2 with Num Lock on types 2,
  // without it steers down.
  EXPECT_EQ(Feed(events, {Down(SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NUM), Text("2"),
                          Down(SDL_SCANCODE_KP_2, SDLK_DOWN), Down(SDL_SCANCODE_A, SDLK_a), Text("a")}),
            "50/80 0/80 97/30");
  events.KeyDown(SDL_SCANCODE_W, SDLK_w, 0, false);
  const auto up = events.KeyUp(SDL_SCANCODE_W);
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(up->scan, 0x48);
}

// The window's kept state: read back as written, anything else passed over.
TEST(WindowStateTest, ReadsWhatItWritesAndNothingElse) {
  const WindowState kept{{-20, 30, 960, 720}, true};
  const std::string text = WindowStateText(kept);
  EXPECT_EQ(text, "zirkovan-window 1\nplace -20 30 960 720\nfullscreen yes\n");
  const auto back = ParseWindowState(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(WindowStateText(*back), text);
  for (const char* bad : {"", "zirkovan-window 2\nplace 0 0 640 480\nfullscreen no\n",
                          "zirkovan-window 1\nplace 0 0 640 480\nfullscreen no",  // cut off
                          "zirkovan-window 1\nplace 0 0 640\nfullscreen no\n",    // a number short
                          "zirkovan-window 1\nplace 0 0 640 480 1\nfullscreen no\n",
                          "zirkovan-window 1\nplace 0 0 0 480\nfullscreen no\n",  // no width
                          "zirkovan-window 1\nplace 0 0 99999 480\nfullscreen no\n",
                          "zirkovan-window 1\nplace 0  0 640 480\nfullscreen no\n",
                          "zirkovan-window 1\nplace 0 0 640 480\nfullscreen maybe\n",
                          "zirkovan-window 1\nplace 0 0 640 480\nfullscreen no\nmore\n"}) {
    EXPECT_FALSE(ParseWindowState(bad).has_value()) << bad;
  }
}

TEST(WindowStateTest, OnAScreenAndFittingScale) {
  const std::vector<Rect> screens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  EXPECT_TRUE(OnAScreen({100, 100, 1280, 960}, screens));
  EXPECT_TRUE(OnAScreen({2000, 50, 1280, 960}, screens)) << "on the second screen";
  EXPECT_TRUE(OnAScreen({1800, 50, 1280, 960}, screens)) << "its top left on the first";
  EXPECT_FALSE(OnAScreen({1900, 50, 640, 480}, screens)) << "its grip across the edge";
  EXPECT_FALSE(OnAScreen({3300, 50, 640, 480}, screens)) << "beyond every screen";
  EXPECT_FALSE(OnAScreen({-10, 50, 640, 480}, screens));
  EXPECT_FALSE(OnAScreen({0, 0, 1920, 1440}, screens)) << "taller than the screen";
  EXPECT_EQ(FittingScale({0, 0, 1920, 1050}, 3), 2);
  EXPECT_EQ(FittingScale({0, 0, 1920, 1440}, 3), 3);
  EXPECT_EQ(FittingScale({0, 0, 600, 400}, 2), 1) << "never below 1";
  EXPECT_EQ(FittingScale({0, 0, 3840, 2160}, 8), 4);
}

struct LayoutCase {
  int outW, outH, picW, picH;
  PictureLayout want;
};

TEST(ComputeLayoutTest, FourThirdsCrispAndCentred) {
  const LayoutCase cases[] = {
      {1280, 960, 640, 480, {0, 0, 1280, 960, 0, 0}},  // whole scale
      {640, 480, 640, 480, {0, 0, 640, 480, 0, 0}},
      {1300, 1000, 640, 480, {10, 20, 1280, 960, 0, 0}},    // nearly whole: kept whole
      {1000, 750, 640, 480, {0, 0, 1000, 750, 1280, 960}},  // uneven: staged at 2 x, then down
      {1920, 1080, 640, 480, {240, 0, 1440, 1080, 1920, 1440}},
      {1280, 960, 640, 400, {0, 0, 1280, 960, 1280, 1200}},  // text: 400 rows stretched to 960
      {3200, 2400, 640, 400, {0, 0, 3200, 2400, 0, 0}},      // 5 x: 400 rows become 2400 exactly
      {600, 400, 640, 480, {33, 0, 533, 400, 640, 480}},     // smaller than the picture
  };
  for (const LayoutCase& c : cases) {
    const PictureLayout l = ComputeLayout(c.outW, c.outH, c.picW, c.picH);
    EXPECT_EQ(std::to_string(l.x) + "," + std::to_string(l.y) + " " + std::to_string(l.width) + "x" +
                  std::to_string(l.height) + " stage " + std::to_string(l.stageWidth) + "x" +
                  std::to_string(l.stageHeight),
              std::to_string(c.want.x) + "," + std::to_string(c.want.y) + " " + std::to_string(c.want.width) +
                  "x" + std::to_string(c.want.height) + " stage " + std::to_string(c.want.stageWidth) + "x" +
                  std::to_string(c.want.stageHeight))
        << "output " << c.outW << " x " << c.outH << ", picture " << c.picW << " x " << c.picH;
  }
}

// The other scalings: integer keeps square pixels at the largest whole
// multiple (Sharp's layout where none fits), smooth fills the 4:3 size with
// no stage.
TEST(ComputeLayoutTest, IntegerWholeAndCentredSmoothFillsWithoutAStage) {
  struct Case {
    Scaling scaling;
    int outW, outH, picW, picH;
    const char* want;
  };
  const Case cases[] = {
      {Scaling::Integer, 1920, 1080, 640, 480, "320,60 1280x960 stage 0x0 smooth 0"},
      {Scaling::Integer, 1000, 750, 640, 480, "180,135 640x480 stage 0x0 smooth 0"},
      {Scaling::Integer, 1920, 1080, 640, 400, "320,140 1280x800 stage 0x0 smooth 0"},  // square pixels
      {Scaling::Integer, 600, 400, 640, 480, "33,0 533x400 stage 640x480 smooth 0"},    // none fits
      {Scaling::Smooth, 1920, 1080, 640, 480, "240,0 1440x1080 stage 0x0 smooth 1"},
      {Scaling::Sharp, 1920, 1080, 640, 480, "240,0 1440x1080 stage 1920x1440 smooth 0"},
  };
  for (const Case& c : cases) {
    const PictureLayout l = ComputeLayout(c.outW, c.outH, c.picW, c.picH, c.scaling);
    EXPECT_EQ(std::to_string(l.x) + "," + std::to_string(l.y) + " " + std::to_string(l.width) + "x" +
                  std::to_string(l.height) + " stage " + std::to_string(l.stageWidth) + "x" +
                  std::to_string(l.stageHeight) + " smooth " + std::to_string(l.smooth ? 1 : 0),
              c.want)
        << "output " << c.outW << " x " << c.outH << ", scaling " << static_cast<int>(c.scaling);
  }
}

struct OpeningCase {
  Rect usable;
  int scale;  // asked for; 0: the largest that fits
  Rect want;
  int minimumWidth, minimumHeight;
};

TEST(ComputeOpeningWindowTest, LargestFittingFourThirdsCentredInTheUsableArea) {
  const OpeningCase cases[] = {
      {{0, 0, 1600, 1200}, 0, {160, 120, 1280, 960}, 320, 240},  // 2 x with room for a frame
      {{0, 0, 1280, 1024}, 0, {320, 272, 640, 480}, 320, 240},   // 2 x would leave no room
      {{0, 24, 1920, 1056}, 0, {0, 0, 0, 0}, 320, 240},          // below a panel: filled in below
      {{0, 0, 640, 480}, 0, {0, 0, 640, 480}, 320, 240},         // exactly 1 x
      {{0, 0, 320, 240}, 0, {0, 0, 320, 240}, 320, 240},         // too small: the largest 4:3
      {{0, 0, 300, 240}, 0, {0, 7, 300, 225}, 300, 225},         // narrower still
      {{0, 0, 400, 200}, 0, {68, 1, 264, 198}, 264, 198},        // wide and low
      {{100, 50, 320, 240}, 0, {100, 50, 320, 240}, 320, 240},   // an area that does not start at 0
      {{0, 0, 1600, 1200}, 1, {480, 360, 640, 480}, 320, 240},   // the scale asked for
      {{0, 0, 1600, 1200}, 3, {0, 0, 1920, 1440}, 320, 240},     // larger than the screen: from its corner
  };
  for (OpeningCase c : cases) {
    if (c.want.width == 0) c.want = {(1920 - 1280) / 2, 24 + (1056 - 960) / 2, 1280, 960};
    const OpeningWindow w = ComputeOpeningWindow(c.usable, c.scale);
    auto text = [](const Rect& r, int mw, int mh) {
      return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
             std::to_string(r.height) + " min " + std::to_string(mw) + "x" + std::to_string(mh);
    };
    EXPECT_EQ(text(w.place, w.minimumWidth, w.minimumHeight), text(c.want, c.minimumWidth, c.minimumHeight))
        << "usable area " << text(c.usable, 0, 0);
    EXPECT_GE(w.place.x, c.usable.x);
    EXPECT_GE(w.place.y, c.usable.y);
    if (c.scale == 0) {
      EXPECT_LE(w.place.x + w.place.width, c.usable.x + c.usable.width);
      EXPECT_LE(w.place.y + w.place.height, c.usable.y + c.usable.height);
    }
    EXPECT_EQ(w.place.width * 3, w.place.height * 4);
  }
}

// Sixteen colours unlike each other, as a picture's colour numbers show them.
Colours Spread(std::uint32_t seed) {
  Colours colours{};
  for (std::size_t c = 0; c < colours.size(); ++c)
    colours[c] = static_cast<std::uint32_t>((c + 1) * 2654435761u + seed * 40503u) & 0xFFFFFF;
  return colours;
}

// A picture of colour numbers in no pattern, each differing from its left
// and upper neighbours, so a pixel taken from the wrong place shows.
IndexedPicture Distinct(int width, int height, std::uint32_t seed = 12345) {
  IndexedPicture p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height),
                   Spread(0)};
  std::uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      auto n = static_cast<std::uint8_t>((state >> 16) & 15);
      const std::size_t at = static_cast<std::size_t>(y) * width + x;
      while ((x > 0 && p.indices[at - 1] == n) || (y > 0 && p.indices[at - width] == n))
        n = static_cast<std::uint8_t>((n + 1) & 15);
      p.indices[at] = n;
    }
  }
  return p;
}

std::uint32_t ColourAt(const IndexedPicture& p, int x, int y) {
  return p.colours[p.indices[static_cast<std::size_t>(y) * p.width + x]];
}

class PictureScalerTest : public ::testing::Test {
 protected:
  std::vector<std::uint32_t> Draw(const IndexedPicture& p, int width, int height,
                                  Scaling scaling = Scaling::Sharp) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height, 0xABCDEF);
    scaler.Draw(p, ComputeLayout(width, height, p.width, p.height, scaling), out.data(), width, height,
                width);
    return out;
  }
  PictureScaler scaler;
};

// A dithered picture of palette colours, as the lawn is: each pixel one of
// four colours, neighbours differing.
IndexedPicture Dithered(int width, int height) {
  IndexedPicture p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height), {}};
  p.colours[0] = 0x00AA00;
  p.colours[1] = 0x55FF55;
  p.colours[2] = 0x000000;
  p.colours[3] = 0xAA5500;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p.indices[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>((x + 2 * y + (x * y) % 3) % 4);
  return p;
}

// At 1920 x 1080, the full screen's size: integer shows 1280 x 960 centred,
// every source pixel a 2 x 2 square of its palette colour; sharp fills
// 1440 x 1080 where every colour is a mix of the at most 2 x 2 source pixels
// under it; smooth blends across centres, so some of its colours are not.
TEST_F(PictureScalerTest, EachScalingAtTheFullScreensSizeByPixels) {
  const IndexedPicture p = Dithered(640, 480);
  const zk_test::Source source{640, 480, [&](int x, int y) { return ColourAt(p, x, y); }};
  for (Scaling scaling : {Scaling::Integer, Scaling::Sharp, Scaling::Smooth}) {
    SCOPED_TRACE(static_cast<int>(scaling));
    std::vector<std::uint32_t> out(std::size_t{1920} * 1080, 0xABCDEF);
    scaler.Draw(p, ComputeLayout(1920, 1080, 640, 480, scaling), out.data(), 1920, 1080, 1920);
    const zk_test::Shown shown{1920, 1080,
                               [&](int x, int y) { return out[static_cast<std::size_t>(y) * 1920 + x]; }};
    const zk_test::Place place =
        scaling == Scaling::Integer ? zk_test::Place{320, 60, 1280, 960} : zk_test::Place{240, 0, 1440, 1080};
    EXPECT_EQ(zk_test::BlackAround(shown, place), "");
    switch (scaling) {
      case Scaling::Integer:
        EXPECT_EQ(zk_test::WholeMultiple(shown, source, place, 2), "");
        break;
      case Scaling::Sharp:
        EXPECT_EQ(zk_test::MixesOfThePixelsUnder(shown, source, place), "");
        break;
      case Scaling::Smooth:
        EXPECT_EQ(zk_test::MixesOfTheNearestCentres(shown, source, place), "");
        EXPECT_NE(zk_test::MixesOfThePixelsUnder(shown, source, place), "") << "smooth blends only at edges";
        break;
    }
  }
}

TEST_F(PictureScalerTest, WholeScalesReplicateEveryPixelAndBlackenTheBorder) {
  const IndexedPicture p = Distinct(640, 480);
  const std::vector<std::uint32_t> out = Draw(p, 1300, 1000);  // 2 x at (10, 20)
  for (int y = 0; y < 1000; ++y) {
    for (int x = 0; x < 1300; ++x) {
      const bool inside = x >= 10 && x < 1290 && y >= 20 && y < 980;
      const std::uint32_t want = inside ? ColourAt(p, (x - 10) / 2, (y - 20) / 2) : 0;
      ASSERT_EQ(out[static_cast<std::size_t>(y) * 1300 + x], want) << "at " << x << ", " << y;
    }
  }
}

TEST_F(PictureScalerTest, UnevenScalesKeepFlatAreasExactAndShareTheEdges) {
  // Text: 400 rows into 960, each picture row 2.4 window rows. White rows
  // 0..9, black below: window rows 0..23 white, row 24 exactly at the edge
  // black, rows in between none (2.4 x 10 is whole).
  IndexedPicture p{640, 400, std::vector<std::uint8_t>(640 * 400, 0), {}};
  p.colours[15] = 0xFFFFFF;
  std::fill(p.indices.begin(), p.indices.begin() + 640 * 10, 15);
  p.indices[640 * 20] = 15;  // one white pixel in row 20: covers window rows 48.0 to 50.4
  const std::vector<std::uint32_t> out = Draw(p, 1280, 960);
  auto at = [&](int x, int y) { return out[static_cast<std::size_t>(y) * 1280 + x]; };
  for (int y = 0; y < 24; ++y) EXPECT_EQ(at(700, y), 0xFFFFFFu) << y;
  for (int y = 24; y < 48; ++y) EXPECT_EQ(at(700, y), 0u) << y;
  EXPECT_EQ(at(0, 48), 0xFFFFFFu);
  EXPECT_EQ(at(1, 49), 0xFFFFFFu);
  const std::uint32_t edge = at(0, 50);  // 0.4 of the row is white: about 102 of 255, grey
  EXPECT_NEAR(static_cast<int>(edge & 0xFF), 102, 1);
  EXPECT_EQ(edge, (edge & 0xFF) * 0x010101u);
  EXPECT_EQ(at(2, 49), 0u);  // the next picture column is black: no horizontal smear
  EXPECT_EQ(at(0, 51), 0u);
}

// Changes of a picture: rectangles recoloured, each in one colour.
struct Box {
  int x, y, width, height;
};

IndexedPicture Changed(const IndexedPicture& before, const std::vector<Box>& boxes) {
  IndexedPicture after = before;
  std::uint8_t number = 3;
  for (const Box& b : boxes) {
    number = static_cast<std::uint8_t>((number + 5) & 15);
    for (int y = b.y; y < b.y + b.height; ++y) {
      for (int x = b.x; x < b.x + b.width; ++x) {
        after.indices[static_cast<std::size_t>(y) * after.width + x] = number;
      }
    }
  }
  return after;
}

struct ChangeCase {
  const char* what;
  int width, height;
  std::vector<Box> boxes;
  std::size_t maxAreas;
  int maxPixels;  // the areas together cover at most this many
};

// The tiles in which two pictures differ, as the drawing would have marked them.
VideoTiles TilesThatDiffer(const IndexedPicture& before, const IndexedPicture& after) {
  VideoTiles tiles;
  for (std::size_t i = 0; i < after.indices.size(); ++i) {
    if (after.indices[i] == before.indices[i]) continue;
    const auto x = static_cast<int>(i % static_cast<std::size_t>(after.width));
    const auto y = static_cast<int>(i / static_cast<std::size_t>(after.width));
    tiles.set(VideoTileIndex(x / kVideoTileSize, y / kVideoTileSize));
  }
  return tiles;
}

std::vector<Area> ChangedAreas(const IndexedPicture& before, const IndexedPicture& after) {
  return TileAreas(TilesThatDiffer(before, after), after.width, after.height);
}

TEST(TileAreasTest, EveryChangedPixelIsInsideAFewTightAreas) {
  const ChangeCase cases[] = {
      {"nothing", 640, 480, {}, 0, 0},
      {"one pixel", 640, 480, {{300, 200, 1, 1}}, 1, 16 * 16},
      {"the corners", 640, 480, {{0, 0, 1, 1}, {639, 479, 1, 1}, {639, 0, 1, 1}, {0, 479, 1, 1}}, 4, 4 * 256},
      {"a game step: head, tail, score",
       640,
       480,
       {{200, 96, 45, 48}, {245, 96, 45, 48}, {470, 384, 45, 48}, {8, 460, 60, 14}},
       8,
       30000},
      {"a picture of odd size", 100, 37, {{99, 36, 1, 1}, {0, 20, 3, 3}, {50, 0, 1, 37}}, 3, 100 * 37},
      {"everything, as a DAC change does", 640, 400, {{0, 0, 640, 400}}, 1, 640 * 400},
      {"many scattered dots", 640, 480, {}, 64, 640 * 480},
  };
  for (ChangeCase c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "many scattered dots") {
      for (int y = 5; y < 480; y += 40)
        for (int x = 7; x < 640; x += 50) c.boxes.push_back({x, y, 1, 1});
    }
    const IndexedPicture before = Distinct(c.width, c.height);
    const IndexedPicture after = Changed(before, c.boxes);
    const std::vector<Area> areas = ChangedAreas(before, after);
    EXPECT_LE(areas.size(), c.maxAreas);
    std::vector<bool> covered(after.indices.size(), false);
    int pixels = 0;
    for (const Area& a : areas) {
      ASSERT_TRUE(a.x >= 0 && a.y >= 0 && a.width > 0 && a.height > 0 && a.x + a.width <= c.width &&
                  a.y + a.height <= c.height)
          << a.x << "," << a.y << " " << a.width << "x" << a.height;
      pixels += a.width * a.height;
      for (int y = a.y; y < a.y + a.height; ++y)
        for (int x = a.x; x < a.x + a.width; ++x) covered[static_cast<std::size_t>(y) * c.width + x] = true;
    }
    EXPECT_LE(pixels, c.maxPixels);
    for (std::size_t i = 0; i < after.indices.size(); ++i) {
      if (after.indices[i] != before.indices[i]) {
        ASSERT_TRUE(covered[i]) << "changed pixel (" << i % c.width << ", " << i / c.width << ") left out";
      }
    }
  }
}

// The display thread's copy of the picture, brought up to the program's:
// only the tiles marked are copied, a tile marked that already held the same
// numbers shows nothing new, and a change of colours, which copies nothing,
// makes every tile show differently.
TEST(CopyChangedTilesTest, CopiesTheMarkedTilesAndTheColours) {
  const IndexedPicture program = Changed(Distinct(640, 480), {{20, 20, 40, 8}});
  const VideoTiles marked = [] {
    VideoTiles t;
    t.set(VideoTileIndex(1, 1));
    t.set(VideoTileIndex(2, 1));
    t.set(VideoTileIndex(3, 1));
    return t;
  }();
  struct Case {
    const char* what;
    bool sameColours;
    bool sameSize;
    VideoTiles tiles;
    bool allShowAnew;
    bool middleTileHeld = false;  // tile (2, 1) already showed the program's numbers
  };
  const Case cases[] = {
      {"a drawing", true, true, marked, false},
      {"a drawing, one tile drawn over with what it held", true, true, marked, false, true},
      {"a fade step", false, true, VideoTiles{}, true},
      {"a drawing and new colours", false, true, marked, true},
      {"another size (a mode set)", true, false, VideoTiles{}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IndexedPicture program2 = program;
    if (!c.sameColours) program2.colours = Spread(7);
    // What the window showed before: other numbers everywhere (but the held tile).
    IndexedPicture shown = Distinct(640, c.sameSize ? 480 : 400, 999);
    if (c.middleTileHeld) {
      for (int y = 16; y < 32; ++y) {
        for (int x = 32; x < 48; ++x) {
          shown.indices[static_cast<std::size_t>(y) * 640 + x] =
              program2.indices[static_cast<std::size_t>(y) * 640 + x];
        }
      }
    }
    const IndexedPicture old = shown;
    const VideoTiles anew = CopyChangedTiles(program2, c.tiles, shown);
    EXPECT_EQ(anew.all(), c.allShowAnew);
    if (!c.allShowAnew) {
      VideoTiles differed = c.tiles;
      if (c.middleTileHeld) differed.reset(VideoTileIndex(2, 1));
      EXPECT_EQ(anew, differed);
    }
    EXPECT_EQ(shown.colours, program2.colours);
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const bool copied =
            !c.sameSize || c.tiles.test(VideoTileIndex(x / kVideoTileSize, y / kVideoTileSize));
        const std::size_t at = static_cast<std::size_t>(y) * 640 + x;
        ASSERT_EQ(shown.indices[at], copied ? program2.indices[at] : old.indices[at]) << x << ", " << y;
      }
    }
  }
}

// Drawing again only the window pixels that cover the tiles that show
// differently leaves the window exactly as drawing the new picture whole:
// after drawing, after a change of colours alone (a fade step) and after
// both; at whole scales, uneven ones whose pixels blend two picture pixels,
// smaller windows, in every scaling.
TEST_F(PictureScalerTest, RedrawingTheChangedAreasEqualsAWholeDraw) {
  struct Size {
    int width, height, pictureHeight;
  };
  const Size sizes[] = {{1280, 960, 480},  {640, 480, 480}, {1300, 1000, 480}, {1000, 750, 480},
                        {1920, 1080, 480}, {600, 400, 480}, {1280, 960, 400},  {1000, 750, 400}};
  const std::vector<Box> boxes = {{0, 0, 1, 1},     {639, 399, 1, 1}, {200, 96, 45, 48},
                                  {333, 17, 1, 30}, {16, 32, 16, 16}, {100, 250, 3, 2}};
  struct Change {
    const char* what;
    bool draws, recolours;
  };
  const Change changes[] = {{"drawn", true, false}, {"new colours", false, true}, {"both", true, true}};
  for (Scaling scaling : {Scaling::Sharp, Scaling::Integer, Scaling::Smooth}) {
    for (const Size& s : sizes) {
      for (const Change& change : changes) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) + ", picture 640 x " +
                     std::to_string(s.pictureHeight) + ", scaling " +
                     std::to_string(static_cast<int>(scaling)) + ", " + change.what);
        const IndexedPicture before = Distinct(640, s.pictureHeight);
        IndexedPicture after = change.draws ? Changed(before, boxes) : before;
        if (change.recolours) after.colours = Spread(3);
        const PictureLayout layout = ComputeLayout(s.width, s.height, 640, s.pictureHeight, scaling);
        std::vector<std::uint32_t> window = Draw(before, s.width, s.height, scaling);
        const std::vector<std::uint32_t> old = window;
        IndexedPicture shown = before;
        const VideoTiles anew = CopyChangedTiles(after, TilesThatDiffer(before, after), shown);
        for (const Area& part : TileAreas(anew, shown.width, shown.height)) {
          const Area a = scaler.Cover(shown, layout, part, s.width, s.height);
          ASSERT_TRUE(a.x >= layout.x && a.y >= layout.y && a.x + a.width <= layout.x + layout.width &&
                      a.y + a.height <= layout.y + layout.height);
          scaler.DrawArea(shown, layout, window.data(), s.width, s.height, s.width, a);
        }
        const std::vector<std::uint32_t> whole = Draw(after, s.width, s.height, scaling);
        ASSERT_NE(whole, old);
        const auto differ = std::mismatch(window.begin(), window.end(), whole.begin());
        EXPECT_TRUE(differ.first == window.end())
            << "window pixel (" << (differ.first - window.begin()) % s.width << ", "
            << (differ.first - window.begin()) / s.width << ")";
      }
    }
  }
}

}  // namespace
}  // namespace pc::sdl
