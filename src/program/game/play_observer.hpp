// Test hook into a running game: lets a test look at (and arrange) the game
// state at three fixed moments. The game itself never sets it.
#pragma once

#include <cstdint>
#include <functional>

enum class PlayMoment : std::uint8_t {
  SetUpDone,  // the garden is laid out and faded in, the timer started; no frame yet
  FrameDone,  // a frame's step is complete, just before the Esc test
  GameOver,   // a death or Esc has ended the play, just before the record check
};

extern std::function<void(PlayMoment)> PlayObserver;
