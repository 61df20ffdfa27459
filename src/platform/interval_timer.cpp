// The interval timer's counter 0: a control byte, then the divisor low byte
// first; a divisor of 0 means 65536.
#include "platform/machine_state.hpp"

namespace pc {
using namespace detail;

void detail::PitOut(std::uint16_t port, std::uint8_t value) {
  if (port == kPitControlPort) {
    if ((value >> 6) == 0 && ((value >> 4) & 3) != 0) {  // counter 0, not a latch command
      M.pitControl = value;
      M.pitExpectHigh = false;
    }
    return;
  }
  if (!M.pitExpectHigh) {
    M.pitLow = value;
    M.pitExpectHigh = true;
  } else {
    std::uint32_t count = static_cast<std::uint32_t>(M.pitLow) | (static_cast<std::uint32_t>(value) << 8);
    M.divisor = count == 0 ? kStandardDivisor : count;
    M.pitExpectHigh = false;
    M.nextTickAt = M.now + M.divisor;
  }
}

std::uint32_t PitDivisor() {
  return M.divisor;
}

std::uint8_t PitLastControlByte() {
  return M.pitControl;
}

}  // namespace pc
