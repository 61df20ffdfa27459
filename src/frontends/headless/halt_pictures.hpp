// The pictures a run shows while it waits: the keys of every picture the
// screen holds at the headless machine's halts, each once, for the tests
// that look for each picture a front end showed among them.
#pragma once

#include <cstdint>
#include <set>

#include "frontends/headless/headless.hpp"

namespace pc {

class HaltPictures {
 public:
  // Watches the machine's halts from now on (its one halt watcher).
  explicit HaltPictures(HeadlessMachine& machine);
  // The screen as it is now, kept as shown: at the end of a run, the
  // picture the program leaves, which a front end goes on showing.
  void Look();
  // PictureKey of each; a text cursor that shows, in both blink phases.
  const std::set<std::uint32_t>& Keys() const { return keys_; }

 private:
  std::set<std::uint32_t> keys_;
  std::uint64_t generation_ = 0;
  Picture picture_;
};

}  // namespace pc
