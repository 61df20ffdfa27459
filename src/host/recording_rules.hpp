// What a recording's file (recording_file.hpp) is on every host, kept once
// for the systems' implementations (posix/ and windows/recording_file.cpp):
// its words and how much of a file it reads to see whether it may go over
// it. Not for the file's callers.
#pragma once

#include <cstddef>
#include <string>

namespace pc::host::recording {

// How many of a file's first bytes are read to see whether it is a
// recording (pc::StartsAsInputRecord).
constexpr std::size_t kStartBytes = 64;
// How many temporary names (".NAME.PROCESS-ATTEMPT") are tried before a
// recording gives up.
constexpr int kMaxTemporaryTries = 100;

// "PATH: why".
inline std::string Said(const std::string& path, const char* why) {
  return path + ": " + why;
}

// The refusal of a path that holds anything but a recording of the user's.
inline std::string NotARecording(const std::string& path) {
  return Said(path, "is not a recording of yours; a recording goes only over one");
}

// The refusal of a path that holds anything but a file of the user's.
inline std::string NotAFileOfYours(const std::string& path) {
  return Said(path, "is not a file of yours; a picture goes only over one");
}

inline std::string ReadOnly(const std::string& path) {
  return Said(path, "is read-only; nothing goes over it");
}

inline std::string NamesNoFile(const std::string& path) {
  return Said(path, "names no file");
}

}  // namespace pc::host::recording
