// The folders the game runs in: the per-user data folder, created on first
// use, and entering a folder. The places and the rules are the system's
// (host/posix/folders.cpp: the base directory rules; host/windows/folders.cpp:
// the roaming application data folder).
#pragma once

#include <optional>
#include <string>

namespace pc::host {

// How the help text names the per-user folder, and where it usually is
// (literals, for the options table's texts).
// The settings file likewise.
#ifdef _WIN32
#define ZK_USER_FOLDER_NAME "%APPDATA%\\Zirkovan"
#define ZK_USER_FOLDER_USUALLY "C:\\Users\\NAME\\AppData\\Roaming\\Zirkovan"
#define ZK_SETTINGS_FILE_NAME "%APPDATA%\\Zirkovan\\zirkovan.conf"
#define ZK_SETTINGS_FILE_USUALLY "C:\\Users\\NAME\\AppData\\Roaming\\Zirkovan\\zirkovan.conf"
#define ZK_WINDOW_STATE_NAME "%LOCALAPPDATA%\\Zirkovan\\window"
#else
#define ZK_USER_FOLDER_NAME "$XDG_DATA_HOME/zirkovan"
#define ZK_USER_FOLDER_USUALLY "~/.local/share/zirkovan"
#define ZK_SETTINGS_FILE_NAME "$XDG_CONFIG_HOME/zirkovan/zirkovan.conf"
#define ZK_SETTINGS_FILE_USUALLY "~/.config/zirkovan/zirkovan.conf"
#define ZK_WINDOW_STATE_NAME "$XDG_STATE_HOME/zirkovan/window"
#endif

// The per-user data folder, or nothing (with the reason in *whyNot) when
// the environment gives no place for it. *mustExist: the part of it that is
// never made (the home folder).
std::optional<std::string> UserDataFolder(std::string* whyNot = nullptr, std::string* mustExist = nullptr);

// The per-user state folder, for what the program keeps of itself between
// runs (the window's place): $XDG_STATE_HOME/zirkovan, by default
// ~/.local/state/zirkovan; %LOCALAPPDATA%\Zirkovan on Windows. Nothing when
// the environment gives no place for it.
std::optional<std::string> UserStateFolder();

// Creates every missing folder on the way below mustExist (private to the
// user where the system has modes) and checks that files can be written in
// the last one. Returns the error message when it cannot.
std::optional<std::string> MakeWritableFolder(const std::string& path, const std::string& mustExist = "");

// Makes the folder the current one; the error message when it cannot.
std::optional<std::string> EnterFolder(const std::string& path);

// Whether a save of the file named in the current folder could succeed: it
// is a regular file the user may write, or it is missing and the folder
// takes new files.
bool SaveCouldSucceed(const std::string& name);

}  // namespace pc::host
