// A machine in the 640 x 480 graphics mode, and helpers to look at its video
// memory, for the drawing tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "platform/machine.hpp"
#include "platform/platform.hpp"
#include "program/graphics/drawing.hpp"

namespace screen {

inline constexpr int kW = 640;
inline constexpr int kH = 480;

inline std::uint8_t At(int x, int y) {
  return pc::VideoMemory()[y * kW + x];
}
inline void Fill(std::uint8_t colour) {
  std::memset(pc::VideoMemory(), colour, kW * kH);
}
inline std::vector<std::uint8_t> Snapshot() {
  return {pc::VideoMemory(), pc::VideoMemory() + kW * kH};
}

// Pixels outside [x1, x2] x [y1, y2] that differ from before.
inline int ChangedOutside(const std::vector<std::uint8_t>& before, int x1, int y1, int x2, int y2) {
  int changed = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (x >= x1 && x <= x2 && y >= y1 && y <= y2) continue;
      if (At(x, y) != before[static_cast<std::size_t>(y * kW + x)]) ++changed;
    }
  }
  return changed;
}

inline int CountChanged(const std::vector<std::uint8_t>& before) {
  return ChangedOutside(before, 0, 0, -1, -1);
}

// Starts graphics the way the game does, on a fresh machine.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ResetMachine(machine_);
    ASSERT_GE(RegisterDriver(VgaDriver), 0);
    int driver = VGA;
    int mode = VGAHi;
    InitGraph(driver, mode, PString());
    ASSERT_EQ(GraphResult(), grOk);
  }
  void TearDown() override { pc::SetRandomHook(nullptr); }

  pc::HeadlessMachine machine_;
};

}  // namespace screen
