// The cursor keys, plain and with Ctrl, give the same PC codes on every
// front end: one row per key, one column per front end.
#include <gtest/gtest.h>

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

}  // namespace
