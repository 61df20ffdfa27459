// Where the program's files (pc::ReadFile, pc::SaveFile) are kept: the
// machine's own interface, which the program that runs it fills in with the
// host's files (host/host_files.hpp on the desktop) or the page's storage
// (frontends/browser/web_files.cpp). A replay keeps its own files in memory
// instead (run_input.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_outcomes.hpp"

namespace pc {

class FileStore {
 public:
  virtual ~FileStore() = default;
  // Reads the start of the program's file into bytes; with FileFound::File,
  // length is the number of bytes read (fewer at the file's end).
  virtual FileFound Read(const std::string& name, std::span<std::uint8_t> bytes, std::size_t& length) = 0;
  // Makes the file hold exactly `bytes` (at most kSmallFileBytes).
  virtual FileSaved Save(const std::string& name, std::span<const std::uint8_t> bytes) = 0;
};

// The store the program's files are in from now on; nullptr (as at start):
// none, every file missing and every save refused.
void UseFileStore(FileStore* store);
FileStore* CurrentFileStore();

// The bytes the program can read from the file (at most kSmallFileBytes),
// or nothing when it finds no file of its own under the name: what tests
// and tools look at from outside.
std::optional<std::vector<std::uint8_t>> SnapshotFile(FileStore& store, const std::string& name);

}  // namespace pc
