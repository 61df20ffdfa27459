/*
 * Plays the whole program unattended by reacting to two events from a front end: a burst of screen
 * changes and a wait for a key. A small state machine answers waits with menu keys and numbers the
 * bursts that draw as game steps, typing the arrow or Esc worked out for each step when the game
 * was planned. Play runs one such script on the real or the virtual clock and gathers what
 * happened. The search at the end rehearses start times and routes on the virtual clock until a
 * plan completes.
 */
#include "game_script.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/pc_scancodes.hpp"
#include "platform/run_input.hpp"
#include "program/game/garden.hpp"
#include "program/game/program.hpp"
#include "replay.hpp"

namespace bench {
namespace {

// Routes are planned from this cell, so it has to agree with where the program puts the
// caterpillar.
constexpr int kStartColumn = 5, kStartRow = 5;
// Keys go in well inside the period before the step that reads them.
constexpr std::int64_t kKeyLeadNanos = 100'000'000;
constexpr std::int64_t kMenuKeyDelayNanos = 50'000'000;

constexpr pc::Key kEnter{13, pc::scan::kEnter};
constexpr pc::Key kEsc{27, pc::scan::kEsc};
// Arrow keys carry character code 0, so the scan code alone tells them apart.
constexpr pc::Key kArrowDown{0, pc::scan::kDown};

pc::Key ArrowFor(Heading h) {
  switch (h) {
    case Heading::Right:
      return {0, pc::scan::kRight};
    case Heading::Up:
      return {0, pc::scan::kUp};
    case Heading::Left:
      return {0, pc::scan::kLeft};
    case Heading::Down:
    default:
      return {0, pc::scan::kDown};
  }
}

void Move(Heading h, int& column, int& row) {
  const CellStep step = StepOf(h);
  column += step.columns;
  row += step.rows;
}

}  // namespace

std::string Route::Describe() const {
  char text[96];
  if (kind == Kind::Shuttle) return "shuttle between cells (5,5) and (5,6)";
  std::snprintf(text, sizeof text, "loop round columns %d..%d, rows %d..%d, %s", left, right, top, bottom,
                left == kStartColumn ? "clockwise" : "anticlockwise");
  return text;
}

// Each corner belongs to the side that leaves it, so at most one test matches a cell. With columns
// 5..9 and rows 0..6, (5,5) gives Up, the corner (5,0) gives Right and (9,0) gives Down.
Heading RouteHeading(const Route& route, int column, int row, Heading current, int nextStep) {
  // Step parity alone decides here, not the cell: step 1 goes down to (5,6), step 2 back up to
  // (5,5).
  if (route.kind == Route::Kind::Shuttle) return nextStep % 2 == 1 ? Heading::Down : Heading::Up;
  const int l = route.left, t = route.top, r = route.right, b = route.bottom;
  if (l == kStartColumn) {  // clockwise: right along the top, down, left along the bottom, up
    if (row == t && column < r) return Heading::Right;
    if (column == r && row < b) return Heading::Down;
    if (row == b && column > l) return Heading::Left;
    if (column == l && row > t) return Heading::Up;
  } else {  // anticlockwise: left along the top, down, right along the bottom, up
    if (row == t && column > l) return Heading::Left;
    if (column == l && row < b) return Heading::Down;
    if (row == b && column < r) return Heading::Right;
    if (column == r && row > t) return Heading::Up;
  }
  return current;
}

std::vector<Route> CandidateRoutes() {
  std::vector<Route> routes;
  // top stays above the start row and bottom at or below it, so the first heading is Up, which the
  // caterpillar already has, and no loop begins with a reversal.
  for (int top = 0; top < kStartRow; ++top) {
    for (int bottom = kStartRow; bottom < GardenRows; ++bottom) {
      for (int other = 0; other < GardenColumns; ++other) {
        if (other == kStartColumn) continue;
        Route route;
        route.kind = Route::Kind::Rectangle;
        route.top = top;
        route.bottom = bottom;
        route.left = std::min(other, kStartColumn);
        route.right = std::max(other, kStartColumn);
        routes.push_back(route);
      }
    }
  }
  // Long loops first: they eat more on their way, which is the harder test.
  std::stable_sort(routes.begin(), routes.end(), [](const Route& a, const Route& b) {
    // Width plus height is half the loop's length: columns 5..9 and rows 0..6 give 4 + 6 = 10 for
    // a loop of 20 steps.
    return (a.right - a.left) + (a.bottom - a.top) > (b.right - b.left) + (b.bottom - b.top);
  });
  return routes;
}

GameScript::GameScript(std::vector<GamePlan> games) : plans_(std::move(games)) {}

bool GameScript::AllComplete() const {
  // A run that stopped early has fewer records than plans, which checking the records alone would
  // miss.
  if (records_.size() != plans_.size()) return false;
  return std::all_of(records_.begin(), records_.end(), [](const GameRecord& g) { return g.Complete(); });
}

// The callbacks capture this, so the script must stay at its address and outlive their use by the
// front end.
Driver GameScript::MakeDriver() {
  Driver driver;
  driver.onBurst = [this](PacedFrontEnd& fe, const Burst& b) { OnBurst(fe, b); };
  driver.onInputWait = [this](PacedFrontEnd& fe) { OnInputWait(fe); };
  return driver;
}

void GameScript::PlanGame(const GamePlan& plan) {
  GameRecord record;
  headings_.assign(1, Heading::Up);
  int column = kStartColumn, row = kStartRow;
  for (int step = 1;; ++step) {
    const Heading h = RouteHeading(plan.route, column, row, headings_.back(), step);
    const bool turn = h != headings_.back();
    // A step has room for one key, so on a rectangle Esc waits for a step without a turn. With
    // columns 5..9, rows 0..6 and steps = 6, step 6 turns right at (5,0), so Esc goes into step 7.
    // The shuttle turns in every step and would never offer a straight one, hence its exemption.
    if (step >= plan.steps && (!turn || plan.route.kind == Route::Kind::Shuttle)) {
      // Esc takes this step's key: the caterpillar goes straight on.
      headings_.push_back(headings_.back());
      record.plannedEscStep = step;
      break;
    }
    headings_.push_back(h);
    Move(h, column, row);
  }
  records_.push_back(record);
}

// Types nothing if the heading stays the same or the step lies past Esc. step must be at least 1,
// since the heading before it is looked up.
void GameScript::KeyForStep(PacedFrontEnd& fe, int step, std::int64_t atNanos) {
  const GameRecord& record = records_.back();
  if (step == record.plannedEscStep) {
    fe.TypeKeyAt(atNanos, kEsc);
  } else if (step < record.plannedEscStep &&
             headings_[static_cast<std::size_t>(step)] != headings_[static_cast<std::size_t>(step - 1)]) {
    fe.TypeKeyAt(atNanos, ArrowFor(headings_[static_cast<std::size_t>(step)]));
  }
}

// The burst that draws the garden and also writes the DAC leaves the state at SetUp, and the
// fade's bursts without drawing are ignored. The first burst that draws without a DAC write
// switches to Playing and falls through, to be counted as step 1.
void GameScript::OnBurst(PacedFrontEnd& fe, const Burst& burst) {
  if (state_ == State::SetUp) {
    if (burst.otherChanges > 0 && burst.dacWrites > 0) {
      // The garden is drawn and its fade-in begins: the first step's key.
      KeyForStep(fe, 1, burst.startNanos + kKeyLeadNanos);
    } else if (burst.otherChanges > 0) {
      state_ = State::Playing;
    } else {
      return;
    }
    if (state_ != State::Playing) return;
  }
  if (state_ != State::Playing || burst.otherChanges == 0) return;
  GameRecord& record = records_.back();
  // Relies on the front end having appended this burst to its list before the callback runs.
  record.stepBursts.push_back(fe.Bursts().size() - 1);
  const int step = static_cast<int>(record.stepBursts.size());
  if (burst.dacWrites > 0 && record.poisonedAtStep == 0) record.poisonedAtStep = step;
  // At step plannedEscStep - 1 this types the Esc; later steps get no key.
  if (step < record.plannedEscStep) KeyForStep(fe, step + 1, burst.startNanos + kKeyLeadNanos);
}

// Types one key per wait, so the menus advance only as fast as the program asks for input.
void GameScript::OnInputWait(PacedFrontEnd& fe) {
  const std::int64_t at = fe.NowNanos() + kMenuKeyDelayNanos;
  switch (state_) {
    case State::Menu:
      if (game_ < plans_.size()) {
        PlanGame(plans_[game_]);
        fe.TypeKeyAt(at, kEnter);
        state_ = State::SetUp;
      } else {
        state_ = State::Quitting;
        fe.TypeKeyAt(at, kArrowDown);
        quitKeys_ = 1;
      }
      break;
    case State::SetUp:
    // A wait that comes while still in SetUp ends the game too; with no steps recorded, it does
    // not count as complete.
    case State::Playing:
      // The game's last wait for a key: it has ended.
      records_.back().ended = true;
      ++game_;
      fe.TypeKeyAt(at, kEnter);
      state_ = State::Menu;
      break;
    case State::Quitting:
      // Down to "konec", then Enter.
      fe.TypeKeyAt(at, quitKeys_ < 3 ? kArrowDown : kEnter);
      // Counts the keys typed so far: Down went in at 0, follows at 1 and 2, and Enter comes at 3.
      ++quitKeys_;
      break;
  }
}

RunOutcome Play(const RunPlan& plan, bool realClock, std::int64_t spinMarginNanos) {
  GameScript script(plan.games);
  PacedFrontEnd frontEnd(realClock, plan.start, script.MakeDriver());
  // A rehearsal that never finishes runs into this limit and ends as a failed outcome instead of
  // stalling the search.
  frontEnd.SetVirtualLimitNanos(3600 * kNanosPerSecond);
  if (realClock && spinMarginNanos >= 0) frontEnd.SetSpinMarginNanos(spinMarginNanos);
  if (plan.hurriesTitle) frontEnd.TypeKeyAt(kTitleKeyNanos, kEnter);
  // A rehearsal for a replay is recorded by the machine, as a window's run
  // is: its keys come right after ticks, with the ticks written down.
  struct Lines final : pc::RecordWriter {
    std::string text;
    void WriteLine(std::string_view line) override { text.append(line).append("\n"); }
  } lines;
  const bool recorded = !realClock && plan.keysAfterTicks;
  if (recorded) std::filesystem::remove("ZIRKOVAN.REK");  // its record says none
  RunOutcome outcome;
  try {
    outcome.exitCode = recorded
                           ? pc::RunProgram(frontEnd, ZirkovanMain, pc::RecordingTo(lines, "ZIRKOVAN.REK"))
                           : pc::RunProgram(frontEnd, ZirkovanMain);
  } catch (const VirtualTimeLimit&) {
    outcome.exitCode = -1;
  }
  if (recorded) {
    std::istringstream in(lines.text);
    pc::InputRecord record;
    std::string error;
    // If parsing fails, tickKeys stays empty; complete does not depend on it.
    if (pc::ParseInputRecord(in, record, error)) outcome.tickKeys = std::move(record.keys);
  }
  outcome.complete = outcome.exitCode == 0 && script.AllComplete();
  outcome.bursts = frontEnd.Bursts();
  outcome.games = script.Games();
  outcome.typedKeys = frontEnd.TypedKeys();
  return outcome;
}

namespace {

// Counts from 12:00:00: 3700 gives 13:01:40.
pc::TimeOfDay TimeAt(int seconds) {
  return {static_cast<std::uint8_t>(12 + seconds / 3600), static_cast<std::uint8_t>(seconds / 60 % 60),
          static_cast<std::uint8_t>(seconds % 60), 0};
}

}  // namespace

// found is read as well as written: its keysAfterTicks and hurriesTitle go into every plan tried,
// and it is left alone on failure. rehearsals is added to, not reset, so the caller sets its start
// value.
bool FindRun(int firstSecond, int longSteps, int shortGames, int shortSteps, RunPlan& found,
             int& rehearsals) {
  std::vector<Route> routes;
  // Without a long game the list holds just the shuttle, so each start second is rehearsed once.
  if (longSteps > 0) routes = CandidateRoutes();
  routes.push_back(Route{});  // the shuttle, last: it hardly eats
  for (int second = firstSecond; second < firstSecond + 600; ++second) {
    for (const Route& route : routes) {
      RunPlan plan{TimeAt(second), {}, found.keysAfterTicks, found.hurriesTitle};
      if (longSteps > 0) plan.games.push_back({route, longSteps});
      for (int i = 0; i < shortGames; ++i) plan.games.push_back({Route{}, shortSteps});
      ++rehearsals;
      if (Play(plan, false).complete) {
        found = plan;
        return true;
      }
    }
  }
  return false;
}

// The flags already set in replay.plan steer the search. steps must be positive, as the first
// game's record is read below.
bool PrepareReplay(int steps, Replay& replay) {
  int rehearsals = 0;
  if (!FindRun(0, steps, 0, 0, replay.plan, rehearsals)) return false;
  // The search keeps only the plan, so it is played once more to obtain the typed keys.
  const RunOutcome outcome = Play(replay.plan, false);
  if (!outcome.complete) return false;
  replay.keys = outcome.typedKeys;
  // The step in which Esc is really read, which can be later than the steps asked for.
  replay.steps = outcome.games.front().plannedEscStep;
  return true;
}

}  // namespace bench
