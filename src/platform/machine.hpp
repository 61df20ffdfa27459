// The machine behind platform.hpp, as front ends, runners and tests see it:
// starting the program on a front end, feeding it keys, and reading the state
// of every emulated device.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>

#include "platform/front_end.hpp"
#include "platform/key.hpp"
#include "platform/platform.hpp"

namespace pc {

// The keys the BIOS keeps typed ahead; a key typed into a full buffer is lost.
inline constexpr std::size_t kTypeAheadCapacity = 15;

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
