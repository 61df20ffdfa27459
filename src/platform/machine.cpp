// The emulated PC: the colour DAC, interval timer, interrupt controller and
// vectors, the BIOS keyboard buffer and DOS console, the text and graphics
// screens, the time of day, and the runtime (exit chain, heap, random).
//
// Interrupts are delivered only at calls into the platform, never in the
// middle of the program's own code, so the program sees them exactly where a
// DOS program could have been interrupted between two of its statements.
#include "platform/machine.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/file_host.hpp"
#include "platform/platform.hpp"

namespace pc {
namespace {

constexpr std::uint32_t kStandardDivisor = 65536;
// A stall longer than this (a suspended laptop, a dragged window) is not made
// up tick by tick, so the game never races to catch up.
constexpr std::int64_t kMaxBacklogClocks = kPitInputHz;
// The BIOS day: 0x1800B0 ticks of 65536 clocks.
constexpr std::uint32_t kBiosTicksPerDay = 0x1800B0;
// The heap's size: an allocation beyond it fails, as it does when a DOS
// program's heap is used up.
constexpr std::size_t kHeapLimitBytes = std::size_t{512} * 1024;
// Light grey on black, the attribute of a cleared text screen.
constexpr std::uint8_t kLegibleAttribute = 0x07;

struct Machine {
  FrontEnd* frontEnd = nullptr;
  std::int64_t now = 0;

  // Colour DAC
  DacArray dac{};
  std::uint8_t dacIndex = 0;
  int dacComponent = 0;
  std::array<std::uint8_t, 3> dacLatch{};
  std::uint64_t dacWrites = 0;

  // Interval timer, counter 0
  std::uint8_t pitControl = 0;
  std::uint32_t divisor = kStandardDivisor;
  bool pitExpectHigh = false;
  std::uint8_t pitLow = 0;
  std::int64_t nextTickAt = 0;

  // Interrupt controller
  bool inService = false;
  bool irqPending = false;
  bool inHandler = false;
  bool ticksOnlyWhenHalted = false;  // the front end's wish, read at reset
  std::uint64_t delivered = 0;
  std::uint64_t eois = 0;

  std::array<InterruptHandler, 256> vectors{};

  // Time of day: the given start time plus the system's own ticks since.
  TimeOfDay start{};
  std::uint32_t startBiosTicks = 0;
  std::uint64_t systemTicks = 0;

  // Keyboard
  std::array<Key, kTypeAheadCapacity> typeAhead{};
  std::size_t keyHead = 0;
  std::size_t keyCount = 0;
  bool scanPending = false;
  std::uint8_t pendingScan = 0;
  bool breakFlag = false;
  int endedReads = 0;

  // Screens
  std::array<std::uint8_t, kTextScreenBytes> text{};
  std::array<std::uint8_t, kTextScreenBytes> textSeen{};
  CursorShape cursorShape{6, 7};
  CursorPosition cursorPos{0, 0};
  std::uint8_t videoMode = kBiosTextMode;
  std::vector<std::uint8_t> video = std::vector<std::uint8_t>(std::size_t{kScreenWidth} * kScreenHeight);
  std::uint64_t generation = 1;
  VideoTiles videoChanged = VideoTiles{}.set();

  // Runtime
  ExitProcedure exitProc = nullptr;
  bool terminating = false;
  std::unordered_map<void*, std::pair<std::uint64_t, std::size_t>> heapBlocks;
  std::uint64_t heapSequence = 0;
  std::size_t heapBytes = 0;
  std::uint64_t rngState = 0;
  RandomHook randomHook;
};

Machine M;

void ReleaseHeap() {
  for (auto& [block, info] : M.heapBlocks) ::operator delete(block);
  M.heapBlocks.clear();
  M.heapBytes = 0;
}

// The standard EGA colours the BIOS loads into DAC registers 0..63 on a mode
// set: bits 0-2 blue/green/red at two thirds, bits 3-5 at one third.
void LoadStandardColours() {
  for (std::size_t r = 0; r < M.dac.size(); ++r) {
    if (r >= 64) {
      M.dac[r] = {0, 0, 0};
      continue;
    }
    auto level = [r](int primary, int secondary) {
      return static_cast<std::uint8_t>(((r >> primary) & 1U) * 42 + ((r >> secondary) & 1U) * 21);
    };
    M.dac[r] = {level(2, 5), level(1, 4), level(0, 3)};
  }
  ++M.generation;
}

void ClearTextScreen() {
  for (std::size_t i = 0; i < kTextScreenBytes; i += 2) {
    M.text[i] = ' ';
    M.text[i + 1] = 7;
  }
  M.cursorPos = {0, 0};
}

void SystemTimerTick() {
  ++M.systemTicks;
  OutPort(kPicCommandPort, kEndOfInterrupt);
}

void Deliver() {
  M.inService = true;
  ++M.delivered;
  InterruptHandler handler = M.vectors[kTimerVector];
  M.inHandler = true;
  struct HandlerExit {
    ~HandlerExit() { M.inHandler = false; }
  } handlerExit;
  if (handler) handler();
}

// Delivers the timer interrupts that have fallen due, in order, at most
// `limit` of them (the rest stay due for the next call); returns how many it
// delivered. Handlers run with interrupts off: nothing is delivered while one
// runs. A front end that types keys right after a tick stops the delivery
// there, so the program sees them before the next tick. When the front end
// asks for it, ticks come only while the program halts.
int DeliverDue(int limit = std::numeric_limits<int>::max(), bool halted = false) {
  if (M.inHandler || !M.frontEnd) return 0;
  M.frontEnd->Service();
  M.now = M.frontEnd->NowClocks();
  if (M.now - M.nextTickAt > kMaxBacklogClocks) {
    std::int64_t behind = M.now - M.nextTickAt - kMaxBacklogClocks;
    M.nextTickAt += (behind / M.divisor + 1) * M.divisor;
  }
  int delivered = 0;
  const bool deliver = halted || !M.ticksOnlyWhenHalted;
  for (bool typed = false; deliver && !typed;) {
    if (M.irqPending && !M.inService) {
      if (delivered == limit) break;
      M.irqPending = false;
      Deliver();
      ++delivered;
      typed = M.frontEnd->AfterTick(M.delivered);
      continue;
    }
    if (M.now >= M.nextTickAt) {
      M.nextTickAt += M.divisor;
      M.irqPending = true;  // latched; while one is in service, later ones merge into it
      continue;
    }
    break;
  }
  if (!M.terminating && M.frontEnd->CloseRequested()) Terminate(255);
  return delivered;
}

bool KeyWaiting() {
  return M.scanPending || M.keyCount > 0;
}

Key PopKey() {
  Key key = M.typeAhead[M.keyHead];
  M.keyHead = (M.keyHead + 1) % kTypeAheadCapacity;
  --M.keyCount;
  return key;
}

// Where DOS looks for the break key: a Ctrl+Break flag, or Ctrl+C next in line.
void CheckBreak() {
  if (M.terminating) return;
  if (M.breakFlag) {
    M.breakFlag = false;
    Terminate(255);
  }
  if (!M.scanPending && M.keyCount > 0 && M.typeAhead[M.keyHead].ascii == 3) {
    PopKey();
    Terminate(255);
  }
}

bool InputEnded() {
  return !KeyWaiting() && M.frontEnd->StandardInputEnded();
}

// DOS teletype output onto the text screen at the cursor.
void EchoToTextScreen(std::uint8_t ch) {
  if (M.videoMode != kBiosTextMode || !M.frontEnd->EchoConsoleToTextScreen()) return;
  auto& [column, row] = M.cursorPos;
  switch (ch) {
    case '\n':
      ++row;
      break;
    case '\r':
      column = 0;
      break;
    case 8:
      if (column > 0) --column;
      break;
    case 7:
      break;
    default: {
      const auto cell = static_cast<std::size_t>(row * kTextColumns + column) * 2;
      M.text[cell] = ch;
      // A character in its cell's background colour could not be read (the
      // splash leaves every cell black on black): it is written light grey on
      // black, as on a freshly cleared screen.
      if ((M.text[cell + 1] & 0x0F) == (M.text[cell + 1] >> 4)) M.text[cell + 1] = kLegibleAttribute;
      if (++column == kTextColumns) {
        column = 0;
        ++row;
      }
    }
  }
  if (row == kTextRows) {
    constexpr std::size_t kRowBytes = std::size_t{kTextColumns} * 2;
    std::memmove(M.text.data(), M.text.data() + kRowBytes, kTextScreenBytes - kRowBytes);
    for (int c = 0; c < kTextColumns; ++c) {
      M.text[static_cast<std::size_t>((kTextRows - 1) * kTextColumns + c) * 2] = ' ';
      M.text[static_cast<std::size_t>((kTextRows - 1) * kTextColumns + c) * 2 + 1] = 7;
    }
    row = kTextRows - 1;
  }
  ++M.generation;
}

std::uint64_t NextRandom64() {
  // splitmix64: small, fast, and the same on every compiler and library.
  std::uint64_t z = (M.rngState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

// ------------------------------------------------------------------ ports

void OutPort(std::uint16_t port, std::uint8_t value) {
  DeliverDue();
  switch (port) {
    case kDacWriteIndexPort:
      M.dacIndex = value;
      M.dacComponent = 0;
      break;
    case kDacDataPort:
      M.dacLatch[static_cast<std::size_t>(M.dacComponent++)] = value & 63;
      if (M.dacComponent == 3) {
        M.dac[M.dacIndex] = M.dacLatch;
        ++M.dacIndex;  // on to the next register, wrapping at 256
        M.dacComponent = 0;
        ++M.dacWrites;
        ++M.generation;
      }
      break;
    case kPitControlPort:
      if ((value >> 6) == 0 && ((value >> 4) & 3) != 0) {  // counter 0, not a latch command
        M.pitControl = value;
        M.pitExpectHigh = false;
      }
      break;
    case kPitCounter0Port:
      if (!M.pitExpectHigh) {
        M.pitLow = value;
        M.pitExpectHigh = true;
      } else {
        std::uint32_t count = static_cast<std::uint32_t>(M.pitLow) | (static_cast<std::uint32_t>(value) << 8);
        M.divisor = count == 0 ? kStandardDivisor : count;
        M.pitExpectHigh = false;
        M.nextTickAt = M.now + M.divisor;
      }
      break;
    case kPicCommandPort:
      if (value == kEndOfInterrupt) {
        ++M.eois;
        M.inService = false;
      }
      break;
    default:
      break;
  }
}

std::uint8_t InPort(std::uint16_t /*port*/) {
  DeliverDue();
  return 0xFF;
}

// ------------------------------------------------------------- interrupts

InterruptHandler GetInterruptVector(std::uint8_t vector) {
  DeliverDue();
  return M.vectors[vector];
}

void SetInterruptVector(std::uint8_t vector, InterruptHandler handler) {
  DeliverDue();
  M.vectors[vector] = handler;
}

void CallAsInterrupt(InterruptHandler handler) {
  if (handler) handler();
}

// ----------------------------------------------------------------- halting

void WaitForInterrupt() {
  // A halted processor resumes after one interrupt, and the program looks at
  // what it did before the next one comes. So this wait takes one tick only:
  // one already due, or the first of those that a late wake-up of the host
  // finds due. The others are delivered at the program's next call, after it
  // has seen the first; delivered together, a tick that ends a WaitTimer would
  // take the following tick with it, and the next period would last a tick longer.
  if (DeliverDue(1, true) > 0) return;
  M.frontEnd->SleepUntil(M.nextTickAt, true);
  DeliverDue(1, true);
}

void WaitForInterrupts(std::uint32_t count) {
  // The caller looks at nothing but what the ticks do until the last of them
  // has come, so the host sleeps once instead of once per tick; the ticks are
  // still delivered one by one, in order, when it wakes.
  const std::uint64_t target = M.delivered + count;
  DeliverDue(static_cast<int>(count), true);
  while (M.delivered < target) {
    const auto remaining = static_cast<std::int64_t>(target - M.delivered);
    const std::int64_t lastDue =
        std::max(M.nextTickAt, M.nextTickAt + (remaining - 1 - (M.irqPending ? 1 : 0)) * M.divisor);
    const std::uint64_t before = M.delivered;
    M.frontEnd->SleepUntil(lastDue, false);
    DeliverDue(static_cast<int>(remaining), true);
    // A controller still waiting for its acknowledgement delivers nothing:
    // let the caller look again rather than sleep on.
    if (M.delivered == before && M.inService) return;
  }
}

void WaitForInput() {
  DeliverDue(std::numeric_limits<int>::max(), true);
  while (!KeyWaiting() && !M.breakFlag && !InputEnded()) {
    // Nothing reads the count meanwhile, so no wake-up per tick is needed;
    // the ticks that fell due are delivered, in order, on waking.
    M.frontEnd->SleepUntil(M.now + kPitInputHz / 2, true);
    DeliverDue(std::numeric_limits<int>::max(), true);
  }
}

// ----------------------------------------------------------------- console

bool ConsoleInputReady() {
  DeliverDue();
  CheckBreak();
  return KeyWaiting();
}

std::uint8_t ConsoleReadNoEcho() {
  DeliverDue();
  for (;;) {
    if (M.scanPending) {
      M.scanPending = false;
      M.endedReads = 0;
      return M.pendingScan;
    }
    if (M.keyCount > 0) {
      Key key = PopKey();
      M.endedReads = 0;
      if (key.ascii == 0) {
        M.scanPending = true;
        M.pendingScan = key.scan;
      }
      return key.ascii;
    }
    if (M.breakFlag) {
      // The read does not check for the break key; like the console driver,
      // it hands a pending Ctrl+Break over as the character Ctrl+C.
      M.breakFlag = false;
      return 3;
    }
    if (InputEnded()) {
      // A read at an ended standard input returns at once; a program that
      // keeps reading there lets one tick pass per further read, so it
      // neither spins nor stops time.
      if (++M.endedReads > 1) WaitForInterrupt();
      return 0x1A;  // DOS's end-of-file character
    }
    WaitForInput();
  }
}

void ConsoleFlushInput() {
  DeliverDue();
  M.keyCount = 0;
  M.keyHead = 0;
  M.scanPending = false;
  // The direct read that follows the flush finds nothing left to take.
}

void ConsoleWriteChar(std::uint8_t ch) {
  DeliverDue();
  CheckBreak();
  M.frontEnd->WriteStandardOutput(ch);
  EchoToTextScreen(ch);
}

bool ConsoleInputEnded() {
  DeliverDue();
  return InputEnded();
}

// ----------------------------------------------------------- text screen

std::uint8_t* TextScreenMemory() {
  return M.text.data();
}

void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine) {
  DeliverDue();
  M.cursorShape = {startLine, endLine};
  ++M.generation;
}

// ------------------------------------------------------------------ video

bool GraphicsDisplayPresent() {
  DeliverDue();
  return M.frontEnd->HasGraphicsDisplay();
}

bool SetVideoMode(std::uint8_t biosMode) {
  DeliverDue();
  if (biosMode == kBiosVgaMode) {
    if (!M.frontEnd->CanSetVgaMode()) return false;
    std::fill(M.video.begin(), M.video.end(), std::uint8_t{0});
  } else if (biosMode == kBiosTextMode) {
    ClearTextScreen();
  } else {
    return false;
  }
  M.videoMode = biosMode;
  M.videoChanged.set();
  LoadStandardColours();
  return true;
}

std::uint8_t CurrentVideoMode() {
  return M.videoMode;
}

std::uint8_t* VideoMemory() {
  return M.video.data();
}

void MarkVideoDirty() {
  M.videoChanged.set();
  ++M.generation;
}

void MarkVideoDirty(int x1, int y1, int x2, int y2) {
  ++M.generation;
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, kScreenHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  for (int row = y1 / kVideoTileSize; row <= y2 / kVideoTileSize; ++row) {
    for (int column = x1 / kVideoTileSize; column <= x2 / kVideoTileSize; ++column) {
      M.videoChanged.set(VideoTileIndex(column, row));
    }
  }
}

// ------------------------------------------------------------ time of day

TimeOfDay GetTimeOfDay() {
  DeliverDue();
  // Start time plus the system ticks since, each 65536 / 1 193 182 s.
  std::uint64_t startHundredths =
      ((static_cast<std::uint64_t>(M.start.hours) * 60 + M.start.minutes) * 60 + M.start.seconds) * 100 +
      M.start.hundredths;
  std::uint64_t hundredths =
      (startHundredths + M.systemTicks * 6553600 / static_cast<std::uint64_t>(kPitInputHz)) % 8640000;
  TimeOfDay t{};
  t.hundredths = static_cast<std::uint8_t>(hundredths % 100);
  t.seconds = static_cast<std::uint8_t>(hundredths / 100 % 60);
  t.minutes = static_cast<std::uint8_t>(hundredths / 6000 % 60);
  t.hours = static_cast<std::uint8_t>(hundredths / 360000);
  return t;
}

// ------------------------------------------------------------------ files

std::optional<std::size_t> ReadFile(const std::string& name, std::span<std::uint8_t> bytes) {
  DeliverDue();
  return host::ReadFile(name, bytes);
}

bool SaveFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  DeliverDue();
  return host::SaveFile(name, bytes);
}

// ---------------------------------------------------------------- runtime

ExitProcedure GetExitProc() {
  return M.exitProc;
}

void SetExitProc(ExitProcedure procedure) {
  M.exitProc = procedure;
}

void Terminate(std::uint8_t exitCode) {
  if (!M.terminating) {
    M.terminating = true;
    while (M.exitProc) {
      ExitProcedure procedure = M.exitProc;
      M.exitProc = nullptr;
      procedure();
    }
  }
  throw ProgramExit{exitCode};
}

void* HeapAllocate(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (M.heapBytes + bytes > kHeapLimitBytes) return nullptr;
  void* block = ::operator new(bytes, std::nothrow);
  if (!block) return nullptr;
  M.heapBlocks[block] = {M.heapSequence++, bytes};
  M.heapBytes += bytes;
  return block;
}

void HeapFree(void* block) {
  auto found = M.heapBlocks.find(block);
  if (found == M.heapBlocks.end()) return;
  M.heapBytes -= found->second.second;
  M.heapBlocks.erase(found);
  ::operator delete(block);
}

HeapMarker HeapMark() {
  return M.heapSequence;
}

void HeapRelease(HeapMarker mark) {
  for (auto it = M.heapBlocks.begin(); it != M.heapBlocks.end();) {
    if (it->second.first >= mark) {
      M.heapBytes -= it->second.second;
      ::operator delete(it->first);
      it = M.heapBlocks.erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t HeapLiveBlocks() {
  return M.heapBlocks.size();
}

void RandomizeFromTimeOfDay() {
  TimeOfDay t = GetTimeOfDay();
  SeedRandom(((static_cast<std::uint64_t>(t.hours) * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths);
}

void SeedRandom(std::uint64_t seed) {
  M.rngState = seed;
}

std::uint32_t Random(std::uint32_t n) {
  std::uint32_t drawn = 0;
  if (n > 0) {
    // Rejection keeps every value equally likely: draws below the threshold
    // would make the low values more frequent than the high ones.
    const std::uint32_t threshold = static_cast<std::uint32_t>(-n) % n;
    std::uint32_t x;
    do {
      x = static_cast<std::uint32_t>(NextRandom64() >> 32);
    } while (x < threshold);
    drawn = x % n;
  }
  return M.randomHook ? M.randomHook(n, drawn) : drawn;
}

// ----------------------------------------------------------- machine side

void ResetMachine(FrontEnd& frontEnd) {
  ReleaseHeap();
  RandomHook hook = std::move(M.randomHook);
  M = Machine{};
  M.randomHook = std::move(hook);
  M.frontEnd = &frontEnd;
  M.ticksOnlyWhenHalted = frontEnd.TicksOnlyWhenHalted();
  M.now = frontEnd.NowClocks();
  M.nextTickAt = M.now + M.divisor;
  M.vectors[kTimerVector] = SystemTimerTick;
  M.start = frontEnd.StartTimeOfDay();
  std::uint64_t startSeconds =
      (static_cast<std::uint64_t>(M.start.hours) * 60 + M.start.minutes) * 60 + M.start.seconds;
  M.startBiosTicks =
      static_cast<std::uint32_t>((startSeconds * 100 + M.start.hundredths) *
                                 static_cast<std::uint64_t>(kPitInputHz) / 6553600 % kBiosTicksPerDay);
  ClearTextScreen();
  M.textSeen = M.text;
  LoadStandardColours();
}

int RunProgram(FrontEnd& frontEnd, const std::function<void()>& programMain) {
  ResetMachine(frontEnd);
  struct RunEnd {
    ~RunEnd() {
      ReleaseHeap();
      M.randomHook = nullptr;
      // The front end may go now; calls after the run deliver no interrupts.
      M.frontEnd = nullptr;
    }
  } runEnd;
  try {
    programMain();
    Terminate(0);
  } catch (const ProgramExit& exit) {
    return exit.code;
  }
}

void PushKey(const Key& key) {
  if (key.ctrlBreak) {
    M.breakFlag = true;
    return;
  }
  if (M.keyCount == kTypeAheadCapacity) return;  // the PC beeps and drops it
  M.typeAhead[(M.keyHead + M.keyCount) % kTypeAheadCapacity] = key;
  ++M.keyCount;
}

const DacArray& DacRegisters() {
  return M.dac;
}
std::uint64_t DacRegisterWrites() {
  return M.dacWrites;
}
std::uint32_t PitDivisor() {
  return M.divisor;
}
std::uint8_t PitLastControlByte() {
  return M.pitControl;
}
std::uint64_t TimerInterruptsDelivered() {
  return M.delivered;
}
std::uint64_t EndOfInterruptsReceived() {
  return M.eois;
}
bool InterruptInService() {
  return M.inService;
}
InterruptHandler SystemTimerHandler() {
  return SystemTimerTick;
}
std::uint32_t BiosTickCount() {
  return static_cast<std::uint32_t>((M.startBiosTicks + M.systemTicks) % kBiosTicksPerDay);
}
std::size_t TypeAheadCount() {
  return M.keyCount + (M.scanPending ? 1 : 0);
}
bool TypeAheadFull() {
  return M.keyCount == kTypeAheadCapacity;
}
CursorShape GetCursorShape() {
  return M.cursorShape;
}
CursorPosition GetCursorPosition() {
  return M.cursorPos;
}

std::uint64_t ScreenGeneration() {
  // The text screen is written straight into memory, so changes there are
  // found by comparing with what was last seen.
  if (M.videoMode == kBiosTextMode && M.text != M.textSeen) {
    M.textSeen = M.text;
    ++M.generation;
  }
  return M.generation;
}

VideoTiles TakeVideoChanges() {
  const VideoTiles changed = M.videoChanged;
  M.videoChanged.reset();
  return changed;
}

std::int64_t ElapsedClocks() {
  return M.now;
}

std::int64_t TickDueClocks(std::uint64_t tick) {
  if (tick <= M.delivered) return M.now;
  // A latched request is the next tick; after it they come one divisor apart.
  std::uint64_t ahead = tick - M.delivered - 1;
  if (M.irqPending) {
    if (ahead == 0) return M.now;
    --ahead;
  }
  return M.nextTickAt + static_cast<std::int64_t>(ahead) * M.divisor;
}

void SetRandomHook(RandomHook hook) {
  M.randomHook = std::move(hook);
}

}  // namespace pc
