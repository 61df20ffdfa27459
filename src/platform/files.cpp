// DOS's file services, handed over to the run's input: the host's file
// service, written down while recording, or a replay's own files in memory.
#include "platform/machine_state.hpp"
#include "platform/run_input.hpp"

namespace pc {
using namespace detail;

std::optional<std::size_t> ReadFile(const std::string& name, std::span<std::uint8_t> bytes) {
  DeliverDue();
  return run_input::ReadFile(name, bytes);
}

bool SaveFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  DeliverDue();
  return run_input::SaveFile(name, bytes);
}

}  // namespace pc
