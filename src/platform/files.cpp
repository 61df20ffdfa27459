// DOS's file services, handed over to the host's file service.
#include "platform/file_host.hpp"
#include "platform/machine_state.hpp"

namespace pc {
using namespace detail;

std::optional<std::size_t> ReadFile(const std::string& name, std::span<std::uint8_t> bytes) {
  DeliverDue();
  return host::ReadFile(name, bytes);
}

bool SaveFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  DeliverDue();
  return host::SaveFile(name, bytes);
}

}  // namespace pc
