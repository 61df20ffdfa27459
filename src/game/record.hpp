// The best score, kept in the record file in the current directory.
#pragma once

#include <cstdint>
#include <string>

extern std::string RecordFile;  // bound to "ZIRKOVAN.REK" at start-up
extern std::uint16_t BestScore;

void BindRecordFile();
void LoadRecord();
void SaveRecord(std::uint16_t score);
void ShowRecordScreen();
void ShowNewRecord(std::uint16_t score);
