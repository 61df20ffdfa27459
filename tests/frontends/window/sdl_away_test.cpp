// When the window holds the PC still, from the window events SDL reports.
#include "frontends/window/sdl_away.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/case_names.hpp"

namespace pc::sdl {
namespace {

struct AwayCase {
  const char* name;
  // Bears on lost focus only: the rows expect a minimised or hidden window to hold even when this
  // is false.
  bool pauseWhenInactive;
  // Fed in order to one fresh Presence, so a row tests what the sequence adds up to.
  std::vector<std::uint8_t> events;
  // The state expected after the last event; the states in between are not checked.
  bool holds;
};

using zk_test::PrintTo;

class AwayRule : public ::testing::TestWithParam<AwayCase> {};

TEST_P(AwayRule, HoldsWhenAwayAsTheWindowEventsSay) {
  Presence p;
  p.pauseWhenInactive = GetParam().pauseWhenInactive;
  // Each event must also be reported as noted. The id is printed as an int because a uint8_t would
  // stream as a character.
  for (std::uint8_t e : GetParam().events) EXPECT_TRUE(NoteWindowEvent(p, e)) << int{e};
  EXPECT_EQ(Holds(p), GetParam().holds);
  // With no notice to show, the title must follow the same hold state.
  EXPECT_EQ(WindowTitle(Holds(p), ""), GetParam().holds
                                           ? "Zirkovan - zastaveno - stisknete klavesu / paused - press a key"
                                           : "Zirkovan");
}

constexpr std::uint8_t kGained = SDL_WINDOWEVENT_FOCUS_GAINED, kLost = SDL_WINDOWEVENT_FOCUS_LOST;
constexpr std::uint8_t kMinimised = SDL_WINDOWEVENT_MINIMIZED, kRestored = SDL_WINDOWEVENT_RESTORED;
constexpr std::uint8_t kHidden = SDL_WINDOWEVENT_HIDDEN, kShown = SDL_WINDOWEVENT_SHOWN;

// Order matters: after gained, minimised, lost, restored, the window is back but its focus is not,
// so it still holds. The same first three events followed by a close must not hold.
INSTANTIATE_TEST_SUITE_P(
    Events, AwayRule,
    ::testing::Values(
        AwayCase{"NeverFocusedNeverHoldsForFocus", true, {kLost}, false},
        AwayCase{"FocusedRuns", true, {kGained}, false},
        AwayCase{"FocusLostAfterHavingItHolds", true, {kGained, kLost}, true},
        AwayCase{"FocusBackRuns", true, {kGained, kLost, kGained}, false},
        AwayCase{"NoPauseWhenInactiveRunsWithoutFocus", false, {kGained, kLost}, false},
        AwayCase{"MinimisedHoldsEvenWithoutPause", false, {kMinimised}, true},
        AwayCase{"MinimisedNeverFocusedHolds", true, {kMinimised}, true},
        AwayCase{"RestoredAndFocusedRuns", true, {kGained, kLost, kMinimised, kRestored, kGained}, false},
        AwayCase{"RestoredWithoutFocusStillHolds", true, {kGained, kMinimised, kLost, kRestored}, true},
        AwayCase{"HiddenHolds", false, {kHidden}, true},
        AwayCase{"ShownAgainRuns", false, {kHidden, kShown}, false},
        AwayCase{"ClosingNeverHolds", true, {kGained, kMinimised, kLost, SDL_WINDOWEVENT_CLOSE}, false}),
    zk_test::RowNames{});

// Held is true here, yet the notice replaces the paused text.
TEST(AwayTitle, AScreenshotNoticeComesFirst) {
  EXPECT_EQ(WindowTitle(true, "snimek ulozen: /tmp/a.png"), "Zirkovan - snimek ulozen: /tmp/a.png");
}

}  // namespace
}  // namespace pc::sdl
