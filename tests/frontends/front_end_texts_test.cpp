// The front ends' own texts follow the game's language: the Czech game says
// them as it always has (the hold in both languages), the English game in
// English alone.
#include <gtest/gtest.h>

#include <string>

#include "frontends/terminal/terminal_layout.hpp"
#include "platform/away_hold.hpp"
#include "platform/language.hpp"
#ifdef ZK_HAVE_SDL
#include "frontends/window/sdl_away.hpp"
#include "frontends/window/sdl_screenshot.hpp"
#endif

namespace {

// Collects what the front ends say in one language, so that whole sets can be compared. In
// switches the language, asks each text function in turn and switches back to Czech; the test then
// checks the Czech and English sets against literal strings. The members own their strings, so the
// Czech set stays valid while the English one is fetched.
struct Texts {
  std::string held, enlarge, title, saved, failed;
};

Texts In(pc::Language language) {
  pc::SetLanguage(language);
  // The last three stay empty in a build without SDL, where the functions that fill them are not
  // included.
  Texts t{pc::HeldNotice(), pc::term::EnlargeRequest(80, 30), "", "", ""};
#ifdef ZK_HAVE_SDL
  t.title = pc::sdl::WindowTitle(true, "");
  t.saved = pc::sdl::ShotNotice({true, "/tmp/a.png"});
  t.failed = pc::sdl::ShotNotice({false, "/tmp"});
#endif
  // The language outlasts this call, so a later test would otherwise start in English.
  pc::SetLanguage(pc::Language::Czech);
  return t;
}

TEST(FrontEndTexts, FollowTheGamesLanguage) {
  const Texts cs = In(pc::Language::Czech);
  EXPECT_EQ(cs.held, "zastaveno - stisknete klavesu / paused - press a key");
  // Attributes reset, screen cleared, then Czech on row 1 and English on row 2, both from column
  // 1.
  EXPECT_EQ(cs.enlarge,
            "\x1b[0m\x1b[2J\x1b[1;1HZvetsete terminal alespon na 80 x 30 znaku.\x1b[2;1H"
            "Enlarge the terminal to at least 80 x 30 characters.");

  const Texts en = In(pc::Language::English);
  EXPECT_EQ(en.held, "paused - press a key");
  EXPECT_EQ(en.enlarge, "\x1b[0m\x1b[2J\x1b[1;1HEnlarge the terminal to at least 80 x 30 characters.");
#ifdef ZK_HAVE_SDL
  EXPECT_EQ(cs.title, "Zirkovan - zastaveno - stisknete klavesu / paused - press a key");
  EXPECT_EQ(cs.saved, "snimek ulozen: /tmp/a.png");
  EXPECT_EQ(cs.failed, "snimek nelze ulozit do /tmp");
  EXPECT_EQ(en.title, "Zirkovan - paused - press a key");
  EXPECT_EQ(en.saved, "screenshot saved: /tmp/a.png");
  EXPECT_EQ(en.failed, "the screenshot cannot be saved as /tmp");
#endif
}

}  // namespace
