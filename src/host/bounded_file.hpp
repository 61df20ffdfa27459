// The one reader for text files a player hands the program (input records,
// scripts, the desktop's folder settings): only a regular file is read, and
// only up to a bound, so neither a FIFO, a device nor a huge or endless file
// can stall the program or fill its memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace pc::host {

enum class FileRead {
  Read,        // text holds the whole file
  Missing,     // no such file (errno says why it could not be opened)
  NotRegular,  // a folder, FIFO, socket or device: never read or waited on
  TooLarge,    // more than maxBytes: text holds the first maxBytes of them
  Failed,      // it could not be opened or read (errno says why)
};

// Opens without blocking (O_NONBLOCK), looks with fstat, then reads at most
// maxBytes + 1 bytes, so a file that grows meanwhile is still bounded.
FileRead ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& text);

// A few words for a message: "not a regular file", "larger than 65536 bytes", ...
std::string FileReadProblem(FileRead result, std::size_t maxBytes);

}  // namespace pc::host
