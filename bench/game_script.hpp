// Plays the whole program from outside: menu keys when it waits for one,
// arrow keys that steer the caterpillar round a route, Esc after a planned
// number of steps, "konec" at the end. Game steps are recognised from the
// screen alone: after a game's set-up, every burst that draws is one step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "paced_front_end.hpp"
#include "program/game/play.hpp"

namespace bench {

using ::Heading;

// Where the caterpillar goes. It starts at cell (5, 5) heading up.
struct Route {
  enum class Kind { Rectangle, Shuttle } kind = Kind::Shuttle;
  // Rectangle: the loop along the border of columns left..right, rows
  // top..bottom, clockwise when (5, 5) is on its left side, the other way
  // round when it is on its right side. Shuttle: down and up between (5, 5)
  // and (5, 6), a key every step; a two-cell caterpillar may turn back.
  int left = 5, top = 5, right = 5, bottom = 6;
  std::string Describe() const;
};

// The heading that leaves cell (column, row) along the route.
Heading RouteHeading(const Route& route, int column, int row, Heading current, int nextStep);

// The rectangles the caterpillar can start on, the largest first.
std::vector<Route> CandidateRoutes();

struct GamePlan {
  Route route;
  int steps = 0;  // Esc is read in this step, or in the first later one that needs no turn
};

struct GameRecord {
  int plannedEscStep = 0;
  std::vector<std::size_t> stepBursts;  // indices into the front end's bursts, step 1 first
  int poisonedAtStep = 0;               // a step that also wrote the DAC: the caterpillar died of poison
  bool ended = false;                   // the game came to its final wait for a key
  bool Complete() const {
    return ended && static_cast<int>(stepBursts.size()) >= plannedEscStep &&
           (poisonedAtStep == 0 || poisonedAtStep >= plannedEscStep);
  }
};

class GameScript {
 public:
  explicit GameScript(std::vector<GamePlan> games);
  Driver MakeDriver();
  const std::vector<GameRecord>& Games() const { return records_; }
  bool AllComplete() const;

 private:
  enum class State { Menu, SetUp, Playing, Quitting };
  void OnBurst(PacedFrontEnd& fe, const Burst& burst);
  void OnInputWait(PacedFrontEnd& fe);
  void PlanGame(const GamePlan& plan);
  void KeyForStep(PacedFrontEnd& fe, int step, std::int64_t atNanos);

  std::vector<GamePlan> plans_;
  std::vector<GameRecord> records_;
  State state_ = State::Menu;
  std::size_t game_ = 0;
  int quitKeys_ = 0;
  // The planned heading of every step (index 0: the start heading) and its key.
  std::vector<Heading> headings_;
};

// When a run that hurries the title types its key: the title is on by then.
inline constexpr std::int64_t kTitleKeyNanos = 500'000'000;

// One run of the whole program: the machine's start time and the games.
struct RunPlan {
  pc::TimeOfDay start{};
  std::vector<GamePlan> games;
  bool keysAfterTicks = false;  // virtual clock: keys right after ticks, as a recorded run has them
  bool hurriesTitle = false;    // a key half a second in cuts the title short
};

struct RunOutcome {
  int exitCode = -1;
  bool complete = false;  // ended with code 0, every game as planned
  std::vector<Burst> bursts;
  std::vector<GameRecord> games;
  std::vector<TypedKey> typedKeys;
  std::vector<pc::TickKey> tickKeys;  // with keysAfterTicks
};

// spinMarginNanos: the punctual-wake margin of long sleeps; -1 keeps the front end's own.
RunOutcome Play(const RunPlan& plan, bool realClock, std::int64_t spinMarginNanos = -1);

// The first start time (from 12:00:00 + firstSecond on, a second apart) and
// route for the long first game on which every planned game lasts, rehearsed
// on the virtual clock. Without a long game only short shuttle games are
// planned.
bool FindRun(int firstSecond, int longSteps, int shortGames, int shortSteps, RunPlan& found, int& rehearsals);

}  // namespace bench
