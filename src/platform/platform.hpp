// The emulated PC as the program sees it: the few DOS, BIOS and hardware
// services the game was written against, as free functions.
//
// Every call into this interface first delivers the timer interrupts that have
// fallen due (in order), so interrupt handlers run at well-defined points and
// never in the middle of the program's own code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/language.hpp"

namespace pc {

// ---------------------------------------------------------------- I/O ports
// Devices: VGA DAC (0x3C8 index, 0x3C9 data), interval timer counter 0
// (0x43 control, 0x40 data), interrupt controller (0x20 command).
void OutPort(std::uint16_t port, std::uint8_t value);
std::uint8_t InPort(std::uint16_t port);  // 0xFF for ports nobody answers

inline constexpr std::uint16_t kDacWriteIndexPort = 0x3C8;
inline constexpr std::uint16_t kDacDataPort = 0x3C9;
inline constexpr std::uint16_t kPitControlPort = 0x43;
inline constexpr std::uint16_t kPitCounter0Port = 0x40;
inline constexpr std::uint16_t kPicCommandPort = 0x20;
inline constexpr std::uint8_t kEndOfInterrupt = 0x20;
inline constexpr std::int64_t kPitInputHz = 1193182;

// ------------------------------------------------------- interrupt vectors
using InterruptHandler = void (*)();
inline constexpr std::uint8_t kTimerVector = 8;

InterruptHandler GetInterruptVector(std::uint8_t vector);                // DOS 35h
void SetInterruptVector(std::uint8_t vector, InterruptHandler handler);  // DOS 25h
// Calls a handler the way an interrupt enters it (flags pushed, far call).
void CallAsInterrupt(InterruptHandler handler);

// ------------------------------------------------------------------ halting
// The only places the program ever waits. WaitForInterrupt returns once the
// next interrupt has been delivered or new input has arrived.
// WaitForInput returns once a key is waiting (or input has ended, or the
// front end needs the program to look again); timer ticks that fell due
// meanwhile are all delivered, in order, before it returns.
void WaitForInterrupt();
// Halts until count more timer interrupts have been delivered, for a caller
// that needs nothing else meanwhile; keys typed in the meantime are buffered.
void WaitForInterrupts(std::uint32_t count);
void WaitForInput();

// ---------------------------------------------------------------- console
// DOS console services on standard input and output.
bool ConsoleInputReady();                // 0Bh; notices the break key
std::uint8_t ConsoleReadNoEcho();        // 07h; waits (halting); 0 then scan code for extended keys
void ConsoleFlushInput();                // 0Ch with 06h/0xFF: flush, then one non-waiting read
void ConsoleWriteChar(std::uint8_t ch);  // 02h; notices the break key
// True once standard input has ended: a read that would wait returns at once.
bool ConsoleInputEnded();

// -------------------------------------------------------------- text screen
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr std::size_t kTextScreenBytes = 4000;
// 80 x 25 cells of (character, attribute) at B800:0000, shown as written.
std::uint8_t* TextScreenMemory();
void SetCursorShape(std::uint8_t startLine, std::uint8_t endLine);  // int 10h, 01h

// ----------------------------------------------------------------- video
inline constexpr std::uint8_t kBiosTextMode = 0x03;  // 80 x 25 colour text
inline constexpr std::uint8_t kBiosVgaMode = 0x12;   // 640 x 480, 16 colours
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// Whether a graphics display exists at all (a terminal has none).
bool GraphicsDisplayPresent();
// Sets a BIOS video mode: clears the screen and loads the standard colours
// into the DAC. False (nothing changed) when the display cannot show it.
bool SetVideoMode(std::uint8_t biosMode);
std::uint8_t CurrentVideoMode();
// 640 x 480 colour numbers 0..15, row by row. Writers call MarkVideoDirty()
// after each drawing operation so the front end knows to present: with the
// rectangle they changed (corners included, clipped to the screen here), so
// that a front end converts only that, or without one for all of it.
std::uint8_t* VideoMemory();
void MarkVideoDirty();
void MarkVideoDirty(int x1, int y1, int x2, int y2);

// The attribute controller: colour number c is shown through DAC register
// kAttributeMap[c], in the text mode and the 16-colour mode alike.
inline constexpr std::array<std::uint8_t, 16> kAttributeMap = {0,  1,  2,  3,  4,  5,  20, 7,
                                                               56, 57, 58, 59, 60, 61, 62, 63};

// ------------------------------------------------------------ time of day
struct TimeOfDay {
  std::uint8_t hours, minutes, seconds, hundredths;
};
TimeOfDay GetTimeOfDay();  // DOS 2Ch

// ------------------------------------------------------------------ files
// Small files, named relative to the current directory, each opened, read or
// written and closed again in one call, as DOS's file functions served the
// program. A file without any write permission is read-only for everyone.
inline constexpr std::size_t kSmallFileBytes = 512;  // one disk sector

// Reads the start of an existing file that may be written (opened for
// reading and writing): the number of bytes read into `bytes`, fewer at the
// file's end; nothing when no such file can be opened.
std::optional<std::size_t> ReadFile(const std::string& name, std::span<std::uint8_t> bytes);
// Makes the file hold exactly `bytes` (at most kSmallFileBytes), creating it
// when it is missing. A save cut off at any moment leaves the old contents
// or the new ones. False when it could not be saved.
bool SaveFile(const std::string& name, std::span<const std::uint8_t> bytes);

// --------------------------------------------------------------- language
// The language the set-up names for this run (a replay: the one its run had).
Language ProgramLanguage();

// ---------------------------------------------------------------- runtime
// Exit-procedure chain: the runtime clears the current procedure before it
// calls it; a procedure that chained itself reinstates the one before it.
using ExitProcedure = void (*)();
ExitProcedure GetExitProc();
void SetExitProc(ExitProcedure procedure);
// Ends the program: runs the exit chain newest first, then hands the code to
// whoever started the program (the process exit, or a test).
[[noreturn]] void Terminate(std::uint8_t exitCode);

// Heap with a mark that releases everything allocated since it in one step.
using HeapMarker = std::uint64_t;
void* HeapAllocate(std::size_t bytes);  // nullptr when the heap is exhausted
void HeapFree(void* block);
HeapMarker HeapMark();
void HeapRelease(HeapMarker mark);
std::size_t HeapLiveBlocks();

// The one random source: R(n) uniform over 0..n-1 (0 for n == 0), the same
// numbers for the same seed on every build and platform.
void RandomizeFromTimeOfDay();
void SeedRandom(std::uint64_t seed);
std::uint32_t Random(std::uint32_t n);

}  // namespace pc
