// Where a recording's lines go (run_input.hpp), each as soon as it is known,
// so a run that ends badly still leaves its keys behind. The host's
// recording file is one; tests keep the lines in memory.
#pragma once

#include <string_view>

namespace pc {

class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  virtual void WriteLine(std::string_view line) = 0;
};

}  // namespace pc
