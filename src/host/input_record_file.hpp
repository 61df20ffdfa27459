// An input record read from a file a player names: a regular file of at most
// kMaxRunFileBytes (host/bounded_file.hpp), then parsed by the machine's
// reader (platform/input_record.hpp).
#pragma once

#include <filesystem>
#include <string>

#include "platform/input_record.hpp"

namespace pc::host {

// On failure error says where and why, the file's name first.
bool ReadInputRecord(const std::filesystem::path& path, InputRecord& record, std::string& error);

}  // namespace pc::host
