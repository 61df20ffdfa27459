// What a read of one of the program's files found and what a save of it came
// to, as the host tells them: the facts from outside that a recording writes
// down, so that its replay's own file behaves as the run's did.
#pragma once

#include <cstdint>

namespace pc {

enum class FileFound : std::uint8_t {
  Missing,   // nothing under the name: a save makes the file
  File,      // the program's file, read
  ReadOnly,  // a regular file without any write permission: read as none, never written
  Unusable,  // anything else the program may not use: no regular file, a link it may not
             // follow, a file it cannot open for update
};

enum class FileSaved : std::uint8_t {
  Written,
  Refused,  // nothing was written: no file the program may write, or none could be made there
  Failed,   // the writing did not complete (a full disk, a size limit); the file holds what it held
};

}  // namespace pc
