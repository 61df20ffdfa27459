// One game: the caterpillar as a list of Segments from its tail to its head,
// moved one cell per frame through the garden, and the end of the game with
// its record check.
#include "program/game/play.hpp"

#include <cstddef>
#include <new>

#include "platform/platform.hpp"
#include "program/game/garden.hpp"
#include "program/game/play_observer.hpp"
#include "program/game/record.hpp"
#include "program/graphics/drawing.hpp"
#include "program/graphics/palette.hpp"
#include "program/graphics/text_helpers.hpp"
#include "program/textmode/texts.hpp"
#include "program/timing/console_keys.hpp"
#include "program/timing/key_codes.hpp"
#include "program/timing/timer.hpp"

std::int8_t HeadColumn = 0, HeadRow = 0;
std::uint8_t Direction = 0;
std::uint16_t Score = 0;
bool Antidote = false;
std::uint8_t LeavesSinceGrowth = 0;
bool GrowPending = false;
Segment* TailSegment = nullptr;
Segment* BodyCursor = nullptr;
std::uint8_t LastKey = 0;

std::function<void(PlayMoment)> PlayObserver;

namespace {

pc::HeapMarker HeapMark = 0;

constexpr std::uint16_t kFramePeriod = 220;  // TickCounter units, about 0.2 s
constexpr std::uint8_t kCaterpillarColour = 5;
constexpr std::int16_t kScoreX = 500, kScoreY = 10;
constexpr std::int16_t kMessageX = 100, kMessageY = 200;
constexpr int kFenceWidth = 15;            // around the lawn
constexpr std::uint16_t kBodyRadius = 10;  // the discs and the bands between them

enum class Outcome { Goes, Dies, OutOfMemory };

void Observe(PlayMoment moment) {
  if (PlayObserver) PlayObserver(moment);
}

constexpr std::int16_t I16(int v) {
  return static_cast<std::int16_t>(v);
}
constexpr std::int16_t CentreX(int column) {
  return I16(CellLeft(column) + CellSize / 2);
}
constexpr std::int16_t CentreY(int row) {
  return I16(CellTop(row) + CellSize / 2);
}

CellKind& CellAt(int column, int row) {
  return Garden[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

Segment* NewSegment(std::int8_t column, std::int8_t row) {
  void* block = pc::HeapAllocate(sizeof(Segment));
  if (block == nullptr) return nullptr;
  return new (block) Segment{column, row, nullptr};
}

void ShowScore() {
  BoxedText(kScoreX, kScoreY, 7, 0, NumberText(Score));
}

// The score of a very long game stays at its top value instead of wrapping
// round to 0, which would throw the best game away.
void AddPoint() {
  if (Score < 0xFFFF) ++Score;
}

void Die(std::uint8_t colour, const PString& text) {
  ShadowText(kMessageX, kMessageY, colour, 0, 2, text);
}

void SetUp() {
  FadeTo(PaletteTable, 0, 3);
  Score = 0;
  Antidote = false;
  LeavesSinceGrowth = 0;
  GrowPending = true;  // the first step only appends: the caterpillar starts two cells long
  Direction = static_cast<std::uint8_t>(Heading::Up);
  ItemCount = 0;
  HeadColumn = 5;
  HeadRow = 5;

  HeapMark = pc::HeapMark();
  TailSegment = NewSegment(HeadColumn, HeadRow);
  BodyCursor = TailSegment;

  for (auto& column : Garden) column.fill(CellKind::Empty);
  CellAt(HeadColumn, HeadRow) = CellKind::Body;

  ClearDevice();
  SetFillStyle(8, 7);
  Bar(I16(GardenLeft - kFenceWidth), I16(GardenTop - kFenceWidth), I16(GardenRight + kFenceWidth),
      I16(GardenBottom + kFenceWidth));  // the fence
  SetFillStyle(LawnPattern, LawnColour);
  Bar(I16(GardenLeft), I16(GardenTop), I16(GardenRight), I16(GardenBottom));  // the lawn
  SetColor(7);
  OutTextXY(405, 10, Texts().scoreLabel);
  while (ItemCount < MaxItems) PlaceRandomItem();
  FadeTo(PaletteTable, 100, 3);
  StartTimer();
}

void Pause() {
  SetColor(15);
  OutTextXY(270, 464, Texts().pauseWord);
  FadeTo(PaletteTable, 75, 3);
  // The key that ends the pause is left waiting: the next frame reads it.
  WaitKey();
  FadeTo(PaletteTable, 100, 3);
  SetColor(0);
  OutTextXY(270, 464, Texts().pauseWord);
}

void TakeKey() {
  if (!KeyPressed()) return;
  LastKey = ReadKey();
  if (LastKey == keys::kExtended) {
    LastKey = ReadKey();
    switch (LastKey) {
      case keys::kLeft:
        Direction = static_cast<std::uint8_t>(Heading::Left);
        break;
      case keys::kRight:
        Direction = static_cast<std::uint8_t>(Heading::Right);
        break;
      case keys::kUp:
        Direction = static_cast<std::uint8_t>(Heading::Up);
        break;
      case keys::kDown:
        Direction = static_cast<std::uint8_t>(Heading::Down);
        break;
      default:
        break;
    }
  } else if (LastKey == 'P' || LastKey == 'p') {
    Pause();
  }
}

void GiveUpTail() {
  if (GrowPending) {
    GrowPending = false;
    return;
  }
  CursorToTail();
  Segment* oldTail = BodyCursor;
  CellAt(oldTail->Column, oldTail->Row) = CellKind::Empty;
  DrawCell(oldTail->Column, oldTail->Row);
  AdvanceCursor();
  pc::HeapFree(oldTail);
  TailSegment = BodyCursor;
}

void MoveHead() {
  const CellStep step = StepOf(static_cast<Heading>(Direction));
  HeadColumn = static_cast<std::int8_t>(HeadColumn + step.columns);
  HeadRow = static_cast<std::int8_t>(HeadRow + step.rows);
}

// What the head finds in its new cell; false when it kills the caterpillar.
bool EatCell() {
  switch (CellAt(HeadColumn, HeadRow)) {
    case CellKind::Leaf:
      --ItemCount;
      AddPoint();
      Antidote = false;
      ++LeavesSinceGrowth;
      ShowScore();
      if (LeavesSinceGrowth == 4) {
        LeavesSinceGrowth = 0;
        GrowPending = true;
      }
      return true;
    case CellKind::Herb:
      --ItemCount;
      AddPoint();
      Antidote = true;
      ShowScore();
      return true;
    case CellKind::Poison:
      --ItemCount;
      if (!Antidote) {
        MorphEntry(PaletteTable, kCaterpillarColour, 0, 42, 20, 10);  // the caterpillar turns green
        Die(10, Texts().poisonDeath);
        return false;
      }
      AddPoint();
      Antidote = false;  // a herb cures one pile only
      ShowScore();
      return true;
    case CellKind::Body:
      Die(12, Texts().bodyDeath);
      return false;
    case CellKind::Empty:
    default:
      return true;
  }
}

struct Rect {
  std::int16_t left, top, right, bottom;
};
struct Point {
  std::int16_t x, y;
};

// The band from the previous head's centre to the new one's, and the eyes
// 5 pixels ahead of the new centre and 6 to either side.
void DrawHead(int prevC, int prevR) {
  const int c = HeadColumn, r = HeadRow;
  const std::int16_t cx = CentreX(c), cy = CentreY(r);
  Rect band{};
  Point eye1{}, eye2{};
  switch (static_cast<Heading>(Direction)) {
    case Heading::Right:
      band = {CentreX(prevC), I16(CentreY(prevR) - kBodyRadius), CentreX(c), I16(CentreY(r) + kBodyRadius)};
      eye1 = {static_cast<std::int16_t>(cx + 5), static_cast<std::int16_t>(cy - 6)};
      eye2 = {static_cast<std::int16_t>(cx + 5), static_cast<std::int16_t>(cy + 6)};
      break;
    case Heading::Up:
      band = {I16(CentreX(c) - kBodyRadius), CentreY(r), I16(CentreX(prevC) + kBodyRadius), CentreY(prevR)};
      eye1 = {static_cast<std::int16_t>(cx - 6), static_cast<std::int16_t>(cy - 5)};
      eye2 = {static_cast<std::int16_t>(cx + 6), static_cast<std::int16_t>(cy - 5)};
      break;
    case Heading::Left:
      band = {CentreX(c), I16(CentreY(r) - kBodyRadius), CentreX(prevC), I16(CentreY(prevR) + kBodyRadius)};
      eye1 = {static_cast<std::int16_t>(cx - 5), static_cast<std::int16_t>(cy - 6)};
      eye2 = {static_cast<std::int16_t>(cx - 5), static_cast<std::int16_t>(cy + 6)};
      break;
    case Heading::Down:
      band = {I16(CentreX(prevC) - kBodyRadius), CentreY(prevR), I16(CentreX(c) + kBodyRadius), CentreY(r)};
      eye1 = {static_cast<std::int16_t>(cx - 6), static_cast<std::int16_t>(cy + 5)};
      eye2 = {static_cast<std::int16_t>(cx + 6), static_cast<std::int16_t>(cy + 5)};
      break;
  }
  SetFillStyle(1, kCaterpillarColour);
  SetColor(kCaterpillarColour);
  Bar(band.left, band.top, band.right, band.bottom);
  FillEllipse(cx, cy, kBodyRadius, kBodyRadius);
  if (Antidote) {
    SetFillStyle(1, 12);  // red eyes while a herb protects
    SetColor(4);
  } else {
    SetFillStyle(1, 0);
    SetColor(8);
  }
  FillEllipse(eye1.x, eye1.y, 2, 2);
  FillEllipse(eye2.x, eye2.y, 2, 2);
}

Outcome PlayFrame() {
  WaitTimer(kFramePeriod);
  StartTimer();

  // The previous head becomes a plain body disc: its eyes are painted over.
  SetFillStyle(1, kCaterpillarColour);
  SetColor(kCaterpillarColour);
  FillEllipse(CentreX(HeadColumn), CentreY(HeadRow), kBodyRadius, kBodyRadius);

  TakeKey();
  GiveUpTail();
  MoveHead();
  if (!InGarden(HeadColumn, HeadRow)) {
    Die(7, Texts().fenceDeath);
    return Outcome::Dies;
  }
  if (!EatCell()) return Outcome::Dies;

  CellAt(HeadColumn, HeadRow) = CellKind::Body;
  DrawLawn(HeadColumn, HeadRow);  // erases the item eaten here

  CursorToNewest();
  DrawHead(BodyCursor->Column, BodyCursor->Row);

  Segment* head = NewSegment(HeadColumn, HeadRow);
  if (head == nullptr) return Outcome::OutOfMemory;
  BodyCursor->Next = head;
  AdvanceCursor();

  PlaceRandomItem();
  return Outcome::Goes;
}

void EndGame() {
  LoadRecord();
  if (Score > BestScore) {
    ShowNewRecord(Score);
    SaveRecord(Score);
  }
  FlushKeys();
  WaitKey();  // a fresh key; it stays waiting for the menu, which flushes it
  FadeTo(PaletteTable, 0, 3);
  MorphEntry(PaletteTable, kCaterpillarColour, 63, 28, 35, 0);  // unseen at brightness 0
  pc::HeapRelease(HeapMark);                                    // every Segment still in the list at once
  TailSegment = nullptr;
  BodyCursor = nullptr;
}

}  // namespace

void CursorToTail() {
  BodyCursor = TailSegment;
}

void AdvanceCursor() {
  BodyCursor = BodyCursor->Next;
}

void CursorToNewest() {
  CursorToTail();
  while (BodyCursor->Next != nullptr) AdvanceCursor();
}

void PlayGame() {
  SetUp();
  Observe(PlayMoment::SetUpDone);
  // Memory for a Segment cannot really run out (at most 140 live at once);
  // if it ever does, the game ends there as if Esc had been pressed, its
  // score still counting for the record.
  if (TailSegment != nullptr) {
    for (;;) {
      const Outcome outcome = PlayFrame();
      if (outcome != Outcome::Goes) break;
      Observe(PlayMoment::FrameDone);
      if (LastKey == keys::kEsc) break;
    }
  }
  Observe(PlayMoment::GameOver);
  EndGame();
}
