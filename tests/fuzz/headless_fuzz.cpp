// libFuzzer target: the whole game on the headless machine, with the start
// time, the record file and a stream of timed keys taken from the input.
// Built only by scripts/fuzz.sh (clang, -fsanitize=fuzzer with ASan/UBSan).
//
// Input layout: 4 bytes start time, 1 byte record file length (0..3, 4 and
// more: no file) and 3 bytes of its content, 1 byte display kind, then pairs
// of (wait in 8-tick steps, low 5 bits; key).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "frontends/headless/headless.hpp"
#include "host/host_files.hpp"
#include "program/game/program.hpp"

namespace {

constexpr std::size_t kHeader = 9;
// A run is cut off this long after its last key: enough for the game's
// slowest screen to react, short enough for thousands of runs a second.
constexpr std::int64_t kAfterLastKey = 5 * pc::kPitInputHz;
// A key waits up to 31 steps of 8 ticks (0.68 s) after the one before.
constexpr std::int64_t kWaitStep = 8 * pc::kClocksPerFastTick;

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

  std::int64_t last = 0;
  for (std::size_t i = kHeader; i + 1 < size; i += 2) last += data[i] & 31;
  config.limitClocks = last * kWaitStep + kAfterLastKey;
  pc::HeadlessMachine machine(config);
  std::int64_t at = 0;
  for (std::size_t i = kHeader; i + 1 < size; i += 2) {
    at += (data[i] & 31) * kWaitStep;
    machine.TypeKeyAt(at, KeyOf(data[i + 1]));
  }
  const pc::RunResult result = machine.Run(ZirkovanMain);
  if (!result.timedOut && result.exitCode != 0 && result.exitCode != 255) __builtin_trap();
  return 0;
}
