// What the splash shows: the game's name in large letters and one line
// about it.
#include "program/textmode/splash.hpp"
#include "program/textmode/texts.hpp"

// The rows are padded with spaces to their stored lengths; the padding shows
// nothing on the black screen.
constexpr std::array<PString, 7> SplashLogo = {
    "0000000  000000  000000   00   00   00000   00   00    000    00   00  ",
    "     00    00    00   00  00  00   00   00  00   00   00 00   000  00",
    "    00     00    00   00  00 00    00   00  00   00  00   00  0000 00      ",
    "   00      00    000000   0000     00   00  00   00  00   00  00 0000       ",
    "  00       00    00  00   00 00    00   00   00 00   0000000  00  000      ",
    " 00        00    00   00  00  00   00   00    000    00   00  00   00      ",
    "0000000  000000  00   00  00   00   00000      0     00   00  00   00        ",
};

// Red through yellow and green to blue, top to bottom.
constexpr std::array<std::uint8_t, 7> SplashLogoColours = {4, 12, 14, 10, 2, 1, 9};

// The Czech credit line; the splash shows the one of the table in use.
const PString& SplashCredit = CzechTexts.splashCredit;
