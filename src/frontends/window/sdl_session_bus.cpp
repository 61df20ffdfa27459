#include "frontends/window/sdl_session_bus.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace pc::sdl {

void KeepSessionBusFromStarting() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != 0) return;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != 0) {
    struct stat bus {};
    if (stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode)) return;
  }
  // No transport of this name exists: libdbus fails to connect, quietly.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace pc::sdl
