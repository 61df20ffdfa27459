// The program's main sequence: the module starts in their fixed order, the
// title screen with its menu, the story, and the way out.
#include "program/game/program.hpp"

#include <array>
#include <cstdint>

#include "platform/platform.hpp"
#include "platform/pstring.hpp"
#include "program/game/play.hpp"
#include "program/game/record.hpp"
#include "program/graphics/drawing.hpp"
#include "program/graphics/palette.hpp"
#include "program/graphics/startup.hpp"
#include "program/graphics/text_helpers.hpp"
#include "program/textmode/splash.hpp"
#include "program/textmode/texts.hpp"
#include "program/timing/console_keys.hpp"
#include "program/timing/key_codes.hpp"
#include "program/timing/timer.hpp"

std::uint8_t MenuSelection = 0;
std::uint8_t MenuChoice = 5;

// The Czech story, which tests and documents read as the program's own.
const std::array<PString, 16>& StoryLines = CzechTexts.story;

namespace {

constexpr std::uint8_t kNoChoice = 5;
constexpr std::uint8_t kEntryCount = 4;
enum Entry : std::uint8_t { StartEntry = 0, RecordEntry = 1, StoryEntry = 2, QuitEntry = 3 };

// Drawn while the screen is black, so the player only sees the finished
// screen fade in.
void ShowTitleScreen() {
  ClearDevice();
  ApplyPalette(PaletteTable, 0);
  SetFillStyle(9, 2);
  Bar(0, 0, 640, 480);
  SetTextStyle(0, 0, 7);
  ShadowText(90, 100, 5, 4, 5, Texts().title);
  SetTextStyle(0, 0, 2);
  ShadowText(82, 180, 7, 0, 2, Texts().version);
  FadeTo(PaletteTable, 100, 3);
  MenuSelection = StartEntry;
  MenuChoice = kNoChoice;
}

void DrawMenu() {
  SetFillStyle(9, 2);
  Bar(200, 230, 390, 400);
  SetFillStyle(9, 10);
  Bar(200, static_cast<std::int16_t>(230 + 30 * MenuSelection), 390,
      static_cast<std::int16_t>(260 + 30 * MenuSelection));
  for (std::uint8_t i = 0; i < kEntryCount; ++i) {
    ShadowText(250, static_cast<std::int16_t>(240 + 30 * i), 12, 4, 2, Texts().menu[i]);
  }
}

// One fresh key per pass: whatever was typed while the menu was drawn is dropped.
void MenuPass() {
  DrawMenu();
  FlushKeys();
  LastKey = ReadKey();
  if (LastKey == keys::kEnter) {
    MenuChoice = MenuSelection;
  } else if (LastKey == keys::kExtended) {
    const std::uint8_t scan = ReadKey();
    if (scan == keys::kUp) {
      MenuSelection = MenuSelection == 0 ? kEntryCount - 1 : MenuSelection - 1;
    } else if (scan == keys::kDown) {
      MenuSelection = MenuSelection == kEntryCount - 1 ? 0 : MenuSelection + 1;
    }
  }
}

[[noreturn]] void Quit() {
  FadeTo(PaletteTable, 0, 12);  // slower than every other fade: the goodbye
  StopGraphics();
  pc::Terminate(0);
}

}  // namespace

void ShowStory() {
  FadeTo(PaletteTable, 0, 3);
  SetFillStyle(1, 0);
  Bar(20, 20, 619, 459);
  SetColor(2);
  const auto& story = Texts().story;
  OutTextXY(30, 40, story[0]);
  for (std::size_t i = 1; i < story.size(); ++i) {
    OutTextXY(30, static_cast<std::int16_t>(40 + 25 * i), story[i]);
  }
  FadeTo(PaletteTable, 100, 3);
  // No flush before the wait: a key typed during the fades ends the story
  // as soon as it is fully shown.
  WaitKey();
  FlushKeys();
  FadeTo(PaletteTable, 0, 3);
}

void MainMenu() {
  for (;;) {
    ShowTitleScreen();
    while (MenuChoice == kNoChoice) MenuPass();
    switch (MenuChoice) {
      case StartEntry:
        PlayGame();
        break;
      case RecordEntry:
        ShowRecordScreen();
        break;
      case StoryEntry:
        ShowStory();
        break;
      case QuitEntry:
      default:
        Quit();
    }
  }
}

void ZirkovanMain() {
  // Before anything is shown: the splash already speaks the set-up's language.
  UseTexts(pc::ProgramLanguage());
  InitTimer();
  InitSplash();
  // The graphics library needs no start of its own: its driver is built in.
  StartGraphics();
  InitPalette();

  pc::RandomizeFromTimeOfDay();
  BindRecordFile();
  MainMenu();
}
