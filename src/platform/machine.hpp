// The machine behind platform.hpp, as front ends, runners and tests see it:
// starting the program on a front end, feeding it keys, and reading the state
// of every emulated device.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>

#include "platform/platform.hpp"

namespace pc {

// What the host saw of a key. A host that tells a key going down from its
// own auto-repeat and from the key going up says so, and the keyboard's
// repeat setting decides what the PC gets; a host that cannot tell (a
// terminal without key events) or a record being played again hands over
// keystrokes as such.
enum class KeyAction : std::uint8_t {
  Typed,    // a keystroke: always typed, never repeated by the keyboard
  Press,    // the key went down
  Repeat,   // the host's auto-repeat of a key held down
  Release,  // the key went up; scan 0: every key (the focus went elsewhere)
};

// One key as the keyboard controller and BIOS deliver it. A key without a
// character has ascii 0 and is read as 0, then its scan code.
struct Key {
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
  bool ctrlBreak = false;  // Ctrl+Break: raises the break flag, not a buffered key
  KeyAction action = KeyAction::Typed;
};
inline constexpr std::size_t kTypeAheadCapacity = 15;

// A key without a character (a cursor or function key, Alt with a key): read
// as 0, then its scan code. Every front end makes its keys so.
constexpr Key ExtendedKey(std::uint8_t scan) {
  return Key{0, scan, false};
}

// Every key up at once, for a host that will send no key-up events (the
// window lost the focus).
inline constexpr Key kAllKeysUp{0, 0, false, KeyAction::Release};

// What repeats a held key: the keyboard's setting, part of the machine as
// its set-up is, kept from one run to the next.
enum class KeyRepeatMode : std::uint8_t {
  Off,   // a held key is one key press; the host's repeats are dropped
  Pc,    // the emulated keyboard repeats a held key itself, as a PC keyboard
         // does after power-on; the host's repeats are dropped
  Host,  // the host's repeats are typed, as they come
};
void SetKeyRepeat(KeyRepeatMode mode);
KeyRepeatMode GetKeyRepeat();
// A PC keyboard's repeat after power-on: the first after 500 ms, then 10.9
// a second. The clock at which repeat number n (from 0) of a key pressed at
// clock 0 falls due.
inline constexpr std::int64_t kTypematicDelayClocks = kPitInputHz / 2;
constexpr std::int64_t TypematicRepeatClocks(std::int64_t n) {
  return kTypematicDelayClocks + n * kPitInputHz * 10 / 109;
}

// What a front end provides. Time is counted in interval-timer input clocks
// (1 193 182 Hz) since the front end started: exact for a virtual clock.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual bool HasGraphicsDisplay() const = 0;
  // False for a display that exists but cannot be switched to 640 x 480 x 16.
  virtual bool CanSetVgaMode() const { return HasGraphicsDisplay(); }
  virtual std::int64_t NowClocks() = 0;
  // What is shown: only what the program shows while it waits. The machine
  // decides where it waits (a halt: a wait for the timer with time left, a
  // wait for a key with none there, a poll repeated with nothing changed)
  // and calls SleepUntil or ShowAtHalt there and nowhere else. A front end
  // shows the screen only in these two, when its pace allows (a change the
  // pace holds back goes out later in the sleep, or at the next halt),
  // never in Service: between two halts the program may be halfway through
  // a picture.
  //
  // A halt with a sleep: until deadline (in clocks, still to come), or until
  // input has arrived when wakeOnInput, or until a close is wanted that
  // CloseRequested has not yet reported (a recorded run ends only at the
  // next tick, so the machine may sleep on after one). Input is handed to
  // the machine with PushKey.
  virtual void SleepUntil(std::int64_t deadlineClocks, bool wakeOnInput) = 0;
  // A halt without a sleep: the program polls again and nothing has changed.
  virtual void ShowAtHalt() {}
  // Called on every call into the platform: pump events. Shows nothing.
  // Must be cheap when nothing is to be done.
  virtual void Service() {}
  virtual void WriteStandardOutput(std::uint8_t ch) = 0;
  virtual bool StandardInputEnded() const { return false; }
  // The front end wants the program to end like the break key (window
  // closed, a stop signal).
  virtual bool CloseRequested() { return false; }
  virtual TimeOfDay StartTimeOfDay() = 0;
  // Whether console output is also written onto the text screen at the
  // cursor, as DOS's character output did.
  virtual bool EchoConsoleToTextScreen() const { return true; }
};

// Runs programMain on a fresh machine (devices at their power-on state) on
// the given front end and returns its exit code. A program that returns
// normally ends with code 0 through the exit chain. (run_input.hpp has the
// same with the run recorded or replayed.)
int RunProgram(FrontEnd& frontEnd, const std::function<void()>& programMain);
// Thrown by Terminate through the program's own frames; caught by RunProgram.
struct ProgramExit {
  int code;
};

// Input from the front end. A key typed into a full buffer is lost. Returns
// whether the keyboard typed it (a key, lost or not, or the break): false
// for a key going up and for a host's repeat that the repeat setting drops,
// which a recorder then leaves out. With KeyRepeatMode::Pc a Press makes
// that key the one the keyboard repeats (right after the first tick due at
// or after each repeat's time) until it goes up or another key is pressed.
bool PushKey(const Key& key);

// --------------------------------------------------- inspection (tests, front ends)
using DacArray = std::array<std::array<std::uint8_t, 3>, 256>;
const DacArray& DacRegisters();
std::uint64_t DacRegisterWrites();  // complete (r, g, b) triples written
std::uint32_t PitDivisor();         // 1..65536
std::uint8_t PitLastControlByte();
std::uint64_t TimerInterruptsDelivered();
std::uint64_t EndOfInterruptsReceived();
bool InterruptInService();
InterruptHandler SystemTimerHandler();  // what vector 8 held at power-on
std::uint32_t BiosTickCount();          // the time of day's tick count
std::size_t TypeAheadCount();
bool TypeAheadFull();  // a key pushed now would be lost
struct CursorShape {
  std::uint8_t startLine, endLine;
};
CursorShape GetCursorShape();
struct CursorPosition {
  int column, row;  // 0-based
};
CursorPosition GetCursorPosition();
// Bumped whenever what the screen shows may have changed (video memory
// marked dirty, a DAC register written, a mode set, console output).
std::uint64_t ScreenGeneration();
// The video memory in tiles of 16 x 16 pixels, 40 across and 30 down: what
// changed since a front end last took it, one bit a tile.
inline constexpr int kVideoTileSize = 16;
inline constexpr int kVideoTileColumns = kScreenWidth / kVideoTileSize;
inline constexpr int kVideoTileRows = kScreenHeight / kVideoTileSize;
inline constexpr std::size_t kVideoTileCount = std::size_t{kVideoTileColumns} * kVideoTileRows;
using VideoTiles = std::bitset<kVideoTileCount>;
// The bit of the tile in that column and row of tiles.
constexpr std::size_t VideoTileIndex(int column, int row) {
  return static_cast<std::size_t>(row) * kVideoTileColumns + static_cast<std::size_t>(column);
}
// Where one keeper of a copy of the screen (a front end's picture, the
// screenshots) is in the video memory's changes; 0: it has seen none.
struct VideoChangeReader {
  std::uint64_t seen = 0;
};
// The tiles drawn into since this reader's last call (all of them at its
// first, and after a mode set or a new run). Readers do not disturb each other.
VideoTiles TakeVideoChanges(VideoChangeReader& reader);
std::int64_t ElapsedClocks();  // the front end's clock, as the machine last read it
// The clock at which timer interrupt number tick falls due, as far as the
// machine can tell now (the rate may still change): for a front end that
// must wake exactly when that tick has come.
std::int64_t TickDueClocks(std::uint64_t tick);
// When the last timer interrupt delivered fell due (0 before the first).
std::int64_t DeliveredTickDueClocks();
// For a front end that let the machine sleep past its ticks, up to that
// clock (a window pacing a fade's ticks to its refresh): those come only at
// halts, one a halt, as they would have come to a machine woken on time, so
// the program's calls between two ticks never see the next.
void DeliverAtHaltsOnlyUntil(std::int64_t clocks);

// Test hook on the random source: sees every draw R(n) with the value the
// generator gave and returns the value to use. Cleared by RunProgram's end.
using RandomHook = std::function<std::uint32_t(std::uint32_t n, std::uint32_t drawn)>;
void SetRandomHook(RandomHook hook);

// Resets every device to its power-on state without running a program, for
// tests of single modules. RunProgram does this itself.
void ResetMachine(FrontEnd& frontEnd);

}  // namespace pc
