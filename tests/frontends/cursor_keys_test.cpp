// The cursor keys, plain and with Ctrl, give the same PC codes on every
// front end: one row per key, one column per front end.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontends/browser/browser_keys.hpp"
#include "frontends/headless/run_script.hpp"
#include "frontends/terminal/terminal_input.hpp"
#include "platform/machine.hpp"
#ifdef ZK_HAVE_SDL
#include "frontends/window/sdl_keys.hpp"
#endif

namespace {

// Runs each row of a table through the terminal decoder, the script key parser, the browser
// translation and, in builds with SDL, the window translation, and compares the results as text.
// Codes spells the keys a front end gave and Code spells the single key the row expects, so both
// must keep the same format.
struct CursorCase {
  const char* name;          // as the runner's scripts name it
  std::uint8_t plain, ctrl;  // the codes the BIOS gave, read after a 0
  const char* xterm;         // the terminal's sequence, plain; with Ctrl, xterm's modifier 5 goes in
  const char* xtermCtrl;
  const char* rxvtCtrl;  // rxvt's own Ctrl form
  const char* browser;   // KeyboardEvent.key
#ifdef ZK_HAVE_SDL
  SDL_Scancode window;
  SDL_Keycode windowSym;
#endif
};

#ifdef ZK_HAVE_SDL
// The comma is part of the macro, so a row writes none before ZK_WINDOW; without SDL the macro
// leaves nothing behind, matching the struct without its last two fields.
#define ZK_WINDOW(scancode, sym) , scancode, sym
#else
#define ZK_WINDOW(scancode, sym)
#endif

const CursorCase kCases[] = {
    {"Up", 0x48, 0x8D, "\x1b[A", "\x1b[1;5A", "\x1bOa", "ArrowUp" ZK_WINDOW(SDL_SCANCODE_UP, SDLK_UP)},
    {"Down", 0x50, 0x91, "\x1b[B", "\x1b[1;5B", "\x1bOb",
     "ArrowDown" ZK_WINDOW(SDL_SCANCODE_DOWN, SDLK_DOWN)},
    {"Left", 0x4B, 0x73, "\x1b[D", "\x1b[1;5D", "\x1bOd",
     "ArrowLeft" ZK_WINDOW(SDL_SCANCODE_LEFT, SDLK_LEFT)},
    {"Right", 0x4D, 0x74, "\x1b[C", "\x1b[1;5C", "\x1bOc",
     "ArrowRight" ZK_WINDOW(SDL_SCANCODE_RIGHT, SDLK_RIGHT)},
    {"Home", 0x47, 0x77, "\x1b[H", "\x1b[1;5H", "\x1b[7^", "Home" ZK_WINDOW(SDL_SCANCODE_HOME, SDLK_HOME)},
    {"End", 0x4F, 0x75, "\x1b[F", "\x1b[1;5F", "\x1b[8^", "End" ZK_WINDOW(SDL_SCANCODE_END, SDLK_END)},
    {"PageUp", 0x49, 0x84, "\x1b[5~", "\x1b[5;5~", "\x1b[5^",
     "PageUp" ZK_WINDOW(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP)},
    {"PageDown", 0x51, 0x76, "\x1b[6~", "\x1b[6;5~", "\x1b[6^",
     "PageDown" ZK_WINDOW(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN)},
};

// Only ascii and scan are spelled, so a difference in a key's action goes unnoticed here. No keys
// give an empty string.
std::string Codes(const std::vector<pc::Key>& keys) {
  std::string s;
  for (const pc::Key& k : keys) s += std::to_string(k.ascii) + "/" + std::to_string(k.scan) + " ";
  return s;
}

// Ctrl+Up, 0x8D, becomes "0/141 ". The trailing space matches what Codes writes after each key, so
// a missing or additional key also fails the comparison.
std::string Code(std::uint8_t scan) {
  return "0/" + std::to_string(scan) + " ";
}

// A new decoder for each call keeps an unfinished sequence from one case out of the next.
std::string Terminal(const std::string& bytes) {
  pc::term::InputDecoder decoder;
  std::vector<pc::Key> keys;
  decoder.Feed(bytes.data(), bytes.size(), keys);
  return Codes(keys);
}

TEST(CursorKeys, EveryFrontEndGivesTheSameCodesPlainAndWithCtrl) {
  for (const CursorCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Terminal(c.xterm), Code(c.plain));
    EXPECT_EQ(Terminal(c.xtermCtrl), Code(c.ctrl));
    EXPECT_EQ(Terminal(c.rxvtCtrl), Code(c.ctrl));
    for (const bool ctrl : {false, true}) {
      const auto scripted = pc::ParseKeyName(std::string(ctrl ? "ctrl+" : "") + c.name);
      // ASSERT, not EXPECT, because the next line dereferences the optional; a failure ends the
      // whole test, leaving the later rows unchecked.
      ASSERT_TRUE(scripted.has_value());
      EXPECT_EQ(Codes({*scripted}), Code(ctrl ? c.ctrl : c.plain)) << (ctrl ? "runner, Ctrl" : "runner");
      const auto key = pc::web::DosKey(c.browser, ctrl, false);
      ASSERT_TRUE(key.has_value());
      EXPECT_EQ(Codes({*key}), Code(ctrl ? c.ctrl : c.plain)) << (ctrl ? "browser, Ctrl" : "browser");
    }
#ifdef ZK_HAVE_SDL
    for (const bool ctrl : {false, true}) {
      // Ctrl is tried as the left key only.
      const auto key = pc::sdl::TranslateKeyDown(c.window, c.windowSym, ctrl ? KMOD_LCTRL : 0);
      ASSERT_TRUE(key.has_value());
      EXPECT_EQ(Codes({*key}), Code(ctrl ? c.ctrl : c.plain)) << (ctrl ? "window, Ctrl" : "window");
    }
#endif
  }
}

// One vocabulary of key names: each name is the same physical key in the
// window (SDL's scancode), in the page (KeyboardEvent.code) and in a
// terminal with the kitty protocol (its key code); chosen for Up there, it
// steers up.
TEST(ChosenKeyNames, AreTheSameKeysInEveryFrontEnd) {
  struct NameCase {
    const char* name;
    const char* code;  // KeyboardEvent.code
    int kitty;         // the kitty protocol's key code
#ifdef ZK_HAVE_SDL
    SDL_Scancode window;
    SDL_Keycode unused;
#endif
  };
  const NameCase cases[] = {
      {"W", "KeyW", 'w' ZK_WINDOW(SDL_SCANCODE_W, 0)},
      {"0", "Digit0", '0' ZK_WINDOW(SDL_SCANCODE_0, 0)},
      {"SEMICOLON", "Semicolon", ';' ZK_WINDOW(SDL_SCANCODE_SEMICOLON, 0)},
      {"SPACE", "Space", ' ' ZK_WINDOW(SDL_SCANCODE_SPACE, 0)},
      {"TAB", "Tab", 9 ZK_WINDOW(SDL_SCANCODE_TAB, 0)},
      {"KP_8", "Numpad8", 57407 ZK_WINDOW(SDL_SCANCODE_KP_8, 0)},
      {"KP_0", "Numpad0", 57399 ZK_WINDOW(SDL_SCANCODE_KP_0, 0)},
      {"KP_MULTIPLY", "NumpadMultiply", 57411 ZK_WINDOW(SDL_SCANCODE_KP_MULTIPLY, 0)},
      {"KP_PERIOD", "NumpadDecimal", 57409 ZK_WINDOW(SDL_SCANCODE_KP_PERIOD, 0)},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto key = pc::shared::KeyOfName(c.name);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(pc::web::HostKeyOfCode(c.code), *key);
    pc::shared::KeyChoice choice;
    choice[0] = {*key};
    const pc::shared::KeyMap map = pc::shared::MapOf(choice);
    pc::term::InputDecoder decoder;
    decoder.Choose(map);
    decoder.SetKeyEvents(true);
    const std::string sequence = "\x1b[" + std::to_string(c.kitty) + "u";
    std::vector<pc::Key> keys;
    decoder.Feed(sequence.data(), sequence.size(), keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].scan, 0x48);
#ifdef ZK_HAVE_SDL
    EXPECT_EQ(pc::sdl::HostKeyOf(c.window), *key);
#endif
  }
  EXPECT_EQ(pc::web::HostKeyOfCode("ArrowUp"), 0);
  EXPECT_EQ(pc::web::HostKeyOfCode("F11"), 0) << "the program's own key";
  EXPECT_EQ(pc::web::HostKeyOfCode("F10"), *pc::shared::KeyOfName("F10"));
}

// The page's ?keys-up=w: a bad one is passed over with a line that says why.
TEST(ChosenKeyNames, ThePagesParameters) {
  std::array<const char*, pc::shared::kGameKeyCount> given{};
  given[0] = "w,kp_8";
  given[1] = "F12";
  given[2] = "KP_8";
  given[6] = "space";
  std::string problems;
  const pc::shared::KeyChoice choice = pc::web::KeysOfParameters(given, &problems);
  EXPECT_EQ(pc::shared::KeyListText(choice[0]), "W, KP_8");
  EXPECT_EQ(pc::shared::KeyListText(choice[1]), "none");
  EXPECT_EQ(pc::shared::KeyListText(choice[2]), "none");
  EXPECT_EQ(pc::shared::KeyListText(choice[6]), "SPACE");
  EXPECT_EQ(problems,
            "?keys-down=F12 passed over: 'F12' is the program's screenshot key, which cannot be given\n"
            "?keys-left=KP_8 passed over: 'KP_8' is given to keys-up already\n");
}

}  // namespace
