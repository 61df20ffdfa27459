// A rehearsed run replayed on the headless machine: the keys the script
// typed, at the virtual times it typed them.
#pragma once

#include <cstdint>
#include <vector>

#include "frontends/headless/headless.hpp"
#include "game_script.hpp"

namespace bench {

struct Replay {
  RunPlan plan;
  std::vector<TypedKey> keys;
  int steps = 0;  // steps of the one game, Esc included
};

// One game of at least `steps` steps, then "konec".
bool PrepareReplay(int steps, Replay& replay);

inline void TypeReplayKeys(pc::HeadlessMachine& machine, const Replay& replay) {
  for (const TypedKey& k : replay.keys) {
    const __int128 scaled = static_cast<__int128>(k.atNanos) * pc::kPitInputHz;
    machine.TypeKeyAt(static_cast<std::int64_t>((scaled + kNanosPerSecond - 1) / kNanosPerSecond), k.key);
  }
}

}  // namespace bench
