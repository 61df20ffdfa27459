// A test fixture with its own X server, skipped where the tools are missing.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "x11_harness.hpp"

namespace e2e {

class XvfbTest : public ::testing::Test {
 protected:
  // Derived fixtures call this first and stop when the test was skipped or failed.
  void SetUp() override {
    if (const std::string missing = Xvfb::MissingTools(); !missing.empty()) {
      GTEST_SKIP() << "window tests need an X server and tools that are not installed: " << missing
                   << " (apt-get install xvfb xdotool x11-apps)";
    }
    xvfb_ = std::make_unique<Xvfb>();
    ASSERT_TRUE(xvfb_->Running()) << "Xvfb did not start";
  }
  bool Ready() const { return !IsSkipped() && !HasFatalFailure(); }

  std::unique_ptr<Xvfb> xvfb_;
};

}  // namespace e2e
