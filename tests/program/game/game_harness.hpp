// Shared by the record and play tests: a scratch directory for the record
// file, pixel and text checks on video memory, and scripted games on the
// headless machine with the garden laid out by the test.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "host/posix/fd_io.hpp"
#include "platform/machine.hpp"
#include "platform/platform.hpp"
#include "program/game/garden.hpp"
#include "program/game/play.hpp"
#include "program/game/play_observer.hpp"
#include "program/game/record.hpp"
#include "program/graphics/drawing.hpp"
#include "program/graphics/palette.hpp"
#include "program/graphics/startup.hpp"
#include "program/timing/timer.hpp"
#include "support/test_files.hpp"

namespace gametest {

inline constexpr std::int64_t Ticks(std::int64_t n) {
  return n * pc::kClocksPerFastTick;
}
// A frame waits 220 units; counting 3 per tick that ends on the 74th tick.
inline constexpr std::int64_t kFrameClocks = Ticks((220 + 2) / 3);
// The key that ends the wait after a game; no scripted game lasts this long.
inline constexpr std::int64_t kEndKeyAt = pc::MillisecondsToClocks(20 * 60 * 1000);

inline std::uint8_t Pixel(int x, int y) {
  return pc::VideoMemory()[y * pc::kScreenWidth + x];
}

inline std::vector<std::uint8_t> CopyScreen() {
  const std::uint8_t* v = pc::VideoMemory();
  return {v, v + pc::kScreenWidth * pc::kScreenHeight};
}

inline int CountColour(const std::vector<std::uint8_t>& screen, int x1, int y1, int x2, int y2,
                       std::uint8_t colour) {
  int count = 0;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (screen[static_cast<std::size_t>(y * pc::kScreenWidth + x)] == colour) ++count;
    }
  }
  return count;
}

inline bool GlyphBit(char c, int col, int row) {
  return (Glyph8x8(static_cast<std::uint8_t>(c))[row] >> (7 - col)) & 1;
}

// Every set glyph bit of the text, scaled by size, shows the colour.
inline bool TextDrawn(const std::vector<std::uint8_t>& screen, int x, int y, int size, std::string_view text,
                      std::uint8_t colour) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        if (!GlyphBit(text[k], col, row)) continue;
        for (int dy = 0; dy < size; ++dy) {
          for (int dx = 0; dx < size; ++dx) {
            const int px = x + static_cast<int>(k) * 8 * size + col * size + dx;
            const int py = y + row * size + dy;
            if (px < 0 || px >= pc::kScreenWidth || py < 0 || py >= pc::kScreenHeight) continue;
            if (screen[static_cast<std::size_t>(py * pc::kScreenWidth + px)] != colour) return false;
          }
        }
      }
    }
  }
  return true;
}

struct Clip {
  int left = 0, top = 0, right = pc::kScreenWidth - 1, bottom = pc::kScreenHeight - 1;
};

// All the text's glyph bits show the colour, and within the text's box and
// one character cell beyond it on the right (inside the clip, where the
// background is known not to have that colour) nothing else does: the text
// and nothing longer.
inline bool TextExact(const std::vector<std::uint8_t>& screen, int x, int y, int size, std::string_view text,
                      std::uint8_t colour, Clip clip = {}) {
  if (!TextDrawn(screen, x, y, size, text, colour)) return false;
  const int cell = 8 * size;
  const int width = cell * static_cast<int>(text.size() + 1);
  for (int py = std::max(y, clip.top); py < y + cell && py <= clip.bottom; ++py) {
    for (int px = std::max(x, clip.left); px < x + width && px <= clip.right; ++px) {
      const int k = (px - x) / cell;
      const bool bit = k < static_cast<int>(text.size()) &&
                       GlyphBit(text[static_cast<std::size_t>(k)], (px - x) % cell / size, (py - y) / size);
      const bool shown = screen[static_cast<std::size_t>(py * pc::kScreenWidth + px)] == colour;
      if (bit != shown) return false;
    }
  }
  return true;
}

// A directory of its own for each test, made the current directory while
// the test runs; removed with everything in it afterwards.
class ScratchDir {
 public:
  explicit ScratchDir(const std::filesystem::path& base = std::filesystem::temp_directory_path())
      : dir_(base), previous_(std::filesystem::current_path()) {
    if (!dir_.Path().empty()) std::filesystem::current_path(dir_.Path());
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return dir_.Path(); }
  std::string File(std::string_view name) const { return dir_.File(name); }

 private:
  zk_test::TempDir dir_;  // removed after the current directory is given back
  std::filesystem::path previous_;
};

inline bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = pc::host::WriteFully(fd, bytes.data(), bytes.size());
  return ::close(fd) == 0 && ok;
}

inline std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 256> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
  }
  ::close(fd);
  return bytes;
}

// The names in a directory, so a test can tell that no stray file was left.
inline std::vector<std::string> DirectoryNames(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path))
    names.push_back(entry.path().filename());
  return names;
}

// The modules a game needs, started as the program starts them, with the
// title screen's state: brightness 100 and text size 2.
inline void StartGameModules() {
  InitTimer();
  StartGraphics();
  InitPalette();
  ApplyPalette(PaletteTable, 100);
  BindRecordFile();
  SetTextStyle(0, 0, 2);
}

struct Item {
  int column, row;
  CellKind kind;
};

struct FrameLog {
  std::int64_t at;
  std::int8_t column, row;
  std::uint16_t score;
  bool antidote;
  int length;
  std::uint8_t lastKey;
  std::uint64_t dacWrites;
  int placements;                    // attempts to place an item so far, counted by their one r(20) draw
  std::vector<std::uint8_t> screen;  // only when asked for
};

// The interleave lawn as the screen shows it.
inline std::uint8_t Lawn(int x, int y) {
  constexpr std::uint8_t kRows[2] = {0xCC, 0x33};
  return (kRows[y % 2] >> (7 - x % 8)) & 1 ? 2 : 0;
}

// The 5 by 5 corners of a cell, clear of the caterpillar's discs and bands.
inline bool CornersAreLawn(const std::uint8_t* screen, int column, int row) {
  const int left = 40 * column + 40, top = 40 * row + 50;
  for (int cy : {top, top + 35}) {
    for (int cx : {left, left + 35}) {
      for (int y = cy; y < cy + 5; ++y) {
        for (int x = cx; x < cx + 5; ++x) {
          if (screen[y * pc::kScreenWidth + x] != Lawn(x, y)) return false;
        }
      }
    }
  }
  return true;
}

inline int BodyLength() {
  int n = 0;
  for (const Segment* s = TailSegment; s != nullptr; s = s->Next) ++n;
  return n;
}

// One game from "Start!" to the key after its end, with a garden the test
// lays out itself and keys typed at the end of chosen frames.
struct ScriptedGame {
  // What the test arranges.
  pc::HeadlessConfig config{};
  bool layOutGarden = true;  // the garden holds only `items`; no new item appears
  std::vector<Item> items;
  std::map<int, std::vector<pc::Key>> keysAfterFrame;  // 0: before the first frame
  std::vector<pc::ScriptedKey> keysAt;                 // typed at fixed virtual times
  std::optional<std::uint16_t> startScore;
  bool keepScreens = false;
  std::function<void(pc::HeadlessMachine&, int frame)> afterFrame;  // extra checks or actions
  std::function<void()> beforeGame;                                 // inside the run, after the modules start
  std::function<void()> atGameOver;  // when the play has ended, before the record check

  // What it saw.
  std::int64_t setUpDoneAt = -1;
  std::vector<FrameLog> frames;
  bool over = false;
  std::int64_t gameOverAt = -1;
  std::vector<std::uint8_t> screenAtGameOver;
  PaletteEntry entry5AtGameOver{};
  std::array<std::uint8_t, 3> dac5AtGameOver{};
  std::uint64_t dacWritesAtGameOver = 0;
  std::uint16_t scoreAtGameOver = 0;
  std::uint8_t brightnessAfter = 0;
  PaletteEntry entry5After{};
  std::size_t liveBlocksAfter = 0;
  std::uint8_t lastKeyAfter = 0;
  std::vector<std::uint8_t> screenAfter;
  std::int64_t returnedAt = -1;
  std::size_t keysLeftAfter = 0;
  int placementsAtSetUp = 0;
  int placementsAtGameOver = 0;
  pc::RunResult result;

  void LayOut() {
    for (int c = 0; c < GardenColumns; ++c) {
      for (int r = 0; r < GardenRows; ++r) {
        if (Garden[c][r] != CellKind::Body) Garden[c][r] = CellKind::Empty;
      }
    }
    ItemCount = 0;
    for (const Item& item : items) {
      Garden[item.column][item.row] = item.kind;
      ++ItemCount;
    }
    for (int c = 0; c < GardenColumns; ++c) {
      for (int r = 0; r < GardenRows; ++r) DrawCell(static_cast<std::int8_t>(c), static_cast<std::int8_t>(r));
    }
  }

  void TypeKeysAfter(pc::HeadlessMachine& m, int frame) {
    auto found = keysAfterFrame.find(frame);
    if (found == keysAfterFrame.end()) return;
    for (const pc::Key& key : found->second) m.TypeKeyNow(key);
  }

  void Play() {
    pc::HeadlessMachine m(config);
    bool blockNewItems = false;
    int placements = 0;
    // An attempt to place an item makes its fourth draw, r(3), only on a free
    // cell with room, and 0 there places nothing; other r(3) draws only shift
    // a poison pile's corners.
    pc::SetRandomHook([&](std::uint32_t n, std::uint32_t drawn) {
      if (n == 20) ++placements;
      return blockNewItems && n == 3 ? 0u : drawn;
    });
    PlayObserver = [&](PlayMoment moment) {
      switch (moment) {
        case PlayMoment::SetUpDone:
          setUpDoneAt = m.NowClocks();
          placementsAtSetUp = placements;
          if (layOutGarden) {
            LayOut();
            blockNewItems = true;
          }
          if (startScore) Score = *startScore;
          TypeKeysAfter(m, 0);
          break;
        case PlayMoment::FrameDone: {
          FrameLog log{m.NowClocks(),           HeadColumn, HeadRow, Score, Antidote, BodyLength(), LastKey,
                       pc::DacRegisterWrites(), placements, {}};
          if (keepScreens) log.screen = CopyScreen();
          frames.push_back(std::move(log));
          const int frame = static_cast<int>(frames.size());
          if (afterFrame) afterFrame(m, frame);
          TypeKeysAfter(m, frame);
          break;
        }
        case PlayMoment::GameOver: {
          over = true;
          gameOverAt = m.NowClocks();
          screenAtGameOver = CopyScreen();
          entry5AtGameOver = PaletteTable[5];
          dac5AtGameOver = pc::DacRegisters()[DacIndex(5)];
          dacWritesAtGameOver = pc::DacRegisterWrites();
          scoreAtGameOver = Score;
          placementsAtGameOver = placements;
          if (atGameOver) atGameOver();
          break;
        }
      }
    };
    for (const pc::ScriptedKey& key : keysAt) m.TypeKeyAt(key.atClocks, key.key);
    m.TypeKeyAt(kEndKeyAt, pc::KeyChar(' '));
    result = m.Run([&] {
      pc::RandomizeFromTimeOfDay();
      StartGameModules();
      if (beforeGame) beforeGame();
      LastKey = 13;  // the Enter that chose "Start!"
      PlayGame();
      brightnessAfter = Brightness;
      entry5After = PaletteTable[5];
      liveBlocksAfter = pc::HeapLiveBlocks();
      lastKeyAfter = LastKey;
      screenAfter = CopyScreen();
      returnedAt = m.NowClocks();
      keysLeftAfter = pc::TypeAheadCount();
    });
    PlayObserver = nullptr;
  }
};

// Picks turns that keep the caterpillar alive most of the time: away from
// the fence, its body and poison, now and then at random; with `fatal` the
// chance of an arrow regardless of what lies ahead.
struct Steering {
  std::mt19937 rng;
  double fatal = 0.005;

  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

  void operator()(pc::HeadlessMachine& m) {
    static constexpr std::array<std::array<int, 2>, 4> kStep = {{{1, 0}, {0, -1}, {-1, 0}, {0, 1}}};
    const std::array<pc::Key, 4> arrows = {pc::KeyRight(), pc::KeyUp(), pc::KeyLeft(), pc::KeyDown()};
    auto safe = [&](int d) {
      const int c = HeadColumn + kStep[static_cast<std::size_t>(d)][0];
      const int r = HeadRow + kStep[static_cast<std::size_t>(d)][1];
      return c >= 0 && c < GardenColumns && r >= 0 && r < GardenRows && Garden[c][r] != CellKind::Body &&
             Garden[c][r] != CellKind::Poison;
    };
    if (Chance(fatal)) {
      m.TypeKeyNow(arrows[std::uniform_int_distribution<std::size_t>(0, 3)(rng)]);
    } else if (!safe(Direction) || Chance(0.2)) {
      std::vector<int> choices;
      for (int d = 0; d < 4; ++d) {
        if (safe(d)) choices.push_back(d);
      }
      if (!choices.empty()) {
        m.TypeKeyNow(arrows[static_cast<std::size_t>(
            choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(rng)])]);
      }
    }
  }
};

// The three deaths' texts and colours, at (100, 200) in size 2.
inline constexpr std::string_view kFenceText = "Hlavou ani plot neprorazis.";
inline constexpr std::string_view kPoisonText = "Bleee... chcip.";
inline constexpr std::string_view kBodyText = "Chramst... Auuu!";

}  // namespace gametest
