// Windows has no session bus for SDL to start.
#include "frontends/window/sdl_session_bus.hpp"

namespace pc::sdl {

void KeepSessionBusFromStarting() {}

}  // namespace pc::sdl
