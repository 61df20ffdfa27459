// The VGA colour DAC: 256 registers of three 6-bit values, written through an
// index port and a data port.
#include "platform/machine_state.hpp"

namespace pc {
using namespace detail;

namespace detail {

void DacOut(std::uint16_t port, std::uint8_t value) {
  if (port == kDacWriteIndexPort) {
    M.dacIndex = value;
    M.dacComponent = 0;
    return;
  }
  M.dacLatch[static_cast<std::size_t>(M.dacComponent++)] = value & 63;
  if (M.dacComponent == 3) {
    M.dac[M.dacIndex] = M.dacLatch;
    ++M.dacIndex;  // on to the next register, wrapping at 256
    M.dacComponent = 0;
    ++M.dacWrites;
    ++M.generation;
  }
}

// The standard EGA colours the BIOS loads into DAC registers 0..63 on a mode
// set: bits 0-2 blue/green/red at two thirds, bits 3-5 at one third.
void LoadStandardColours() {
  for (std::size_t r = 0; r < M.dac.size(); ++r) {
    if (r >= 64) {
      M.dac[r] = {0, 0, 0};
      continue;
    }
    auto level = [r](int primary, int secondary) {
      return static_cast<std::uint8_t>(((r >> primary) & 1U) * 42 + ((r >> secondary) & 1U) * 21);
    };
    M.dac[r] = {level(2, 5), level(1, 4), level(0, 3)};
  }
  ++M.generation;
}

}  // namespace detail

const DacArray& DacRegisters() {
  return M.dac;
}

std::uint64_t DacRegisterWrites() {
  return M.dacWrites;
}

}  // namespace pc
