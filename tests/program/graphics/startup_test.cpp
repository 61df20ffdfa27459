/*
 * Runs StartGraphics on headless machines whose display cannot do the graphics mode, then on one
 * with the default display. In the failure cases the program must write its message, wait for the
 * scripted key and end with code 0 inside the call, back in text mode. The last test goes through
 * StartGraphics and StopGraphics in turn and checks the mode after each.
 */
#include "program/graphics/startup.hpp"

#include <gtest/gtest.h>

#include <string>

#include "frontends/headless/headless.hpp"
#include "support/case_names.hpp"

namespace {

using zk_test::PrintTo;

struct FailureCase {
  const char* name;
  pc::HeadlessDisplay display;
  const char* message;
};

class GraphicsCannotStart : public ::testing::TestWithParam<FailureCase> {};

TEST_P(GraphicsCannotStart, MessageThenEndAfterKey) {
  const FailureCase c = GetParam();
  pc::HeadlessConfig config;
  config.display = c.display;
  pc::HeadlessMachine m(config);
  constexpr std::int64_t kKeyAt = 200000;
  m.TypeKeyAt(kKeyAt, pc::KeyChar('x'));
  // Not 3 beforehand, so the check for 3 at the end shows that the failed start set it.
  VideoMode = 0x0902;  // as an earlier run in this process left it
  bool wentOn = false;
  pc::RunResult r = m.Run([&] {
    StartGraphics();
    // Reached only if StartGraphics returns, which a failed start must not do.
    wentOn = true;
  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_FALSE(wentOn);
  // The end may not come before the key does, which shows that the program waited for it.
  EXPECT_GE(pc::ElapsedClocks(), kKeyAt);
  EXPECT_EQ(r.standardOutput,
            std::string("\n\r ") + c.message + "\n\r\n\r" + "          Konec libovolnou klavesou.");
  EXPECT_EQ(VideoMode, 3);
  EXPECT_EQ(pc::CurrentVideoMode(), pc::kBiosTextMode);
}

INSTANTIATE_TEST_SUITE_P(
    Displays, GraphicsCannotStart,
    ::testing::Values(FailureCase{.name = "NoGraphics",
                                  .display = pc::HeadlessDisplay::NoGraphics,
                                  .message = "Mate vubec grafickou kartu?"},
                      FailureCase{
                          .name = "NoVgaMode",
                          .display = pc::HeadlessDisplay::NoVgaMode,
                          .message = "Nepovedlo se spustit graficky rezim. Vase graficka karta zrejme neni "
                                     "kompatibilni s VGA."}),
    zk_test::RowNames{});

TEST(Graphics, StartEntersVgaAndStopReturnsToTextMode) {
  pc::HeadlessMachine m;
  pc::RunResult r = m.Run([&] {
    StartGraphics();
    EXPECT_EQ(VideoMode, 0x0902);
    EXPECT_EQ(pc::CurrentVideoMode(), pc::kBiosVgaMode);
    StopGraphics();
    EXPECT_EQ(VideoMode, 3);
    EXPECT_EQ(pc::CurrentVideoMode(), pc::kBiosTextMode);
  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.standardOutput, "");
}

}  // namespace
