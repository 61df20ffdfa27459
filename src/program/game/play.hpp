// One game: the caterpillar, its body list and the play loop.
#pragma once

#include <cstdint>

struct Segment {
  std::int8_t Column;
  std::int8_t Row;
  Segment* Next;
};

enum class Heading : std::uint8_t { Right = 0, Up = 1, Left = 2, Down = 3 };

// The way the head moves in a step: a cell right, up, left or down.
struct CellStep {
  int columns, rows;
};
constexpr CellStep StepOf(Heading heading) {
  switch (heading) {
    case Heading::Right:
      return {1, 0};
    case Heading::Up:
      return {0, -1};
    case Heading::Left:
      return {-1, 0};
    case Heading::Down:
      return {0, 1};
  }
  return {0, 0};
}

extern std::int8_t HeadColumn, HeadRow;
extern std::uint8_t Direction;  // a Heading's value
extern std::uint16_t Score;
extern bool Antidote;
extern std::uint8_t LeavesSinceGrowth;
extern bool GrowPending;
extern Segment* TailSegment;
extern Segment* BodyCursor;
extern std::uint8_t LastKey;  // shared with the main menu

void CursorToTail();
void AdvanceCursor();
void CursorToNewest();
void PlayGame();
