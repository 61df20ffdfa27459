// Recorded runs across the front ends: a run recorded in one plays again in
// the others to the same final screen, and a replay never touches the
// player's record file. The window runs under a private X server, the
// terminal in tmux (recording) or in a pseudo-terminal whose kitty pictures
// the model terminal decodes (replaying, where the picture is compared), and
// the headless runner beside them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game_screens.hpp"
#include "player_fixture.hpp"
#include "pty_game.hpp"
#include "support/case_names.hpp"
#include "support/terminal_model.hpp"
#include "support/test_files.hpp"
#include "tmux_harness.hpp"

namespace e2e {
namespace {

using zk_test::PrintTo;

constexpr PtySize kPty{100, 40, 10, 20};

std::string RecordBytes(std::uint16_t score) {
  return {static_cast<char>(score & 0xFF), static_cast<char>(score >> 8)};
}
void WriteRecord(const fs::path& file, std::uint16_t score) {
  std::ofstream(file, std::ios::binary) << RecordBytes(score);
}

// The headless runner's replay of a record in a folder of its own; its
// exit code and final screen.
struct Replayed {
  int exitCode = -1;
  std::optional<RgbImage> end;
};
Replayed ReplayHeadless(const fs::path& record, const fs::path& dir, const fs::path& png) {
  fs::create_directories(dir);
  const CommandResult run = RunCommand(
      {ZK_RUNNER_PATH, "--dir", dir.string(), "--script", record.string(), "--shot", "end:" + png.string()},
      "", 60s);
  return {run.exitCode, ReadPng(png)};
}

// The record screen as the game shows it over a record file holding score
// (none: no file), played live on the headless runner: the menu moved to
// "rekord" and chosen.
std::optional<RgbImage> RecordScreenFor(std::optional<std::uint16_t> score, const fs::path& dir) {
  fs::create_directories(dir);
  if (score) WriteRecord(dir / "ZIRKOVAN.REK", *score);
  const fs::path png = dir / "record-screen.png";
  RunCommand({ZK_RUNNER_PATH, "--dir", dir.string(), "--key", "1s:x", "--key", "10s:Down", "--key",
              "11s:Enter", "--shot", "14s:" + png.string(), "--limit", "15s"},
             "", 30s);
  return ReadPng(png);
}

// A replay in a pseudo-terminal drawn in kitty graphics, to its end: its exit
// code and the last picture the terminal shows. env: variables for it.
Replayed ReplayInTerminal(const fs::path& record, const fs::path& dir, std::vector<std::string> extra = {},
                          const std::vector<std::string>& env = {}) {
  fs::create_directories(dir);
  std::vector<std::string> argv = {"/usr/bin/env"};
  argv.insert(argv.end(), env.begin(), env.end());
  argv.insert(argv.end(), {ZK_GAME_PATH, "--terminal-graphics=kitty", "--replay", record.string()});
  argv.insert(argv.end(), extra.begin(), extra.end());
  PtyGame game(argv, dir.string(), kPty);
  Replayed replayed;
  if (!game.Started()) return replayed;
  replayed.exitCode = game.Wait(90s);
  TerminalModel terminal(kPty.columns, kPty.rows, kPty.cellWidth, kPty.cellHeight);
  // What it showed before the end took its pictures away.
  std::string shown = game.Output();
  shown.resize(std::min(shown.size(), shown.rfind("\x1b\\\x1b_Ga=d,d=A,q=2\x1b\\")));
  terminal.Feed(shown);
  const auto found = terminal.KittyImages().find(1);
  if (found == terminal.KittyImages().end()) return replayed;
  RgbImage image;
  image.width = found->second.width;
  image.height = found->second.height;
  for (std::uint32_t p : found->second.pixels) image.pixels.push_back(p & 0xFFFFFF);
  replayed.end = image;
  return replayed;
}

// A run recorded in the game in tmux, drawn in colour blocks, in dir; keys
// are typed by tmux's names with pauses (in ms) between them, and the run is
// ended with SIGTERM after the last pause. Its exit code.
struct Step {
  const char* key;  // nullptr: only the pause
  int pauseMs;
};
int RecordInTmux(const fs::path& dir, const fs::path& record, const std::vector<Step>& steps,
                 const std::string& options = "") {
  fs::create_directories(dir);
  TmuxSession tmux("env -u DISPLAY -u WAYLAND_DISPLAY " + ShellQuote(ZK_GAME_PATH) +
                       " --terminal-graphics=blocks " + options + " --record-input " +
                       ShellQuote(record.string()) + " 2>" + ShellQuote((dir / "stderr").string()),
                   dir.string());
  if (!tmux.Started()) return -1;
  for (const Step& step : steps) {
    if (step.key != nullptr && !tmux.SendKeys({step.key})) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
  }
  const auto pid = tmux.CommandPid("zirkovan");
  if (!pid) {
    ADD_FAILURE() << "the game ended before its signal, with " << tmux.WaitExit(1s).value_or(-1) << ": "
                  << tmux.Screen() << zk_test::ReadText(dir / "stderr");
    return -1;
  }
  kill(*pid, SIGTERM);
  const auto status = tmux.WaitExit(10s);
  if (!status) ADD_FAILURE() << "the game did not end: " << tmux.Screen();
  return status.value_or(-1);
}

// A game, then back to the menu and on to the record screen, which stays a
// few seconds before the end. The caterpillar crawls up by itself into the
// fence (or dies before), and no key comes until the game has ended, so no
// key meant for the game is taken by the menu.
const std::vector<Step> kGameThenRecordScreen = {
    {nullptr, 1500}, {"Space", 4000},   // the splash hurried, the menu fades in
    {"Enter", 9000},                    // a game, to its end
    {"Space", 4000},                    // back to the menu
    {"Down", 400},   {"Enter", 3500}};  // the record screen
const std::vector<Step> kRecordScreen = {{nullptr, 1500}, {"Space", 4000}, {"Down", 400}, {"Enter", 3500}};

// The record file's score, or none.
std::optional<std::uint16_t> ScoreIn(const fs::path& file) {
  if (!fs::exists(file)) return std::nullopt;
  return ReadRecord(file);
}

class ReplayTest : public PlayerTest {
 protected:
  // From the menu, a game with a few turns while it crawls, then into the
  // fence (14 cells at most, under 3 s), and back to the menu (unless a turn
  // already took it there after an early death).
  void PlayAGame() {
    ASSERT_TRUE(Keys({"Return"}));
    ASSERT_EQ(WaitForScreenshot(Display(), window_, GardenShows), "") << "the garden faded in";
    for (const char* key : {"Left", "Up", "Right", "Up", "Left"}) {
      ASSERT_TRUE(Keys({key}));
      std::this_thread::sleep_for(450ms);
    }
    std::this_thread::sleep_for(4s);
    ASSERT_TRUE(Keys({"space"}));
  }
  // Waits for the window's record screen and saves it with the screenshot key.
  std::optional<RgbImage> WindowRecordScreen() {
    if (!WaitForScreenshot(Display(), window_, RecordScreenShows, 40s).empty()) return std::nullopt;
    std::this_thread::sleep_for(500ms);  // drawn whole
    const auto shot = TakeScreenshot();
    return shot ? ReadPng(*shot) : std::nullopt;
  }
};

// The recorded keys as "ascii/scan" words, in order.
std::string RecordedKeys(const std::string& record) {
  std::string keys;
  for (std::size_t at = 0; (at = record.find("\nkey ", at)) != std::string::npos;) {
    at += 5;
    const std::size_t tickEnd = record.find(' ', at);
    const std::size_t end = record.find_first_of("#\n", tickEnd + 1);
    std::string codes = record.substr(tickEnd + 1, end - tickEnd - 1);
    while (!codes.empty() && codes.back() == ' ') codes.pop_back();
    std::replace(codes.begin(), codes.end(), ' ', '/');
    keys += (keys.empty() ? "" : " ") + codes;
  }
  return keys;
}

// ------------------------------------------------------------------ replays

// A game steered with WASD and the keypad's digits (the player's keys, from
// the settings file) in the window: the game gets arrows and Enter, which
// the recording holds, so the headless runner plays it to the same end.
TEST_F(ReplayTest, AGameSteeredWithChosenKeysInTheWindowReplaysHeadlessToTheSameEnd) {
  fs::create_directories(dir_ / "home" / ".config" / "zirkovan");
  std::ofstream(dir_ / "home" / ".config" / "zirkovan" / "zirkovan.conf")
      << "keys-up = W, KP_8\nkeys-down = S, KP_2\nkeys-left = A, KP_4\nkeys-right = D, KP_6\n"
         "keys-enter = KP_5\n";
  const fs::path record = dir_ / "chosen.rec";
  ASSERT_NO_FATAL_FAILURE(StartGameAtMenu({"--record-input", record.string()}));
  ASSERT_TRUE(Keys({"KP_5"}));
  ASSERT_EQ(WaitForScreenshot(Display(), window_, GardenShows), "") << "KP_5 started a game";
  for (const char* key : {"a", "w", "d", "KP_8", "KP_4", "s"}) {
    ASSERT_TRUE(Keys({key}));
    std::this_thread::sleep_for(450ms);
  }
  std::this_thread::sleep_for(4s);
  ASSERT_TRUE(Keys({"space"}));
  ASSERT_EQ(WaitForScreenshot(
                Display(), window_, [](const RgbImage& shot) { return MenuShows(shot, 0); }, 10s),
            "");
  const auto windowEnd = TakeScreenshot();
  ASSERT_TRUE(windowEnd.has_value());
  ASSERT_TRUE(CloseWindow(Display(), window_));
  ASSERT_EQ(program_->WaitExit(10s), 255) << program_->Output();

  // Space (the splash), Enter (KP_5), then the turns as arrows; no letter
  // or digit reached the game.
  const std::string keys = RecordedKeys(zk_test::ReadText(record));
  EXPECT_TRUE(keys.starts_with("32/57 13/28 0/75 0/72 0/77 0/72 0/75 0/80")) << keys;
  const Replayed headless = ReplayHeadless(record, dir_ / "headless", dir_ / "headless-end.png");
  EXPECT_EQ(headless.exitCode, 255);
  ASSERT_TRUE(headless.end.has_value());
  EXPECT_EQ(Differ(*headless.end, *ReadPng(*windowEnd)), "") << "the window's final screen and the runner's";
}

// The same in the terminal (tmux, which has no kitty keyboard protocol):
// the keypad's digits come as digits, which stand for them, as the game says
// once at the end; the headless runner replays the run to its record screen.
TEST_F(ReplayTest, AGameSteeredWithChosenKeysInTheTerminalReplaysHeadlessToTheSameEnd) {
  if (const std::string missing = TmuxSession::MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
  const fs::path record = dir_ / "terminal-chosen.rec";
  const std::vector<Step> steps = {{nullptr, 1500}, {"Space", 4000}, {"KP5", 2000}, {"a", 450},
                                   {"w", 450},      {"d", 450},      {"KP8", 450},  {"KP4", 450},
                                   {"s", 6000},     {"Space", 4000}, {"Down", 400}, {"Enter", 3500}};
  ASSERT_EQ(
      RecordInTmux(dir_ / "terminal", record, steps,
                   "--keys-up=W,KP_8 --keys-down=S --keys-left=a,kp_4 --keys-right=D --keys-enter=KP_5"),
      255);
  const std::string keys = RecordedKeys(zk_test::ReadText(record));
  EXPECT_TRUE(keys.starts_with("32/57 13/28 0/75 0/72 0/77 0/72 0/75 0/80 32/57 0/80 13/28")) << keys;
  EXPECT_EQ(
      zk_test::ReadText(dir_ / "terminal" / "stderr"),
      "zirkovan: this terminal cannot tell the keypad's keys from the others, so it takes '4' for KP_4, "
      "'5' for KP_5, '8' for KP_8\n");
  const Replayed headless = ReplayHeadless(record, dir_ / "headless", dir_ / "headless-end.png");
  EXPECT_EQ(headless.exitCode, 255);
  ASSERT_TRUE(headless.end.has_value());
  const auto expected = RecordScreenFor(ScoreIn(dir_ / "terminal" / "ZIRKOVAN.REK"), dir_ / "expected");
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(Differ(*headless.end, *expected), "") << "the record screen over the terminal run's score";
}

// A game in English in the window: the English menu the runner shows, the
// window's own words in English, and a recording that keeps the language,
// so that the runner, set up for Czech, replays it to the same end.
TEST_F(ReplayTest, AGameInEnglishInTheWindowReplaysHeadlessInEnglish) {
  const fs::path record = dir_ / "english.rec";
  ASSERT_NO_FATAL_FAILURE(StartGameAtMenu({"--language=en", "--record-input", record.string()}));
  std::this_thread::sleep_for(500ms);  // faded in whole
  const auto menu = TakeScreenshot();
  ASSERT_TRUE(menu.has_value());
  EXPECT_EQ(Title(), "Zirkovan - screenshot saved: " + menu->string());
  const fs::path runnerMenu = dir_ / "runner-menu.png";
  fs::create_directories(dir_ / "runner");
  RunCommand({ZK_RUNNER_PATH, "--language", "en", "--dir", (dir_ / "runner").string(), "--key", "1s:x",
              "--shot", "8s:" + runnerMenu.string(), "--limit", "9s"},
             "", 30s);
  EXPECT_EQ(Differ(*ReadPng(*menu), *ReadPng(runnerMenu)), "") << "the English menu, window and runner";

  ASSERT_NO_FATAL_FAILURE(PlayAGame());
  ASSERT_EQ(WaitForScreenshot(
                Display(), window_, [](const RgbImage& shot) { return MenuShows(shot, 0); }, 10s),
            "");
  const auto windowEnd = TakeScreenshot();
  ASSERT_TRUE(windowEnd.has_value());
  ASSERT_TRUE(CloseWindow(Display(), window_));
  ASSERT_EQ(program_->WaitExit(10s), 255) << program_->Output();

  EXPECT_NE(zk_test::ReadText(record).find("\nlanguage en\n"), std::string::npos);
  const Replayed headless = ReplayHeadless(record, dir_ / "headless", dir_ / "headless-end.png");
  EXPECT_EQ(headless.exitCode, 255);
  ASSERT_TRUE(headless.end.has_value());
  EXPECT_EQ(Differ(*headless.end, *ReadPng(*windowEnd)), "") << "the window's final screen and the runner's";
}

// A game played in the window by xdotool and recorded, then the menu moved,
// and the run ended by closing the window; the headless runner plays the
// record to the same end: the same final screen (the window's own screenshot
// of it). Where the keys come between the screens' drawing and their
// dropping of keys typed ahead decides the end, so the record has to place
// them exactly. Neither replay touches the record file of its folder.
TEST_F(ReplayTest, AGameRecordedInTheWindowReplaysToTheSameEndHeadlessAndInTheWindow) {
  // A record to beat, so the game's end also tells whether the score beat it.
  std::ofstream(dir_ / "game" / "ZIRKOVAN.REK", std::ios::binary).write("\x01\x00", 2);
  const fs::path record = dir_ / "game.rec";
  ASSERT_NO_FATAL_FAILURE(StartGameAtMenu({"--record-input", record.string()}));
  ASSERT_NO_FATAL_FAILURE(PlayAGame());
  // Down the menu while it fades in.
  for (int i = 0; i < 6; ++i) {
    std::this_thread::sleep_for(150ms);
    ASSERT_TRUE(Keys({"Down"}));
  }
  std::this_thread::sleep_for(1500ms);
  const auto windowEnd = TakeScreenshot();
  ASSERT_TRUE(windowEnd.has_value());
  ASSERT_TRUE(CloseWindow(Display(), window_));
  ASSERT_EQ(program_->WaitExit(10s), 255) << program_->Output();

  const std::string text = zk_test::ReadText(record);
  ASSERT_TRUE(text.starts_with("zirkovan-input 2\n")) << text;
  EXPECT_NE(text.find(" file 0100\n"), std::string::npos) << "the game's end read the record: " << text;
  EXPECT_NE(text.find("\nclose "), std::string::npos) << text;

  // The headless runner in a folder of its own, whose record file it sets up itself.
  fs::create_directories(dir_ / "replay");
  const fs::path headlessEnd = dir_ / "replay-end.png";
  const CommandResult replay = RunCommand({ZK_RUNNER_PATH, "--dir", (dir_ / "replay").string(), "--script",
                                           record.string(), "--shot", "end:" + headlessEnd.string()},
                                          "", 60s);
  EXPECT_EQ(replay.exitCode, 255) << replay.output;
  const auto a = ReadPng(*windowEnd), b = ReadPng(headlessEnd);
  ASSERT_TRUE(a.has_value() && b.has_value());
  int lit = -1;
  for (int entry = 0; entry < 4; ++entry) {
    if (MenuShows(*a, entry).empty()) lit = entry;
  }
  EXPECT_GE(lit, 0) << "the run ended on the menu";
  EXPECT_EQ(Differ(*a, *b), "") << "the final screens, window " << *windowEnd << " and headless "
                                << headlessEnd;
  EXPECT_FALSE(fs::exists(dir_ / "replay" / "ZIRKOVAN.REK")) << "the replay made no record file";

  // And in the window again: the keyboard left alone, the run ends where the
  // record was closed, and the folder's record file stays as it is.
  std::ofstream(dir_ / "game" / "ZIRKOVAN.REK", std::ios::binary).write("\x07\x07", 2);
  const auto replayStart = Clock::now();
  ASSERT_NO_FATAL_FAILURE(Start({ZK_GAME_PATH, "--replay", record.string()}));
  ASSERT_TRUE(Keys({"Escape", "Return"}));
  ASSERT_EQ(program_->WaitExit(60s), 255) << program_->Output();
  EXPECT_GT(Clock::now() - replayStart, 5s) << "it played the run at its pace";
  EXPECT_EQ(zk_test::ReadText(dir_ / "game" / "ZIRKOVAN.REK"), std::string("\x07\x07", 2));
}

// Recorded in the terminal (tmux), played again in the window and in the
// headless runner: the same final screen, pixel for pixel, and that screen
// is the record screen the game shows over the record the terminal's run
// left, so the score is the same too.
TEST_F(ReplayTest, ARunRecordedInTheTerminalReplaysInTheWindowAndHeadlessToTheSameEnd) {
  if (const std::string missing = TmuxSession::MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
  const fs::path record = dir_ / "terminal.rec";
  ASSERT_EQ(RecordInTmux(dir_ / "terminal", record, kGameThenRecordScreen), 255);
  const std::string text = zk_test::ReadText(record);
  ASSERT_TRUE(text.starts_with("zirkovan-input 2\n")) << text;
  EXPECT_NE(text.find("\nclose "), std::string::npos) << "the signal ended it after a tick: " << text;
  const auto score = ScoreIn(dir_ / "terminal" / "ZIRKOVAN.REK");
  std::printf("terminal run's score: %d\n", score ? int{*score} : 0);

  const Replayed headless = ReplayHeadless(record, dir_ / "headless", dir_ / "headless-end.png");
  EXPECT_EQ(headless.exitCode, 255);
  ASSERT_TRUE(headless.end.has_value());
  EXPECT_EQ(RecordScreenShows(*headless.end), "");
  const auto expected = RecordScreenFor(score, dir_ / "expected");
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(Differ(*headless.end, *expected), "") << "the record screen over the terminal run's score";

  ASSERT_NO_FATAL_FAILURE(Start({ZK_GAME_PATH, "--replay", record.string()}));
  const auto window = WindowRecordScreen();
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(program_->WaitExit(30s), 255) << program_->Output();
  EXPECT_EQ(Differ(*window, *headless.end), "") << "the window's final screen and the headless runner's";
  EXPECT_FALSE(fs::exists(dir_ / "game" / "ZIRKOVAN.REK"));
  EXPECT_FALSE(fs::exists(dir_ / "headless" / "ZIRKOVAN.REK"));
}

// Recorded in the window, played again in the terminal: the terminal's last
// picture is the window's final screen (its own screenshot) and the
// headless runner's.
TEST_F(ReplayTest, ARunRecordedInTheWindowReplaysInTheTerminalToTheSameEnd) {
  const fs::path record = dir_ / "window.rec";
  ASSERT_NO_FATAL_FAILURE(StartGameAtMenu({"--record-input", record.string()}));
  ASSERT_NO_FATAL_FAILURE(PlayAGame());
  ASSERT_EQ(WaitForScreenshot(
                Display(), window_, [](const RgbImage& shot) { return MenuShows(shot, 0); }, 10s),
            "");
  ASSERT_TRUE(Keys({"Down", "Return"}));
  const auto window = WindowRecordScreen();
  ASSERT_TRUE(window.has_value());
  ASSERT_TRUE(CloseWindow(Display(), window_));
  ASSERT_EQ(program_->WaitExit(10s), 255) << program_->Output();

  const Replayed terminal = ReplayInTerminal(record, dir_ / "terminal");
  EXPECT_EQ(terminal.exitCode, 255);
  ASSERT_TRUE(terminal.end.has_value()) << "no picture in the terminal";
  EXPECT_EQ(Differ(*terminal.end, *window), "")
      << "the terminal's last picture and the window's final screen";
  const Replayed headless = ReplayHeadless(record, dir_ / "headless", dir_ / "headless-end.png");
  EXPECT_EQ(headless.exitCode, 255);
  ASSERT_TRUE(headless.end.has_value());
  EXPECT_EQ(Differ(*headless.end, *window), "");
  EXPECT_FALSE(fs::exists(dir_ / "terminal" / "ZIRKOVAN.REK"));
}

// A run recorded over a record of 3200, replayed with --user-dir (the
// runner: --dir) over a player's record of 80, in the window, the terminal
// and the headless runner: each shows 3200 on its record screen, and the
// player's 80 stays as it was, byte for byte.
TEST_F(ReplayTest, AReplayShowsItsOwnRecordAndLeavesThePlayersAlone) {
  if (const std::string missing = TmuxSession::MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
  const fs::path record = dir_ / "3200.rec";
  WriteRecord((fs::create_directories(dir_ / "recorded"), dir_ / "recorded" / "ZIRKOVAN.REK"), 3200);
  ASSERT_EQ(RecordInTmux(dir_ / "recorded", record, kRecordScreen), 255);
  ASSERT_NE(zk_test::ReadText(record).find(" file 800c\n"), std::string::npos) << zk_test::ReadText(record);
  const auto expected = RecordScreenFor(3200, dir_ / "expected");
  ASSERT_TRUE(expected.has_value());

  const fs::path user = dir_ / "home" / ".local" / "share" / "zirkovan";
  fs::create_directories(user);
  const fs::path players = user / "ZIRKOVAN.REK";
  WriteRecord(players, 80);
  struct stat before {};
  ASSERT_EQ(stat(players.c_str(), &before), 0);
  auto untouched = [&](const char* where) {
    EXPECT_EQ(zk_test::ReadText(players), RecordBytes(80)) << where;
    struct stat now {};
    ASSERT_EQ(stat(players.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, before.st_ino) << where;
    EXPECT_EQ(now.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << where;
    EXPECT_EQ(fs::directory_iterator(user)->path(), players) << "nothing beside it";
  };

  ASSERT_NO_FATAL_FAILURE(Start({ZK_GAME_PATH, "--user-dir", "--replay", record.string()}));
  const auto window = WindowRecordScreen();
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(Differ(*window, *expected), "") << "the window shows 3200";
  EXPECT_EQ(program_->WaitExit(30s), 255) << program_->Output();
  untouched("window");

  const Replayed terminal = ReplayInTerminal(record, dir_ / "terminal", {"--user-dir"},
                                             {"-u", "XDG_DATA_HOME", "HOME=" + (dir_ / "home").string()});
  EXPECT_EQ(terminal.exitCode, 255);
  ASSERT_TRUE(terminal.end.has_value());
  EXPECT_EQ(Differ(*terminal.end, *expected), "") << "the terminal shows 3200";
  untouched("terminal");

  const Replayed headless = ReplayHeadless(record, user, dir_ / "headless-end.png");
  EXPECT_EQ(headless.exitCode, 255);
  ASSERT_TRUE(headless.end.has_value());
  EXPECT_EQ(Differ(*headless.end, *expected), "") << "the headless runner shows 3200";
  untouched("headless runner");
}

// Without a display and with no terminal on either side, a replay still
// runs (in the terminal front end, drawing nothing) instead of being
// refused, and the folder's record stays as it was.
TEST_F(ReplayTest, AReplayWithoutADisplayRunsAndLeavesTheFolderAlone) {
  const fs::path record = dir_ / "none.rec";
  std::ofstream(record) << "zirkovan-input 1\nstart 12:00:00.00\nrecord 3412\nclose 400\n";
  fs::create_directories(dir_ / "d");
  WriteRecord(dir_ / "d" / "ZIRKOVAN.REK", 80);
  ProcessOptions options;
  options.argv = {ZK_GAME_PATH, "--dir", (dir_ / "d").string(), "--replay", record.string()};
  options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
  options.captureStderr = true;
  Process game(options);
  EXPECT_EQ(game.WaitExit(30s), 255) << game.Output();
  EXPECT_EQ(zk_test::ReadText(dir_ / "d" / "ZIRKOVAN.REK"), RecordBytes(80));
}

// The headless runner's replay of a record whose run found a record of
// 3200, or none, in a folder whose record is 80: the 80 stays, and is not
// taken away either.
class RunnerReplayTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RunnerReplayTest, LeavesTheFoldersRecordAlone) {
  const zk_test::TempDir scratch;
  const fs::path dir = scratch.Path();
  const fs::path record = dir / "run.rec";
  std::ofstream(record) << "zirkovan-input 1\nstart 12:00:00.00\nrecord " << GetParam() << "\nclose 4000\n";
  WriteRecord(dir / "ZIRKOVAN.REK", 80);
  const Replayed replay = ReplayHeadless(record, dir, dir / "end.png");
  EXPECT_EQ(replay.exitCode, 255);
  EXPECT_EQ(zk_test::ReadText(dir / "ZIRKOVAN.REK"), RecordBytes(80));
}

INSTANTIATE_TEST_SUITE_P(Records, RunnerReplayTest, ::testing::Values("800c", "none"),
                         [](const ::testing::TestParamInfo<const char*>& c) {
                           return std::string(c.param) == "none" ? "NoRecord" : "Record3200";
                         });

// A run the headless runner plays from timed keys and records replays on it
// to the same end, the record screen, without the keys' times.
TEST(RunnerRecording, ARunRecordedOnTheRunnerReplaysToTheSameEnd) {
  const zk_test::TempDir scratch;
  const fs::path dir = scratch.Path();
  const fs::path record = dir / "runner.rec";
  const CommandResult run = RunCommand({ZK_RUNNER_PATH, "--dir", dir.string(), "--key", "1s:x", "--key",
                                        "10s:Down", "--key", "11s:Enter", "--record-input", record.string(),
                                        "--shot", "end:" + (dir / "recorded.png").string(), "--limit", "14s"},
                                       "", 30s);
  EXPECT_EQ(run.exitCode, 124) << "cut off by its limit on the record screen";
  const std::string text = zk_test::ReadText(record);
  EXPECT_TRUE(text.starts_with("zirkovan-input 2\nstart 12:00:00.00\n")) << text;
  EXPECT_NE(text.find(" missing\n"), std::string::npos) << "the record screen found no record: " << text;
  const auto recorded = ReadPng(dir / "recorded.png");
  ASSERT_TRUE(recorded.has_value());
  EXPECT_EQ(RecordScreenShows(*recorded), "");
  fs::create_directories(dir / "replay");
  const CommandResult replay =
      RunCommand({ZK_RUNNER_PATH, "--dir", (dir / "replay").string(), "--script", record.string(), "--shot",
                  "end:" + (dir / "replayed.png").string(), "--limit", "14s"},
                 "", 30s);
  const auto replayed = ReadPng(dir / "replayed.png");
  ASSERT_TRUE(replayed.has_value()) << replay.output;
  EXPECT_EQ(Differ(*replayed, *recorded), "");
}

// ---------------------------------------------------------- the recording's file

// The game recording in the terminal front end (no display, standard input
// from stdinPath), in a shell that may set limits first, ended with SIGTERM
// after a while. Its exit code and what it said.
CommandResult RecordWithoutDisplay(const fs::path& dir, const std::string& target,
                                   const std::string& before = "", const std::string& stdinPath = "/dev/null",
                                   Clock::duration running = 1500ms) {
  ProcessOptions options;
  options.argv = {"/bin/sh", "-c",
                  before + "exec " + ShellQuote(ZK_GAME_PATH) + " --record-input " + ShellQuote(target)};
  options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
  options.workDir = dir.string();
  options.stdinPath = stdinPath;
  options.captureStderr = true;
  Process game(options);
  CommandResult result;
  if (const auto early = game.WaitExit(running)) {
    result.exitCode = *early;
  } else {
    game.Signal(SIGTERM);
    result.exitCode = game.WaitExit(10s).value_or(-1);
  }
  result.output = game.Output();
  return result;
}

std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool AsRoot() {
  return geteuid() == 0;
}

// Runs a shell command as the ordinary user nobody; its exit code.
int AsNobody(const std::string& command) {
  return RunCommand({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c", command})
      .exitCode;
}

enum class Target { Notes, RecordFile, ForeignLink, Folder, ReadOnlyRecording, ForeignFolderLink };
struct RefusalCase {
  const char* name;
  Target target;
};

class RecordingRefusal : public ::testing::TestWithParam<RefusalCase> {};

// A recording goes only where nothing is or over a recording of the
// player's own; anything else is refused before the game starts, and left
// as it was: a player's notes, the record file, a link that an ordinary
// user planted in a shared folder (for root, pointing at root's own file),
// a folder.
TEST_P(RecordingRefusal, LeavesWhatIsThereAsItWas) {
  const zk_test::TempDir scratch;
  const fs::path dir = scratch.Path();
  fs::path target = dir / "notes.txt";
  fs::path kept = target;
  std::string keptText = "my notes\n";
  switch (GetParam().target) {
    case Target::Notes:
      std::ofstream(target) << keptText;
      break;
    case Target::RecordFile:
      target = kept = dir / "ZIRKOVAN.REK";
      keptText = RecordBytes(80);
      WriteRecord(target, 80);
      break;
    case Target::ForeignLink: {
      if (!AsRoot()) GTEST_SKIP() << "the link of another user needs root to be tried";
      kept = dir / "root-only";
      keptText = "root's own\n";
      std::ofstream(kept) << keptText;
      // Ordinary users may pass through the scratch folder to the shared one.
      fs::permissions(dir, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
      const fs::path shared = dir / "shared";
      fs::create_directories(shared);
      fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
      target = shared / "game.rec";
      ASSERT_EQ(AsNobody("ln -s " + ShellQuote(kept.string()) + " " + ShellQuote(target.string())), 0);
      break;
    }
    case Target::Folder:
      fs::create_directories(target = dir / "folder.rec");
      kept.clear();
      break;
    case Target::ReadOnlyRecording:
      target = kept = dir / "kept.rec";
      keptText = "zirkovan-input 2\n# the player's, read-only\n";
      std::ofstream(target) << keptText;
      fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      break;
    case Target::ForeignFolderLink: {
      if (!AsRoot()) GTEST_SKIP() << "the link of another user needs root to be tried";
      fs::permissions(dir, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
      const fs::path shared = dir / "shared";
      fs::create_directories(shared);
      fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
      fs::create_directories(dir / "victim");
      ASSERT_EQ(AsNobody("ln -s " + ShellQuote((dir / "victim").string()) + " " +
                         ShellQuote((shared / "evil").string())),
                0);
      target = shared / "evil" / "run.rec";
      kept.clear();
      break;
    }
  }
  const fs::path folder =
      GetParam().target == Target::ForeignFolderLink ? dir / "victim" : target.parent_path();
  const auto before = NamesIn(folder);
  const CommandResult run = RecordWithoutDisplay(dir, target.string());
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find("cannot record"), std::string::npos) << run.output;
  if (!kept.empty()) {
    EXPECT_EQ(zk_test::ReadText(kept), keptText);
  }
  EXPECT_EQ(NamesIn(folder), before) << "nothing made beside it";
}

INSTANTIATE_TEST_SUITE_P(Targets, RecordingRefusal,
                         ::testing::Values(RefusalCase{"Notes", Target::Notes},
                                           RefusalCase{"RecordFile", Target::RecordFile},
                                           RefusalCase{"ForeignLink", Target::ForeignLink},
                                           RefusalCase{"Folder", Target::Folder},
                                           RefusalCase{"ReadOnlyRecording", Target::ReadOnlyRecording},
                                           RefusalCase{"ForeignFolderLink", Target::ForeignFolderLink}),
                         zk_test::RowNames{});

// Over an older recording of the player's: while the run goes the old file
// stays and the lines go to a temporary file beside it; at the end (a stop
// signal) the new recording takes its place and nothing else is left.
TEST(RecordingFile, ReplacesTheOldRecordingOnlyAtTheEnd) {
  const zk_test::TempDir scratch;
  const fs::path dir = scratch.Path();
  const std::string old = "zirkovan-input 1\n# an older run\n";
  std::ofstream(dir / "game.rec") << old;
  ProcessOptions options;
  options.argv = {ZK_GAME_PATH, "--record-input", "game.rec"};
  options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
  options.workDir = dir.string();
  Process game(options);
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(zk_test::ReadText(dir / "game.rec"), old) << "still the old one while it runs";
  EXPECT_EQ(NamesIn(dir).size(), 2u) << "and the new one beside it";
  game.Signal(SIGTERM);
  EXPECT_EQ(game.WaitExit(10s), 255);
  const std::string now = zk_test::ReadText(dir / "game.rec");
  EXPECT_TRUE(now.starts_with("zirkovan-input 2\nstart ")) << now;
  EXPECT_NE(now.find("\nclose "), std::string::npos) << now;
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"game.rec"});
}

// A run killed while recording (SIGKILL, which nothing can catch) leaves
// its temporary file; the next recording of that name takes it away, and
// leaves those of runs still going.
TEST(RecordingFile, TheNextRunTakesAwayWhatAKilledRunLeft) {
  const zk_test::TempDir scratch;
  const fs::path dir = scratch.Path();
  ProcessOptions options;
  options.argv = {ZK_GAME_PATH, "--record-input", "game.rec"};
  options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
  options.workDir = dir.string();
  {
    Process killed(options);
    std::this_thread::sleep_for(1500ms);
    killed.Signal(SIGKILL);
    EXPECT_EQ(killed.WaitExit(10s), 128 + SIGKILL);
  }
  ASSERT_EQ(NamesIn(dir).size(), 1u) << "the killed run's temporary file";
  const std::string living = ".game.rec." + std::to_string(getpid()) + "-7";  // this test's: alive
  std::ofstream(dir / living) << "zirkovan-input 2\n";
  Process next(options);
  std::this_thread::sleep_for(1500ms);
  next.Signal(SIGTERM);
  EXPECT_EQ(next.WaitExit(10s), 255);
  EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{living, "game.rec"}));
}

// A write that fails (here a file size limit of 512 bytes, its signal
// ignored by the shell or not: the game ignores it itself, as a full disk
// fails a write) leaves the old recording as it was, says so at the end,
// and the exit status stays the program's.
class FailedRecordingWrite : public ::testing::TestWithParam<const char*> {};

TEST_P(FailedRecordingWrite, LeavesTheOldRecordingAndSaysSo) {
  const zk_test::TempDir scratch;
  const fs::path dir = scratch.Path();
  const std::string old = "zirkovan-input 1\n# an older run\n";
  std::ofstream(dir / "game.rec") << old;
  std::ofstream(dir / "keys") << std::string(3000, 'x');  // some 60 KB of lines
  const CommandResult run = RecordWithoutDisplay(dir, "game.rec", GetParam(), (dir / "keys").string(), 3s);
  EXPECT_EQ(run.exitCode, 255) << run.output;
  EXPECT_EQ(zk_test::ReadText(dir / "game.rec"), old);
  EXPECT_NE(run.output.find("not put in place"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("File too large"), std::string::npos) << run.output;
  EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"game.rec", "keys"})) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Limits, FailedRecordingWrite,
                         ::testing::Values("ulimit -f 1; trap '' XFSZ; ", "ulimit -f 1; "),
                         [](const ::testing::TestParamInfo<const char*>& c) {
                           return std::string(c.param).find("trap") != std::string::npos
                                      ? "SignalIgnoredBefore"
                                      : "SignalAsItCame";
                         });

// A signal whose default would end the program ends a recording in the
// window as closing the window does: 255, the recording in place with its
// close, nothing beside it.
class WindowSignal : public ReplayTest, public ::testing::WithParamInterface<int> {};

TEST_P(WindowSignal, EndsTheRunAndKeepsTheRecording) {
  const fs::path record = dir_ / "out" / "run.rec";
  fs::create_directories(record.parent_path());
  ASSERT_NO_FATAL_FAILURE(StartGameAtMenu({"--record-input", record.string()}));
  program_->Signal(GetParam());
  EXPECT_EQ(program_->WaitExit(10s), 255) << program_->Output();
  const std::string text = zk_test::ReadText(record);
  EXPECT_TRUE(text.starts_with("zirkovan-input 2\n")) << text;
  EXPECT_NE(text.find("\nclose "), std::string::npos) << text;
  EXPECT_EQ(NamesIn(record.parent_path()), std::vector<std::string>{"run.rec"});
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowSignal,
                         ::testing::Values(SIGTERM, SIGUSR1, SIGALRM, SIGPIPE, SIGRTMIN),
                         [](const ::testing::TestParamInfo<int>& c) {
                           return "Signal" + std::to_string(c.param);
                         });

// ------------------------------------------- a record file the run could not use

// Two games on the headless runner, both scoring 2, each ending on the
// new-record box when the record read as 0; the second game's end screen
// is the run's last picture, ended by Ctrl+Break.
const std::vector<std::string> kTwoGames = {"--start", "12:00:01",  "--key", "1s:x",
                                            "--key",   "10s:Enter", "--key", "14s:Space",
                                            "--key",   "18s:Enter", "--key", "24s:Ctrl+Break"};

enum class Folder { ReadOnlyRecord, UnwritableFolder, Fifo, FullDisk };
struct UnusableCase {
  const char* name;
  Folder folder;
  const char* facts;  // what the recording says of each game's read and save
};

class UnusableRecordReplay : public ReplayTest, public ::testing::WithParamInterface<UnusableCase> {};

// A run whose record file could not be used, or whose saves failed: the
// second game finds no record again and shows its box, and so does every
// replay of it, headless, in the terminal and in the window, to the run's
// own last picture, pixel for pixel.
TEST_P(UnusableRecordReplay, ShowsWhatTheRunShowed) {
  const UnusableCase& c = GetParam();
  const fs::path game = dir_ / "played", out = dir_ / "out";
  fs::create_directories(game);
  fs::create_directories(out);
  std::vector<std::string> argv = {ZK_RUNNER_PATH};
  switch (c.folder) {
    case Folder::ReadOnlyRecord:
      WriteRecord(game / "ZIRKOVAN.REK", 50);
      fs::permissions(game / "ZIRKOVAN.REK",
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      break;
    case Folder::UnwritableFolder:
      if (!AsRoot()) GTEST_SKIP() << "an ordinary player is tried through root";
      fs::permissions(dir_, fs::perms::others_exec, fs::perm_options::add);
      fs::permissions(out, fs::perms::all);
      argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", ZK_RUNNER_PATH};
      break;
    case Folder::Fifo:
      ASSERT_EQ(mkfifo((game / "ZIRKOVAN.REK").c_str(), 0666), 0);
      break;
    case Folder::FullDisk:
      // Every write of the save fails as on a full disk; the recording and
      // the pictures are written otherwise.
      if (RunCommand({"strace", "-qq", "-o", "/dev/null", "true"}).exitCode != 0) GTEST_SKIP() << "no strace";
      argv = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=pwrite64:error=ENOSPC", ZK_RUNNER_PATH};
      break;
  }
  const fs::path record = out / "run.rec", live = out / "live.png";
  argv.insert(argv.end(),
              {"--dir", game.string(), "--record-input", record.string(), "--shot", "end:" + live.string()});
  argv.insert(argv.end(), kTwoGames.begin(), kTwoGames.end());
  const CommandResult run = RunCommand(argv, "", 60s);
  ASSERT_EQ(run.exitCode, 255) << run.output;
  const std::string text = zk_test::ReadText(record);
  std::string facts;
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) {
    const std::string_view line = std::string_view(text).substr(at + 1, text.find('\n', at + 1) - at - 1);
    if (line.starts_with("read ") || line.starts_with("save "))
      facts += std::string(line.substr(line.rfind(' ') + 1)) + " ";
  }
  EXPECT_EQ(facts, c.facts) << text;
  const auto expected = ReadPng(live);
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(NewRecordBoxShows(*expected), "") << "the second game ends on the new-record box";

  const Replayed headless = ReplayHeadless(record, dir_ / "headless", dir_ / "headless.png");
  EXPECT_EQ(headless.exitCode, 255);
  ASSERT_TRUE(headless.end.has_value());
  EXPECT_EQ(Differ(*headless.end, *expected), "") << "headless";

  const Replayed terminal = ReplayInTerminal(record, dir_ / "terminal");
  EXPECT_EQ(terminal.exitCode, 255);
  ASSERT_TRUE(terminal.end.has_value());
  EXPECT_EQ(Differ(*terminal.end, *expected), "") << "terminal";

  ASSERT_NO_FATAL_FAILURE(Start({ZK_GAME_PATH, "--replay", record.string()}));
  ASSERT_EQ(WaitForScreenshot(
                Display(), window_, [&](const RgbImage& shot) { return ShowsPicture(shot, *expected); }, 40s),
            "")
      << "the window shows the run's last picture";
  const auto shot = TakeScreenshot();
  ASSERT_TRUE(shot.has_value());
  EXPECT_EQ(Differ(*ReadPng(*shot), *expected), "") << "window";
  EXPECT_EQ(program_->WaitExit(30s), 255) << program_->Output();
  for (const char* folder : {"headless", "terminal", "game"})
    EXPECT_FALSE(fs::exists(dir_ / folder / "ZIRKOVAN.REK")) << folder;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnusableRecordReplay,
    ::testing::Values(
        UnusableCase{"ReadOnlyRecord", Folder::ReadOnlyRecord, "read-only refused read-only refused "},
        UnusableCase{"UnwritableFolder", Folder::UnwritableFolder, "missing refused missing refused "},
        UnusableCase{"Fifo", Folder::Fifo, "unusable refused unusable refused "},
        UnusableCase{"FullDisk", Folder::FullDisk, "missing failed missing failed "}),
    zk_test::RowNames{});

}  // namespace
}  // namespace e2e
