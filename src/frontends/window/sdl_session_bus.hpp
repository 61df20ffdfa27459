// The desktop's session bus, used where one runs and never started by the
// game where none does.
#pragma once

namespace pc::sdl {

// SDL's video start connects to the session bus (to inhibit the screen saver
// and for input methods). Where no bus runs, libdbus "autolaunches" one: a
// dbus-launch and a dbus-daemon that outlive the game for as long as the X
// server runs, and that can keep the window waiting for seconds when HOME is
// unusable. So where no bus can be found, the bus address is set to one that
// cannot be connected to: SDL then goes without, as it does on a system
// without D-Bus. A bus named in DBUS_SESSION_BUS_ADDRESS or found at
// $XDG_RUNTIME_DIR/bus (the user's bus under systemd) is used as ever. Call
// before any thread exists: it may change the environment.
void KeepSessionBusFromStarting();

}  // namespace pc::sdl
