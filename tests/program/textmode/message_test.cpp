/*
 * Runs ShowTextMessage on a headless machine with keys scripted at virtual times, and checks the
 * text written, the exit code and whether the call came back. Mode 0 waits for a key and ends the
 * program, mode 1 waits for a key and returns, and the higher modes tested ask a question answered
 * by A or N. ShowWith does the common run: it queues the keys, starts the program and gathers an
 * Outcome, whose flags are set after the call and so tell a return from an end.
 */
#include "program/textmode/message.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "program/timing/console_keys.hpp"
#include "program/timing/timer.hpp"
#include "program/timing/timer_probe.hpp"
#include "support/case_names.hpp"

namespace {
using zk_test::PrintTo;

const std::string kOpening = "\n\r ";
const std::string kClosing = "\n\r\n\r";
const std::string kFinal = "\n\r";
const std::string kFatalPrompt = "          Konec libovolnou klavesou.";
const std::string kContinuePrompt = "          Pokracujte libovolnou klavesou.";
const std::string kAskPrompt = "          Chcete pokracovat? (A/N)";

// Later than the last of kIgnoredKeys, at 7000, so an end time at or past this shows that the
// earlier keys did not end the wait.
constexpr std::int64_t kAnswerAt = 100000;

struct Timed {
  std::int64_t at;
  pc::Key key;
};

// One run: the message shown with the keys scripted; whether it returned,
// and the virtual time at which the program last looked (its end or return).
struct Outcome {
  pc::RunResult run;
  bool returned = false;
  // Starts true, so a run that never came back from the message cannot pass for one that emptied
  // the key queue.
  bool keyLeftWaiting = true;
  std::int64_t endedAt = -1;
};

// RecordEndTime takes no arguments and so leaves the time here. It is set to -1 before a run that
// checks it, so that a time from an earlier run cannot pass.
std::int64_t endedAt = -1;
void RecordEndTime() {
  endedAt = pc::ElapsedClocks();
}

Outcome ShowWith(const std::string& text, std::uint8_t mode, const std::vector<Timed>& keys,
                 pc::HeadlessConfig config = {}) {
  pc::HeadlessMachine m(config);
  for (const Timed& k : keys) m.TypeKeyAt(k.at, k.key);
  Outcome o;
  endedAt = -1;
  o.run = m.Run([&] {
    // Installed before the message, because a fatal message or an N answer ends the program inside
    // the call and the lines after it do not run.
    pc::SetExitProc(RecordEndTime);
    ShowTextMessage(PString(text), mode);
    o.returned = true;
    o.keyLeftWaiting = KeyPressed();
  });
  o.endedAt = endedAt;
  return o;
}

std::string Letters(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

// The composed message is cut at 255 characters: the opening's 3, then the
// text, then whatever of the 4-byte closing still fits.
struct LayoutCase {
  std::size_t length;
  std::size_t textKept;
  std::string closingKept;
  std::string Name() const { return "len" + std::to_string(length); }
};

class MessageLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(MessageLayout, ComposedStringCutAt255) {
  const LayoutCase c = GetParam();
  const std::string text = Letters(c.length);
  Outcome o = ShowWith(text, 1, {{kAnswerAt, pc::KeyChar('q')}});
  ASSERT_EQ(o.run.exitCode, 0);
  EXPECT_TRUE(o.returned);
  // The prompt and the final line break come whole even when the message was cut, so they do not
  // count toward the 255.
  EXPECT_EQ(o.run.standardOutput,
            kOpening + text.substr(0, c.textKept) + c.closingKept + kContinuePrompt + kFinal);
}

// With 249 letters, 3 + 249 leaves room for 3 of the closing's 4 characters; with 255, the text
// itself loses its last 3 and no closing remains.
INSTANTIATE_TEST_SUITE_P(
    Lengths, MessageLayout,
    ::testing::Values(LayoutCase{.length = 0, .textKept = 0, .closingKept = "\n\r\n\r"},
                      LayoutCase{.length = 248, .textKept = 248, .closingKept = "\n\r\n\r"},
                      LayoutCase{.length = 249, .textKept = 249, .closingKept = "\n\r\n"},
                      LayoutCase{.length = 251, .textKept = 251, .closingKept = "\n"},
                      LayoutCase{.length = 252, .textKept = 252, .closingKept = ""},
                      LayoutCase{.length = 255, .textKept = 252, .closingKept = ""}),
    zk_test::RowNames{});

TEST(ShowTextMessage, FatalEndsWithZeroAfterKeyWithoutFinalLineBreak) {
  pc::HeadlessMachine m;
  m.TypeKeyAt(kAnswerAt, pc::KeyChar('x'));
  bool returned = false;
  pc::RunResult r = m.Run([&] {
    // The recorder goes in before InitTimer, and the checks below expect it to find the timer
    // already restored.
    timer_probe::InstallExitRecorder();
    InitTimer();
    ShowTextMessage("abc", 0);
    returned = true;
  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(returned);
  EXPECT_EQ(r.standardOutput, kOpening + "abc" + kClosing + kFatalPrompt);
  // The end went through the exit chain: the timer is back at its standard rate.
  ASSERT_TRUE(timer_probe::atExit.recorded);
  EXPECT_EQ(timer_probe::atExit.divisor, 65536u);
  EXPECT_EQ(timer_probe::atExit.controlByte, 0x34);
  EXPECT_EQ(timer_probe::atExit.vector8, pc::SystemTimerHandler());
}

TEST(ShowTextMessage, ContinueTakesAWholeExtendedKey) {
  Outcome o = ShowWith("go", 1, {{kAnswerAt, pc::KeyRight()}});
  EXPECT_TRUE(o.returned);
  EXPECT_FALSE(o.keyLeftWaiting);  // the scan code went with the drain
  EXPECT_GE(o.endedAt, kAnswerAt);
}

// Keys that do not answer the question, typed before the answer.
const std::vector<Timed> kIgnoredKeys = {
    {1000, pc::KeyChar('x')}, {2000, pc::KeyChar('Y')}, {3000, pc::KeyEnter()},  {4000, pc::KeyEsc()},
    {5000, pc::KeyUp()},      {6000, pc::KeyDown()},    {7000, pc::KeyChar('1')}};

struct AskCase {
  std::uint8_t mode;
  char answer;
  bool continues;
  std::string Name() const { return "mode" + std::to_string(mode) + "_" + std::string(1, answer); }
};

class AskMessage : public ::testing::TestWithParam<AskCase> {};

TEST_P(AskMessage, OnlyAOrNAnswers) {
  const AskCase c = GetParam();
  std::vector<Timed> keys = kIgnoredKeys;
  keys.push_back({kAnswerAt, pc::KeyChar(c.answer)});
  Outcome o = ShowWith("sure?", c.mode, keys);
  EXPECT_EQ(o.run.exitCode, 0);
  EXPECT_EQ(o.returned, c.continues);
  EXPECT_GE(o.endedAt, kAnswerAt);
  // Only a run that continues writes the final line break; N ends the program straight after the
  // prompt.
  EXPECT_EQ(o.run.standardOutput, kOpening + "sure?" + kClosing + kAskPrompt + (c.continues ? kFinal : ""));
}

INSTANTIATE_TEST_SUITE_P(Answers, AskMessage,
                         ::testing::Values(AskCase{.mode = 2, .answer = 'a', .continues = true},
                                           AskCase{.mode = 2, .answer = 'A', .continues = true},
                                           AskCase{.mode = 2, .answer = 'n', .continues = false},
                                           AskCase{.mode = 2, .answer = 'N', .continues = false},
                                           AskCase{.mode = 3, .answer = 'a', .continues = true},
                                           AskCase{.mode = 3, .answer = 'N', .continues = false},
                                           AskCase{.mode = 255, .answer = 'A', .continues = true}),
                         zk_test::RowNames{});

class TypedBeforeCall : public ::testing::TestWithParam<std::uint8_t> {};

// The waiting 'a' would let mode 2 go on at once, and either waiting key would satisfy modes 0 and
// 1, so an end before kAnswerAt means that old keys were not dropped.
TEST_P(TypedBeforeCall, DoesNotAnswer) {
  const std::uint8_t mode = GetParam();
  pc::HeadlessMachine m;
  m.TypeKeyNow(pc::KeyChar('a'));
  m.TypeKeyNow(pc::KeyLeft());
  m.TypeKeyAt(kAnswerAt, pc::KeyChar('n'));
  endedAt = -1;
  pc::RunResult r = m.Run([&] {
    pc::SetExitProc(RecordEndTime);
    ASSERT_TRUE(KeyPressed());
    ShowTextMessage("x", mode);
    // Reached in mode 1 only; in mode 0, and in mode 2 where 'n' is the answer, the exit procedure
    // records the time.
    RecordEndTime();
  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_GE(endedAt, kAnswerAt);
}

INSTANTIATE_TEST_SUITE_P(Modes, TypedBeforeCall, ::testing::Values(0, 1, 2), zk_test::NumberNames{"Mode"});

TEST(ShowTextMessage, AskEndsWithZeroWhenInputHasEnded) {
  pc::HeadlessConfig config;
  config.inputEndsAfterScript = true;
  Outcome o = ShowWith("sure?", 2, {{1000, pc::KeyChar('x')}}, config);
  // With no answer left to come, the call must end as it does for N rather than wait until the run
  // times out.
  EXPECT_FALSE(o.run.timedOut);
  EXPECT_EQ(o.run.exitCode, 0);
  EXPECT_FALSE(o.returned);
  EXPECT_EQ(o.run.standardOutput, kOpening + "sure?" + kClosing + kAskPrompt);
}

TEST(ShowTextMessage, BreakKeyTypedBeforeEndsWith255BeforeWriting) {
  pc::HeadlessMachine m;
  m.TypeKeyNow(pc::KeyCtrlC());
  pc::RunResult r = m.Run([&] { ShowTextMessage("x", 1); });
  EXPECT_EQ(r.exitCode, 255);
  // The empty output shows that waiting keys are read before the opening is written.
  EXPECT_EQ(r.standardOutput, "");
}

}  // namespace
