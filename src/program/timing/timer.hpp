// The fast tick timer: interval timer at twenty times its standard rate,
// TickCounter counting 3 units (0.9152 ms each) per tick while it runs.
#pragma once

#include <cstdint>

extern volatile std::uint16_t TickCounter;
extern volatile bool TimerRunning;

void InitTimer();  // module start: exit procedure chained, vector 8 taken, rate x20
void StartTimer();
void WaitTimer(std::uint16_t n);
bool TimerReached(std::uint16_t n);
void StopTimer();
