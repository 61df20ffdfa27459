// The program's small files on the host's disk (host/posix/host_files.cpp,
// host/windows/host_files.cpp), and the machine's file store made of them,
// which each desktop program hands the machine (pc::UseFileStore).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/file_store.hpp"

namespace pc::host {

// Reads the start of the program's file into bytes; with FileFound::File,
// length is the number of bytes read (fewer at the file's end).
FileFound ReadFile(const std::string& name, std::span<std::uint8_t> bytes, std::size_t& length);
FileSaved SaveFile(const std::string& name, std::span<const std::uint8_t> bytes);

FileStore& ProgramFiles();

}  // namespace pc::host
