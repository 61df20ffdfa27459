// The last way out: once the window is closed or a stop signal came, the
// process ends within a deadline even when the program's thread never
// comes back to the platform to end it through its exit procedures.
#pragma once

namespace pc::sdl {

// From the close or the signal to the forced end, exit status 255.
inline constexpr long kExitDeadlineMillis = 1500;

// Sets up the timer; call once, before the first Arm.
void InstallExitDeadline();
// Starts the count, unless it runs already. Safe in a signal handler.
void ArmExitDeadline();
// Stops the count and removes the timer: the program ended in time.
void RemoveExitDeadline();

}  // namespace pc::sdl
