// The best score, kept in the record file in the current directory.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kRecordFileName = "ZIRKOVAN.REK";  // in the current directory
extern std::string RecordFile;                                  // bound to it at start-up
extern std::uint16_t BestScore;

void BindRecordFile();
void LoadRecord();
void SaveRecord(std::uint16_t score);
void ShowRecordScreen();
void ShowNewRecord(std::uint16_t score);
