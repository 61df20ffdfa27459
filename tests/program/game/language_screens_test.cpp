// The whole program in English against the same run in Czech: the same keys,
// the same gardens, and at every tick the same colours, the same text screen
// but for the credit line's letters, and the same pictures but inside the
// places of the texts. Only the words change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "game_harness.hpp"
#include "platform/machine.hpp"
#include "platform/platform.hpp"
#include "platform/run_input.hpp"
#include "program/game/garden.hpp"
#include "program/game/play.hpp"
#include "program/game/play_observer.hpp"
#include "program/game/program.hpp"
#include "program/game/record.hpp"
#include "program/graphics/palette.hpp"
#include "program/textmode/texts.hpp"

namespace {

constexpr std::int64_t Ms(std::int64_t ms) {
  return pc::MillisecondsToClocks(ms);
}

struct Box {
  int left, top, right, bottom;
  bool Holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The place of a text at size 2 drawn at (x, y) with a shadow `offset` away:
// as wide as the Czech text, or the room the place has.
Box TextBox(int x, int y, int offset, int characters) {
  return {x + std::min(0, offset), y + std::min(0, offset), x + 16 * characters - 1 + std::max(0, offset),
          y + 15 + std::max(0, offset)};
}

enum class Screen { Title, Story, Garden };

// Which screen video memory holds, read from what no text covers: the
// garden's screen is black above the fence, the story's panel black in its
// corner, the title screen patterned everywhere.
Screen ScreenShown() {
  const std::uint8_t* v = pc::VideoMemory();
  bool topBlack = true;
  for (int x = 0; x < pc::kScreenWidth; ++x) topBlack &= v[5 * pc::kScreenWidth + x] == 0;
  if (topBlack) return Screen::Garden;
  bool corner = true;
  for (int y = 20; y < 40; ++y) {
    for (int x = 20; x < 30; ++x) corner &= v[y * pc::kScreenWidth + x] == 0;
  }
  return corner ? Screen::Story : Screen::Title;
}

std::vector<Box> TextBoxes(Screen screen) {
  const ProgramTexts& cs = CzechTexts;
  std::vector<Box> boxes;
  switch (screen) {
    case Screen::Title:
      boxes.push_back(TextBox(82, 180, 2, cs.version.length));
      // The entries have the highlight band's room, to x 390.
      for (int i = 0; i < 4; ++i) boxes.push_back(TextBox(250, 240 + 30 * i, 2, 8));
      // The record screen is drawn over it.
      boxes.push_back(TextBox(175, 240, -1, cs.recordScreen[0].length));
      boxes.push_back(TextBox(169, 262, -1, cs.recordScreen[1].length));
      break;
    case Screen::Story:
      for (int i = 0; i < 16; ++i) boxes.push_back(TextBox(30, 40 + 25 * i, 0, cs.story[i].length));
      break;
    case Screen::Garden:
      boxes.push_back(TextBox(100, 200, 2, 31));  // the endings, to the lawn's edge at 599
      boxes.push_back(TextBox(255, 130, -1, 9));  // "Rekord!", to the box's panel at 410
      break;
  }
  return boxes;
}

std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
  return (hash ^ value) * 1099511628211ULL;
}

// What a run looked like at one tick.
struct Sample {
  std::uint8_t videoMode = 0;
  std::uint64_t dacWrites = 0;
  std::uint64_t dac = 0;
  std::uint64_t textScreen = 0;  // the credit line's letters left out
  Screen screen = Screen::Title;
  std::uint64_t picture = 0;  // the places of that screen's texts left out
  bool operator==(const Sample&) const = default;
};

std::uint64_t DacHash() {
  std::uint64_t h = 14695981039346656037ULL;
  for (const auto& rgb : pc::DacRegisters()) h = Mix(h, rgb[0] | rgb[1] << 8 | rgb[2] << 16);
  return h;
}

// Every cell but the letters of the credit line's (light grey, attribute 7)
// cells; attributes everywhere.
std::uint64_t TextScreenHash() {
  const std::uint8_t* t = pc::TextScreenMemory();
  std::uint64_t h = 14695981039346656037ULL;
  for (int cell = 0; cell < 2000; ++cell) {
    const std::uint8_t attribute = t[2 * cell + 1];
    h = Mix(Mix(h, attribute), attribute == 7 ? 0 : t[2 * cell]);
  }
  return h;
}

std::uint64_t PictureHash(Screen screen) {
  const std::vector<Box> boxes = TextBoxes(screen);
  const std::uint8_t* v = pc::VideoMemory();
  std::uint64_t h = 14695981039346656037ULL;
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    for (int x = 0; x < pc::kScreenWidth; ++x) {
      bool text = false;
      for (const Box& b : boxes) text |= b.Holds(x, y);
      h = Mix(h, text ? 0xFF : v[y * pc::kScreenWidth + x]);
    }
  }
  return h;
}

struct Game {
  std::vector<gametest::Item> items;
  std::map<int, pc::Key> keyAfterFrame;
};

// One leaf up the caterpillar's way for each growth, the rest of the garden
// empty and no new item laid: the fence, a poison, then its own body after
// four leaves with a new record.
const std::vector<Game> kGames = {
    {{}, {{1, pc::KeyChar('p')}}},
    {{{5, 3, CellKind::Poison}}, {}},
    {{{5, 4, CellKind::Leaf}, {5, 3, CellKind::Leaf}, {5, 2, CellKind::Leaf}, {5, 1, CellKind::Leaf}},
     {{4, pc::KeyDown()}}},
};

// The keys of the whole session: the splash hurried, the menu up and down,
// the record screen, the story, the three games (the first paused) and
// "konec".
std::vector<std::pair<std::int64_t, pc::Key>> SessionKeys() {
  return {
      {Ms(100), pc::KeyChar(' ')},   {Ms(3000), pc::KeyDown()},     {Ms(3300), pc::KeyUp()},
      {Ms(3600), pc::KeyDown()},     {Ms(3900), pc::KeyEnter()},    {Ms(5000), pc::KeyChar('x')},
      {Ms(6500), pc::KeyDown()},     {Ms(6800), pc::KeyDown()},     {Ms(7100), pc::KeyEnter()},
      {Ms(8500), pc::KeyChar('x')},  {Ms(10000), pc::KeyEnter()},   {Ms(12000), pc::KeyChar(' ')},
      {Ms(15000), pc::KeyChar('x')}, {Ms(16500), pc::KeyEnter()},   {Ms(19000), pc::KeyChar('x')},
      {Ms(20500), pc::KeyEnter()},   {Ms(24000), pc::KeyChar('x')}, {Ms(25500), pc::KeyUp()},
      {Ms(26000), pc::KeyEnter()},
  };
}
constexpr std::int64_t kSessionEnd = Ms(29000);

struct Session {
  std::vector<Sample> samples;  // one a tick
  pc::RunResult result;
  std::vector<std::uint16_t> scores;
  std::vector<std::string> textsNotShown;
};

// Whether the screen shows the text in its colour at its place, at size 2.
void LookFor(Session& s, int x, int y, const PString& text, std::uint8_t colour) {
  if (!gametest::TextDrawn(gametest::CopyScreen(), x, y, 2, text.View(), colour)) {
    s.textsNotShown.emplace_back(text.View());
  }
}

// The session in one language; `shot` is called at the moments worth a picture.
Session Play(pc::Language language, const std::function<void(const std::string&)>& shot = {}) {
  gametest::ScratchDir dir;
  Session s;
  pc::HeadlessConfig config;
  config.limitClocks = kSessionEnd + Ms(5000);
  pc::HeadlessMachine m(config);
  for (const auto& [at, key] : SessionKeys()) m.TypeKeyAt(at, key);

  pc::VideoChangeReader reader;
  Sample last;
  for (std::int64_t at = 0; at < kSessionEnd; at += pc::kClocksPerFastTick) {
    m.AtTime(at, [&] {
      Sample now;
      now.videoMode = pc::CurrentVideoMode();
      now.dacWrites = pc::DacRegisterWrites();
      now.dac = DacHash();
      now.textScreen = TextScreenHash();
      now.screen = last.screen;
      now.picture = last.picture;
      if (pc::TakeVideoChanges(reader).any()) {
        now.screen = ScreenShown();
        now.picture = PictureHash(now.screen);
      }
      s.samples.push_back(now);
      last = now;
    });
  }
  if (shot) {
    const std::pair<std::int64_t, const char*> shots[] = {
        {Ms(3200), "menu"},
        {Ms(4800), "record-screen"},
        {Ms(8300), "story"},
        {Ms(11500), "paused"},
        {Ms(14800), "ending-fence"},
        {Ms(18800), "ending-poison"},
        {Ms(23800), "ending-body-new-record"},
    };
    for (const auto& [at, name] : shots) m.AtTime(at, [&shot, name = std::string(name)] { shot(name); });
  }

  // The session's own texts where they belong, while their screens show.
  const ProgramTexts& texts = TextsOf(language);
  m.AtTime(Ms(3200), [&] {
    LookFor(s, 82, 180, texts.version, 7);
    for (int i = 0; i < 4; ++i) LookFor(s, 250, 240 + 30 * i, texts.menu[static_cast<std::size_t>(i)], 12);
  });
  m.AtTime(Ms(4800), [&] {
    LookFor(s, 175, 240, texts.recordScreen[0], 3);
    LookFor(s, 169, 262, texts.recordScreen[1], 3);
  });
  m.AtTime(Ms(8300), [&] {
    for (int i = 0; i < 16; ++i) LookFor(s, 30, 40 + 25 * i, texts.story[static_cast<std::size_t>(i)], 2);
  });
  m.AtTime(Ms(11500), [&] { LookFor(s, 270, 464, texts.pauseWord, 15); });
  m.AtTime(Ms(23800), [&] { LookFor(s, 255, 130, texts.newRecord, 14); });
  const std::pair<const PString*, std::uint8_t> endings[] = {
      {&texts.fenceDeath, 7}, {&texts.poisonDeath, 10}, {&texts.bodyDeath, 12}};

  int game = -1;
  int frame = 0;
  bool blockNewItems = false;
  pc::SetLanguage(language);
  pc::SetRandomHook(
      [&](std::uint32_t n, std::uint32_t drawn) { return blockNewItems && n == 3 ? 0u : drawn; });
  PlayObserver = [&](PlayMoment moment) {
    const Game& g = kGames[static_cast<std::size_t>(game)];
    switch (moment) {
      case PlayMoment::SetUpDone: {
        ++game;
        frame = 0;
        for (auto& column : Garden) {
          for (CellKind& cell : column) {
            if (cell != CellKind::Body) cell = CellKind::Empty;
          }
        }
        ItemCount = 0;
        for (const gametest::Item& item : kGames[static_cast<std::size_t>(game)].items) {
          Garden[item.column][item.row] = item.kind;
          ++ItemCount;
        }
        for (int c = 0; c < GardenColumns; ++c) {
          for (int r = 0; r < GardenRows; ++r)
            DrawCell(static_cast<std::int8_t>(c), static_cast<std::int8_t>(r));
        }
        blockNewItems = true;
        break;
      }
      case PlayMoment::FrameDone:
        if (auto key = g.keyAfterFrame.find(++frame); key != g.keyAfterFrame.end()) m.TypeKeyNow(key->second);
        break;
      case PlayMoment::GameOver:
        s.scores.push_back(Score);
        LookFor(s, 100, 200, *endings[game].first, endings[game].second);
        blockNewItems = false;
        break;
    }
  };
  s.result = m.Run(ZirkovanMain);
  PlayObserver = nullptr;
  pc::SetLanguage(pc::Language::Czech);
  return s;
}

TEST(EnglishScreens, DifferFromTheCzechOnlyInTheirTexts) {
  const Session cs = Play(pc::Language::Czech);
  const Session en = Play(pc::Language::English);
  // The session went as scripted: three games, the last a record, and "konec".
  EXPECT_EQ(cs.result.exitCode, 0);
  EXPECT_FALSE(cs.result.timedOut);
  EXPECT_EQ(cs.scores, (std::vector<std::uint16_t>{0, 0, 4}));
  EXPECT_EQ(en.scores, cs.scores);
  EXPECT_EQ(en.result.exitCode, cs.result.exitCode);
  EXPECT_FALSE(en.result.timedOut);
  EXPECT_EQ(cs.textsNotShown, std::vector<std::string>{});
  EXPECT_EQ(en.textsNotShown, std::vector<std::string>{});

  ASSERT_EQ(en.samples.size(), cs.samples.size());
  std::map<Screen, int> seen;
  for (std::size_t tick = 0; tick < cs.samples.size(); ++tick) {
    const Sample& c = cs.samples[tick];
    const Sample& e = en.samples[tick];
    ASSERT_EQ(e.videoMode, c.videoMode) << "tick " << tick;
    ASSERT_EQ(e.dacWrites, c.dacWrites) << "tick " << tick;
    ASSERT_EQ(e.dac, c.dac) << "tick " << tick;
    ASSERT_EQ(e.textScreen, c.textScreen) << "tick " << tick;
    ASSERT_EQ(e.screen, c.screen) << "tick " << tick;
    ASSERT_EQ(e.picture, c.picture) << "tick " << tick << ", screen " << static_cast<int>(c.screen);
    if (c.videoMode != 3) ++seen[c.screen];
  }
  // Every screen was looked at, over many ticks.
  EXPECT_GT(seen[Screen::Title], 1000);
  EXPECT_GT(seen[Screen::Story], 300);
  EXPECT_GT(seen[Screen::Garden], 3000);
}

// A short run's screens at a few moments: the record screen, a game, its end.
struct Pictures {
  std::vector<std::vector<std::uint8_t>> screens;
  bool operator==(const Pictures&) const = default;
};

Pictures ShortRun(pc::Language setUp, pc::RunInput input = {}) {
  gametest::ScratchDir dir;
  pc::HeadlessMachine m;
  const std::pair<std::int64_t, pc::Key> keys[] = {{Ms(100), pc::KeyChar(' ')}, {Ms(3000), pc::KeyDown()},
                                                   {Ms(3300), pc::KeyEnter()},  {Ms(4500), pc::KeyChar('x')},
                                                   {Ms(6000), pc::KeyEnter()},  {Ms(20000), pc::KeyChar('x')},
                                                   {Ms(21000), pc::KeyUp()},    {Ms(21500), pc::KeyEnter()}};
  for (const auto& [at, key] : keys) m.TypeKeyAt(at, key);
  Pictures p;
  for (std::int64_t at : {Ms(4000), Ms(8000), Ms(19000)})
    m.AtTime(at, [&] { p.screens.push_back(gametest::CopyScreen()); });
  pc::SetLanguage(setUp);
  m.Run(ZirkovanMain, std::move(input));
  pc::SetLanguage(pc::Language::Czech);
  return p;
}

struct TextWriter final : pc::RecordWriter {
  std::string text;
  void WriteLine(std::string_view line) override { text += line; }
};

TEST(EnglishScreens, ReplaysShowTheLanguageTheirRunHad) {
  TextWriter recording;
  const Pictures english = ShortRun(pc::Language::English, pc::RecordingTo(recording, kRecordFileName));
  EXPECT_NE(recording.text.find("\nlanguage en\n"), std::string::npos) << recording.text;
  pc::InputRecord record;
  std::string error;
  ASSERT_TRUE(pc::ParseInputRecord(std::string_view(recording.text), record, error)) << error;
  ASSERT_EQ(english.screens.size(), 3u);
  EXPECT_EQ(ShortRun(pc::Language::English), english) << "the recording changed the run";
  EXPECT_NE(ShortRun(pc::Language::Czech), english) << "the texts must show";
  // Replayed on a machine set up for Czech: the English run's pictures.
  EXPECT_EQ(ShortRun(pc::Language::Czech, pc::ReplayOf(record, kRecordFileName)), english);
}

// Without graphics the program says so in text mode, in its language, and
// ends after a key.
pc::RunResult NoGraphicsRun(pc::Language language, pc::HeadlessDisplay display,
                            const std::string& shot = {}) {
  pc::HeadlessConfig config;
  config.display = display;
  pc::HeadlessMachine m(config);
  m.TypeKeyAt(Ms(100), pc::KeyChar(' '));
  m.TypeKeyAt(Ms(20000), pc::KeyChar(' '));
  if (!shot.empty()) m.AtTime(Ms(19000), [&] { pc::SaveScreenshot(shot); });
  pc::SetLanguage(language);
  const pc::RunResult result = m.Run(ZirkovanMain);
  pc::SetLanguage(pc::Language::Czech);
  return result;
}

TEST(EnglishScreens, NoGraphicsMessagesInTheirLanguage) {
  struct Case {
    pc::HeadlessDisplay display;
    PString ProgramTexts::*message;
  };
  for (const Case c : {Case{pc::HeadlessDisplay::NoGraphics, &ProgramTexts::noGraphicsCard},
                       Case{pc::HeadlessDisplay::NoVgaMode, &ProgramTexts::noVgaMode}}) {
    for (pc::Language language : {pc::Language::Czech, pc::Language::English}) {
      const ProgramTexts& texts = TextsOf(language);
      const pc::RunResult run = NoGraphicsRun(language, c.display);
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.standardOutput, "\n\r " + std::string((texts.*c.message).View()) + "\n\r\n\r" +
                                        std::string(texts.fatalPrompt.View()))
          << pc::LanguageName(language);
    }
  }
}

// Not a check: the pictures of every screen in both languages, for a reader
// to see (run with --gtest_also_run_disabled_tests; the folder from
// ZK_SCREENSHOT_DIR, else the current one).
TEST(EnglishScreens, DISABLED_WriteShots) {
  const char* env = std::getenv("ZK_SCREENSHOT_DIR");
  const std::string out = env ? env : std::filesystem::current_path().string();
  for (pc::Language language : {pc::Language::Czech, pc::Language::English}) {
    const std::string prefix = out + "/" + std::string(pc::LanguageName(language)) + "-";
    Play(language, [&](const std::string& name) { ASSERT_TRUE(pc::SaveScreenshot(prefix + name + ".png")); });
    NoGraphicsRun(language, pc::HeadlessDisplay::NoGraphics, prefix + "no-graphics-card.png");
    NoGraphicsRun(language, pc::HeadlessDisplay::NoVgaMode, prefix + "no-vga-mode.png");
  }
}

}  // namespace
