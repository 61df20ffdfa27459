// A moment to come back: what becomes of each key while away, back and after.
#include "platform/away_hold.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "support/case_names.hpp"

namespace {

using zk_test::PrintTo;

// One step: the cause begins ('A'), ends ('B'), a click ('C'), or a key:
// 'u' Up pressed, 'r' its host repeat, '^' it going up, 'x' x typed,
// 'c' Ctrl+C, 'k' Ctrl+Break.
pc::Key KeyOf(char step) {
  pc::Key key;
  switch (step) {
    case 'u':
    case 'r':
    case '^':
      key = pc::KeyUp();
      key.action = step == 'u'   ? pc::KeyAction::Press
                   : step == 'r' ? pc::KeyAction::Repeat
                                 : pc::KeyAction::Release;
      return key;
    case 'c':
      return pc::KeyCtrlC();
    case 'k':
      return pc::KeyCtrlBreak();
    default:
      return pc::KeyChar('x');
  }
}

struct HoldCase {
  const char* name;
  const char* steps;
  // Per key step: P passed, S swallowed, E the program ends; then whether
  // the hold lasts at the end.
  const char* verdicts;
  bool heldAtEnd;
};

class AwayHoldRule : public ::testing::TestWithParam<HoldCase> {};

TEST_P(AwayHoldRule, OneKeyAfterTheReturnEndsIt) {
  pc::AwayHold hold;
  std::string verdicts;
  for (const char* s = GetParam().steps; *s != 0; ++s) {
    switch (*s) {
      case 'A':
        hold.SetAway(true);
        break;
      case 'B':
        hold.SetAway(false);
        break;
      case 'C':
        hold.OnClick();
        break;
      default:
        switch (hold.OnKey(KeyOf(*s))) {
          case pc::AwayHold::Verdict::Pass:
            verdicts += 'P';
            break;
          case pc::AwayHold::Verdict::Swallow:
            verdicts += 'S';
            break;
          case pc::AwayHold::Verdict::End:
            verdicts += 'E';
            break;
        }
    }
  }
  EXPECT_EQ(verdicts, GetParam().verdicts);
  EXPECT_EQ(hold.Held(), GetParam().heldAtEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, AwayHoldRule,
    ::testing::Values(HoldCase{"NeverAwayPassesEverything", "xur^", "PPPP", false},
                      HoldCase{"BackStillHoldsUntilAKey", "AB", "", true},
                      HoldCase{"KeysWhileAwayReachNobodyAndEndNothing", "AxuB", "SS", true},
                      HoldCase{"TheFirstKeyBackOnlyEndsTheHold", "ABxx", "SP", false},
                      HoldCase{"AClickBackEndsItToo", "ABCx", "P", false},
                      HoldCase{"AClickWhileAwayDoesNot", "ACBx", "S", false},
                      HoldCase{"TheEndingKeyHeldOnTypesNothingUntilItGoesUp", "ABurr^u", "SSSPP", false},
                      HoldCase{"ARepeatOfAKeyHeldThroughTheReturnEndsNothing", "uABrr^x", "PSSPS", false},
                      HoldCase{"BreakKeysEndTheProgramWhileAway", "Ack", "EE", true},
                      HoldCase{"BreakKeysEndTheProgramBackToo", "ABc", "E", true},
                      HoldCase{"KeyUpsAlwaysPass", "A^B^", "PP", true},
                      HoldCase{"AwayAgainWantsAnotherKey", "ABxAxBxx", "SSSP", false}),
    zk_test::RowNames{});

}  // namespace
