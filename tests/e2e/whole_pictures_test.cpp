// Every picture a front end shows is one the program shows while it waits.
// A recorded game (fades, a pause, the poison's colour change, a death, a
// new record) is replayed in the terminal in each of its picture modes, and
// every picture it wrote (one synchronised update each) is looked for among
// the headless machine's screens at the halts of the same replay, each
// drawn afresh by the same mode into the model terminal; and in the window,
// whose every present (its picture trace) and every screenshot taken by key
// meanwhile is looked for among the headless machine's pictures at its halts.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/headless/halt_pictures.hpp"
#include "frontends/headless/headless.hpp"
#include "frontends/terminal/block_encoder.hpp"
#include "frontends/terminal/graphics_mode.hpp"
#include "frontends/terminal/kept_pictures.hpp"
#include "frontends/terminal/kitty_encoder.hpp"
#include "frontends/terminal/sixel_encoder.hpp"
#include "frontends/terminal/terminal_layout.hpp"
#include "frontends/terminal/terminal_screen.hpp"
#include "platform/input_record.hpp"
#include "platform/render.hpp"
#include "platform/text_cursor.hpp"
#include "player_fixture.hpp"
#include "program/game/program.hpp"
#include "pty_game.hpp"
#include "support/case_names.hpp"
#include "support/terminal_model.hpp"
#include "support/test_files.hpp"

namespace e2e {
namespace {

using pc::term::GraphicsMode;
using zk_test::PrintTo;
namespace fs = std::filesystem;

constexpr PtySize kPty{100, 40, 10, 20};
constexpr std::string_view kEndUpdate = "\x1b[?2026l";

fs::path WholeGame() {
  return fs::path(ZK_SOURCE_DIR) / "tests" / "support" / "whole_game.rec";
}

// What the model terminal shows: its cells (but the last of the bottom row,
// which kitty's pictures turn to and fro unseen), its sixel pixels and its
// kitty images.
std::uint32_t ViewKey(const TerminalModel& terminal) {
  uLong crc = crc32(0, nullptr, 0);
  auto add = [&crc](const void* bytes, std::size_t size) {
    crc = crc32(crc, static_cast<const Bytef*>(bytes), static_cast<uInt>(size));
  };
  for (int row = 0; row < terminal.Rows(); ++row) {
    for (int column = 0; column < terminal.Columns(); ++column) {
      if (row == terminal.Rows() - 1 && column == terminal.Columns() - 1) continue;
      const TerminalModel::Cell& cell = terminal.At(column, row);
      add(cell.text.data(), cell.text.size());
      add(&cell.fg, sizeof cell.fg);
      add(&cell.bg, sizeof cell.bg);
    }
  }
  std::vector<std::uint32_t> sixel(static_cast<std::size_t>(terminal.PixelWidth()));
  for (int y = 0; y < terminal.PixelHeight(); ++y) {
    for (int x = 0; x < terminal.PixelWidth(); ++x)
      sixel[static_cast<std::size_t>(x)] = terminal.SixelPixel(x, y);
    add(sixel.data(), sixel.size() * sizeof sixel[0]);
  }
  for (const auto& [id, image] : terminal.KittyImages()) {
    add(&image.width, sizeof image.width);
    add(&image.height, sizeof image.height);
    add(image.pixels.data(), image.pixels.size() * sizeof image.pixels[0]);
  }
  return static_cast<std::uint32_t>(crc);
}

// The screen as it is now, drawn by the mode into a fresh model terminal as
// the terminal front end draws its first picture: the text screen with the
// cursor where it is, or the VGA's picture in the mode's way.
std::uint32_t FreshView(GraphicsMode mode) {
  TerminalModel terminal(kPty.columns, kPty.rows, kPty.cellWidth, kPty.cellHeight);
  if (pc::CurrentVideoMode() != pc::kBiosVgaMode) {
    const pc::CursorPosition at = pc::GetCursorPosition();
    pc::term::ScreenPainter painter;
    terminal.Feed(painter.Update(pc::TextScreenMemory(),
                                 {pc::CursorShapeShows(pc::GetCursorShape()), at.column, at.row},
                                 kPty.columns, kPty.rows));
    return ViewKey(terminal);
  }
  pc::IndexedPicture screen;
  pc::ScreenSeen seen;
  const pc::VideoTiles all = pc::UpdateIndexed(screen, seen, true);
  pc::term::KeptPictures pictures;
  pictures.Take(screen, all);
  const pc::term::PictureLayout layout =
      pc::term::LayoutPicture(mode, screen.width, screen.height,
                              {kPty.columns, kPty.rows, kPty.cellWidth, kPty.cellHeight, 0, 0, false});
  std::vector<pc::term::PixelRect> changed;
  const std::string place =
      "\x1b[" + std::to_string(layout.topRow + 1) + ';' + std::to_string(layout.leftColumn + 1) + 'H';
  switch (mode) {
    case GraphicsMode::Kitty: {
      pc::term::KittyEncoder kitty;
      const pc::term::RgbPicture& rgb = pictures.Rgb(layout.size, changed);
      terminal.Feed(place + kitty.Update(rgb, changed));
      break;
    }
    case GraphicsMode::Sixel: {
      pc::term::SixelEncoder sixel;
      const pc::term::IndexedPicture& picture = pictures.Registers(layout.size, 0, changed);
      terminal.Feed(sixel.Update(picture, {layout.cellHeight, layout.topRow, layout.leftColumn}, changed));
      break;
    }
    default: {
      pc::term::BlockEncoder blocks;
      terminal.Feed(blocks.Update(pictures, kPty.columns, kPty.rows, true));
      break;
    }
  }
  return ViewKey(terminal);
}

pc::RunInput WholeGameReplay() {
  pc::InputRecord record;
  std::string error;
  EXPECT_TRUE(pc::ParseInputRecord(zk_test::ReadText(WholeGame()), record, error)) << error;
  return pc::ReplayOf(std::move(record), "ZIRKOVAN.REK");
}

// The headless machine's replay of the whole game: the view of each screen
// it shows at its halts, drawn afresh.
std::set<std::uint32_t> HaltViews(GraphicsMode mode) {
  pc::HeadlessMachine machine;
  std::set<std::uint32_t> views;
  std::uint64_t generation = 0;
  machine.OnHalt([&] {
    if (pc::ScreenGeneration() == generation) return;
    generation = pc::ScreenGeneration();
    views.insert(FreshView(mode));
  });
  EXPECT_EQ(machine.Run(ZirkovanMain, WholeGameReplay()).exitCode, 0);
  return views;
}

// The keys of the pictures the headless machine shows at the halts of the
// whole game's replay, and at its end.
std::set<std::uint32_t> HaltPictureKeys() {
  pc::HeadlessMachine machine;
  pc::HaltPictures halts(machine);
  EXPECT_EQ(machine.Run(ZirkovanMain, WholeGameReplay()).exitCode, 0);
  halts.Look();  // and the picture the run leaves
  return halts.Keys();
}

struct ModeCase {
  const char* name;
  GraphicsMode mode;
};

class WholePicturesTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(WholePicturesTest, EveryPictureTheTerminalWritesIsOneShownAtAHalt) {
  const ModeCase& c = GetParam();
  const std::set<std::uint32_t> halts = HaltViews(c.mode);
  ASSERT_GT(halts.size(), 100u) << "the fades, the game and the screens between";

  const zk_test::TempDir folder;
  PtyGame game({ZK_GAME_PATH, "--terminal-graphics=" + std::string(c.name), "--replay", WholeGame().string()},
               folder.Path(), kPty);
  ASSERT_TRUE(game.Started());
  ASSERT_EQ(game.Wait(90s), 0);

  TerminalModel terminal(kPty.columns, kPty.rows, kPty.cellWidth, kPty.cellHeight);
  const std::string& shown = game.Output();
  int pictures = 0, halfDrawn = 0;
  std::set<std::uint32_t> seen;
  for (std::size_t from = 0, end; (end = shown.find(kEndUpdate, from)) != std::string::npos;
       from = end + kEndUpdate.size()) {
    terminal.Feed(std::string_view(shown).substr(from, end + kEndUpdate.size() - from));
    const std::uint32_t key = ViewKey(terminal);
    ++pictures;
    seen.insert(key);
    halfDrawn += halts.count(key) == 0;
  }
  EXPECT_EQ(terminal.Errors(), 0);
  // Fewer pictures than halts (the pace skips some, more on a busy machine),
  // but the game's steps and fades among them.
  EXPECT_GT(seen.size(), 50u) << pictures << " pictures";
  EXPECT_EQ(halfDrawn, 0) << halfDrawn << " of " << pictures << " pictures were never shown at a halt";
}

INSTANTIATE_TEST_SUITE_P(Modes, WholePicturesTest,
                         ::testing::Values(ModeCase{"kitty", GraphicsMode::Kitty},
                                           ModeCase{"sixel", GraphicsMode::Sixel},
                                           ModeCase{"blocks", GraphicsMode::Blocks}),
                         zk_test::RowNames{});

class WholePicturesWindowTest : public PlayerTest {};

TEST_F(WholePicturesWindowTest, EveryPictureTheWindowPresentsOrSavesIsOneShownAtAHalt) {
  if (!Ready()) return;
  const std::set<std::uint32_t> halts = HaltPictureKeys();
  const fs::path trace = dir_ / "presented";
  ASSERT_NO_FATAL_FAILURE(Start({ZK_GAME_PATH, "--replay", WholeGame().string()}, "",
                                {{"ZIRKOVAN_TRACE_PICTURES", trace.string()}}));
  // Screenshots by key while it plays: the splash, the menu, the game.
  std::optional<int> exit;
  for (int i = 0; i < 8 && !exit; ++i) {
    Keys({"F12"});
    exit = program_->WaitExit(2500ms);
  }
  if (!exit) exit = program_->WaitExit(60s);
  ASSERT_EQ(exit, 0) << program_->Output();

  std::istringstream lines(zk_test::ReadText(trace));
  int presented = 0, halfDrawn = 0;
  std::set<std::uint32_t> seen;
  for (std::string line; std::getline(lines, line);) {
    const auto key = static_cast<std::uint32_t>(std::stoul(line, nullptr, 16));
    ++presented;
    seen.insert(key);
    halfDrawn += halts.count(key) == 0;
  }
  EXPECT_GT(seen.size(), 50u) << presented << " pictures presented";
  EXPECT_EQ(halfDrawn, 0) << halfDrawn << " of " << presented << " pictures were never shown at a halt";

  const std::vector<fs::path> shots = PngsIn(Pictures());
  EXPECT_GE(shots.size(), 4u);
  for (const fs::path& shot : shots) {
    const std::optional<RgbImage> image = ReadPng(shot);
    ASSERT_TRUE(image.has_value()) << shot;
    const pc::Picture picture{image->width, image->height, image->pixels};
    EXPECT_EQ(halts.count(pc::PictureKey(picture)), 1u) << shot << " was never shown at a halt";
  }
}

}  // namespace
}  // namespace e2e
