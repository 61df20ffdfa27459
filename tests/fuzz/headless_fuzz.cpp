// libFuzzer target: the whole game on the headless machine, with the start
// time, the record file and a compact script of keys taken from the input.
// Built only by scripts/fuzz.sh (clang, -fsanitize=fuzzer with ASan/UBSan).
//
// Input layout: 4 bytes start time, 1 byte record file length (0..3, 4 and
// more: no file) and 3 bytes of its content, 1 byte display kind, then one
// byte pair a key: the key, and the game steps (low 2 bits, 0 to 3 steps of
// 74 ticks) until the next. Every pair is a move in a game, so a few
// hundred bytes are a whole game of a hundred keys and more, and the runs'
// own figures are said at the end: the most keys in a run and the most
// game steps one game took.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "host/host_files.hpp"
#include "program/game/play_observer.hpp"
#include "program/game/program.hpp"

namespace {

constexpr std::size_t kHeader = 9;
// A run is cut off this long after its last key: enough for the game's
// slowest screen to react, short enough for thousands of runs a second.
constexpr std::int64_t kAfterLastKey = 3 * pc::kPitInputHz;
// A game step: the game's 74 ticks of its fast timer.
constexpr std::int64_t kGameStep = 74 * pc::kClocksPerFastTick;

std::string gFolder;           // the runs' own folder, removed at the end
std::size_t gMostKeys = 0;     // in one run
std::uint64_t gMostSteps = 0;  // of one game
std::uint64_t gSteps = 0;      // of the game now played

void Report() {
  std::fprintf(stderr, "headless fuzzer: at most %zu keys in a run, %llu steps in a game\n", gMostKeys,
               static_cast<unsigned long long>(gMostSteps));
  std::error_code ignored;
  if (!gFolder.empty()) std::filesystem::remove_all(gFolder, ignored);
}

pc::Key KeyOf(std::uint8_t byte) {
  static constexpr std::array<pc::Key (*)(), 10> kKeys = {pc::KeyEnter,
                                                          pc::KeyEsc,
                                                          pc::KeyUp,
                                                          pc::KeyDown,
                                                          pc::KeyLeft,
                                                          pc::KeyRight,
                                                          pc::KeyCtrlC,
                                                          pc::KeyCtrlBreak,
                                                          [] { return pc::KeyChar('p'); },
                                                          [] { return pc::KeyChar('a'); }};
  // Most keys are the game's own; the rest are any byte at all.
  if (byte < 200) return kKeys[byte % kKeys.size()]();
  return pc::Key{static_cast<std::uint8_t>(byte * 7), static_cast<std::uint8_t>(byte), false};
}

void WriteRecordFile(const std::uint8_t* data) {
  const std::size_t length = data[4];
  unlink("ZIRKOVAN.REK");
  if (length > 3) return;
  const int fd = open("ZIRKOVAN.REK", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = write(fd, data + 5, length);
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pc::UseFileStore(&pc::host::ProgramFiles());
  // The record file lives in the current directory: give the runs their own.
  char dir[] = "/tmp/zk-fuzz-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) std::perror("zk-fuzz");
  gFolder = dir;
  std::atexit(Report);
  PlayObserver = [](PlayMoment moment) {
    if (moment == PlayMoment::SetUpDone) gSteps = 0;
    if (moment == PlayMoment::FrameDone) gMostSteps = std::max(gMostSteps, ++gSteps);
  };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return -1;
  pc::HeadlessConfig config;
  config.startTime = {static_cast<std::uint8_t>(data[0] % 24), static_cast<std::uint8_t>(data[1] % 60),
                      static_cast<std::uint8_t>(data[2] % 60), static_cast<std::uint8_t>(data[3] % 100)};
  const std::uint8_t display = data[8];
  config.display = display < 240   ? pc::HeadlessDisplay::Vga
                   : display < 248 ? pc::HeadlessDisplay::NoGraphics
                                   : pc::HeadlessDisplay::NoVgaMode;
  config.inputEndsAfterScript = (display & 1) != 0;
  WriteRecordFile(data);

  // The first key after a second (the splash hurried), each next one its
  // steps after the one before.
  std::int64_t at = pc::kPitInputHz, last = at;
  std::vector<std::pair<std::int64_t, pc::Key>> keys;
  for (std::size_t i = kHeader; i + 1 < size; i += 2) {
    keys.emplace_back(at, KeyOf(data[i]));
    last = at;
    at += (data[i + 1] & 3) * kGameStep;
  }
  gMostKeys = std::max(gMostKeys, keys.size());
  config.limitClocks = last + kAfterLastKey;
  pc::HeadlessMachine machine(config);
  for (const auto& [when, key] : keys) machine.TypeKeyAt(when, key);
  const pc::RunResult result = machine.Run(ZirkovanMain);
  if (!result.timedOut && result.exitCode != 0 && result.exitCode != 255) __builtin_trap();
  return 0;
}
