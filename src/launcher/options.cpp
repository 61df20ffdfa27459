/*
 * Parses the command line and the settings file's lines through one table, whose rows say how an
 * option is spelled, applied, printed and documented. A settings line is first turned into an
 * equivalent option word; such words are applied to one record before argv, so later sources
 * overwrite earlier ones. Beside the settings the record keeps where their values came from, for
 * conflict messages, the printed settings and folder errors. A misuse replaces the whole record by
 * one that carries only its message. The chosen folder is entered in a separate step after
 * parsing, since relative paths are resolved while parsing.
 */
#include "launcher/options.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <system_error>

#include "host/folders.hpp"
#include "host/utf8_paths.hpp"
#include "launcher/option_table.hpp"
#include "launcher/option_words.hpp"
#include "zirkovan_version.hpp"

namespace launcher {
namespace {

// Applies one option to the record; returns what was wrong with its value,
// or an empty text.
using Apply = std::string (*)(Options&, std::string_view value);

// The value in force, as the settings file writes it ("" for none).
using Show = std::string (*)(const Options&);

// What an option is in the settings file: none (an option of one run only),
// a flag (yes or no), or a setting with the option's value.
enum class Use { Run, Flag, Value };

// One row of the table that drives parsing, the settings file, the help and the man page. The
// string views point at literals, so they stay valid for the whole run. A row with `sets` is a
// second spelling of another row's setting: it is accepted everywhere but left out of the printed
// settings and the settings' documentation.
struct OptionRow {
  OptionName option;
  bool path = false;  // a file or folder, made absolute before --dir changes the folder
  // Called without a null check, so each row needs one. It gets the value already made absolute
  // where `path` is set, and "" for an option that takes none.
  Apply apply = nullptr;
  Use use = Use::Run;
  std::string_view sets = {};       // a second name for this setting: the one printed for both
  std::string_view no = {};         // a flag's "= no": this option instead ("": nothing changes)
  std::string_view clears = {};     // the setting this one undoes (the record's folder is one)
  std::string_view comment = {};    // a printed setting's one line: what it does and its values
  std::string_view byDefault = {};  // its default, or what the default means
  // SettingsText calls this without a null check, so a row that is a setting under its own name
  // (not Use::Run, `sets` empty) must have one.
  Show show = nullptr;
  std::string_view manual = {};  // the man page's text after the option's line (roff)
};

std::string YesNo(bool yes) {
  return yes ? "yes" : "no";
}

// Feeds the range check, its message and the help text. The printed comment and the manual text
// spell the 8 out by hand, so they have to change along with it.
constexpr int kMaxScale = 8;
static_assert(kMaxScale == 8, "the scale setting's comment names the bound");

// Joins texts by appending: g++ 12 warns falsely (-Wrestrict) about
// "literal" + std::string once inlined.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

// Takes the whole text or nothing: "4x" stops before its end, "+4" is not a number to from_chars,
// and an overflowing one comes back as an error. 0 is refused because a scale of 0 in the record
// means that none was chosen. The field is written only after every test has passed.
std::string ApplyScale(Options& o, std::string_view value) {
  int n = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (error != std::errc{} || end != value.data() + value.size() || n < 1 || n > kMaxScale) {
    return Join({"a whole number from 1 to ", std::to_string(kMaxScale)});
  }
  o.scale = n;
  return {};
}

// Choosing a drawing mode also chooses the terminal, so --terminal-graphics=sixel works without
// --terminal. On an unknown mode the record stays as it was, and the answer is the list of names,
// which the caller puts after "bad value ... : ".
std::string ApplyTerminalGraphics(Options& o, std::string_view value) {
  if (auto mode = pc::term::ParseGraphicsMode(value)) {
    o.terminalGraphics = *mode;
    o.terminal = true;
    return {};
  }
  // "auto, kitty, ... or none"
  std::string names;
  // The list is built from the table of modes, so a new mode shows up in the message by itself.
  // The last name is recognised by comparison with back(), which relies on the names being
  // distinct.
  for (const auto& [name, mode] : pc::term::kGraphicsModeNames) {
    if (!names.empty()) names += name == pc::term::kGraphicsModeNames.back().name ? " or " : ", ";
    names += name;
  }
  return names;
}

// One of a fixed set of words.
template <typename Value, std::size_t N>
std::string ApplyWord(const std::array<std::pair<std::string_view, Value>, N>& words, Value& field,
                      std::string_view value, std::string_view choices) {
  // The comparison is exact, so "Sharp" does not match "sharp". With no match the field keeps its
  // value and the choices come back as the error text.
  for (const auto& [name, word] : words) {
    if (name == value) {
      field = word;
      return {};
    }
  }
  return std::string(choices);
}

// The way back from a value to its word, for printing. The view points into the word table; a
// value with no entry gives an empty view.
template <typename Value, std::size_t N>
std::string_view WordOf(const std::array<std::pair<std::string_view, Value>, N>& words, Value value) {
  for (const auto& [name, word] : words) {
    if (word == value) return name;
  }
  return {};
}

// The choices are spelled out here and not built from kKeyRepeatWords, so a new word has to be
// added in both places.
std::string ApplyKeyRepeat(Options& o, std::string_view value) {
  return ApplyWord(kKeyRepeatWords, o.keyRepeat, value, "off, pc or host");
}

// The record changes only when the word is recognised; otherwise the answer lists the two choices
// for the message.
std::string ApplyLanguage(Options& o, std::string_view value) {
  if (auto language = pc::ParseLanguage(value)) {
    o.language = *language;
    return {};
  }
  return "cs or en";
}

std::string ApplyScaling(Options& o, std::string_view value) {
  return ApplyWord(kScalingWords, o.scaling, value, "sharp, integer or smooth");
}

// keys-up and the others: further keys for one of the game's keys. A key
// may go to one game key only.
template <pc::shared::GameKey kGame>
std::string ApplyKeys(Options& o, std::string_view value) {
  // A list with a problem is refused as a whole, before the record is touched.
  pc::shared::KeyList list = pc::shared::ParseKeyList(value);
  if (!list.problem.empty()) return list.problem;
  constexpr auto kMine = static_cast<std::size_t>(kGame);
  // Looks for each new key among the keys already given to the other game keys. With "keys-up = W"
  // read first, --keys-down=W ends here with "'W' is given to keys-up already", followed by the
  // origin in brackets. The check follows the order of the options: to move W from up to down, a
  // command line must set keys-up to a list without W before it sets keys-down.
  for (std::size_t other = 0; other < o.keys.size(); ++other) {
    // The game key's own old list is about to be replaced, so naming one of its keys again is no
    // conflict.
    if (other == kMine) continue;
    for (pc::shared::HostKey key : list.keys) {
      if (std::find(o.keys[other].begin(), o.keys[other].end(), key) == o.keys[other].end()) continue;
      // This name must equal the option's name in kTable, because `origin` is keyed by it;
      // otherwise the message would lose the place the key came from.
      const std::string name = Join({"keys-", pc::shared::kGameKeyNames[other]});
      const auto from = o.origin.find(name);
      return Join({"'", pc::shared::NameOfKey(key), "' is given to ", name, " already",
                   from != o.origin.end() ? Join({" (", from->second, ")"}) : std::string()});
    }
  }
  // Replaces the list instead of adding to it, so the command line's keys-up discards the keys the
  // settings file gave for up.
  o.keys[kMine] = std::move(list.keys);
  return {};
}

// Prints the list in the form the settings file takes; instantiated per game key so that it fits
// the plain function pointer in the table.
template <pc::shared::GameKey kGame>
std::string ShowKeys(const Options& o) {
  return pc::shared::KeyListText(o.keys[static_cast<std::size_t>(kGame)]);
}

// Every option of the game, in the order of the help text. A new option is
// one row here and a field in Options; a setting also says how the
// settings file writes it, which gives the file, --print-settings and the
// documents their lists. Each row's manual text is its entry in the man
// page's OPTIONS (scripts/settings_docs.sh writes them there).
constexpr std::array kTable = {
    OptionRow{.option = {"help", 'h', "", "show this text and exit"},
              .apply =
                  [](Options& o, std::string_view) {
                    // Only notes the action; reading goes on. Of --help, --version and
                    // --print-settings the last one given therefore counts, and a misuse later on
                    // the line still wins over all of them.
                    o.action = Action::ShowHelp;
                    return std::string();
                  },
              .manual = R"zk(Show a summary of the options, the keys and the exit status, and exit.
)zk"},
    OptionRow{.option = {"version", 0, "", "show the version and exit"},
              .apply =
                  [](Options& o, std::string_view) {
                    o.action = Action::ShowVersion;
                    return std::string();
                  },
              .manual = R"zk(Show the version and exit.
)zk"},
    OptionRow{.option = {"fullscreen", 'f', "", "start full screen"},
              .apply =
                  [](Options& o, std::string_view) {
                    // Shares its field with --window, so the later of the two counts. As `no`
                    // names "window", the line "fullscreen = no" is carried out as --window.
                    o.windowMode = WindowMode::Fullscreen;
                    return std::string();
                  },
              .use = Use::Flag,
              .no = "window",
              .comment = "start full screen: yes or no (window = yes is fullscreen = no; F11 and Alt+Enter "
                         "switch)",
              .byDefault = "no",
              .show = [](const Options& o) { return YesNo(o.windowMode == WindowMode::Fullscreen); },
              .manual = R"zk(Start full screen.
)zk"},
    OptionRow{.option = {"window", 'w', "", "start in a window (the default)"},
              .apply =
                  [](Options& o, std::string_view) {
                    // `sets` files this under "fullscreen", so "window = yes" and "fullscreen =
                    // no" are one setting with one origin, printed once under that name. "window =
                    // no" turns into --fullscreen.
                    o.windowMode = WindowMode::Window;
                    return std::string();
                  },
              .use = Use::Flag,
              .sets = "fullscreen",
              .no = "fullscreen",
              .manual = R"zk(Start in a window (the default).
)zk"},
    OptionRow{
        .option = {"scale", 0, "N",
                   "make the window N times 640 x 480 (1 to {max-scale}; the default\nis the largest that "
                   "fits the screen)"},
        .apply = ApplyScale,
        .use = Use::Value,
        .comment = "the window's size in multiples of 640 x 480: a whole number from 1 to 8",
        .byDefault = "the largest that fits the screen",
        .show = [](const Options& o) { return o.scale == 0 ? std::string() : std::to_string(o.scale); },
        .manual = R"zk(Make the window
.I N
times 640 by 480 pixels, 1 to 8.
The default is the largest whole multiple that fits the screen.
)zk"},
    OptionRow{
        .option =
            {"scaling", 0, "HOW",
             "enlarge the picture HOW: sharp (blend only the\nedges of pixels, filling the screen at 4:3; "
             "the\ndefault), integer (the largest whole multiple,\non black) or smooth (blend throughout)"},
        .apply = ApplyScaling,
        .use = Use::Value,
        .comment = "how the picture is enlarged: sharp (4:3, the pixels' edges blended), integer (whole "
                   "multiples) or smooth",
        .byDefault = "sharp",
        .show = [](const Options& o) { return std::string(WordOf(kScalingWords, o.scaling)); },
        .manual = R"zk(Enlarge the picture in the window, full screen and the browser
.IR HOW :
.B sharp
(the default: the 4:3 size that fills the room, only the edges of the
pixels blended),
.B integer
(the largest whole multiple, centred on black, every pixel a square of
palette colour) or
.B smooth
(linear filtering throughout).
)zk"},
    OptionRow{
        .option = {"key-repeat", 0, "WHO",
                   "what repeats a held key: off (nothing: one key\nper press; the default), pc (the PC's "
                   "keyboard,\n500 ms, then 10.9 a second) or host (the\nsystem's own repeat)"},
        .apply = ApplyKeyRepeat,
        .use = Use::Value,
        .comment = "what repeats a held key: off (nothing), pc (the PC's keyboard: 500 ms, then 10.9 a "
                   "second) or host",
        .byDefault = "off",
        .show = [](const Options& o) { return std::string(WordOf(kKeyRepeatWords, o.keyRepeat)); },
        .manual = R"zk(What repeats a held key.
The keyboard belongs to the emulated PC, so this is one of its settings:
.B off
(the default: a held key is one key press, in every front end and for the
gamepad),
.B pc
(the emulated keyboard repeats by itself as a PC keyboard does after
power\-on: first after 500 ms, then 10.9 keys a second) or
.B host
(the system's own repeat, as it comes).
Repeats the emulated keyboard makes are written by
.B \-\-record\-input
as keys.
The terminal can tell a held key from a repeated one only where it reports
key events; elsewhere it hands over every key it reads.
)zk"},
    OptionRow{.option = {"language", 0, "LANG",
                         "the game's language: cs (Czech, the game as\nit is; the default) or en (English)"},
              .apply = ApplyLanguage,
              .use = Use::Value,
              .comment = "the game's language: cs (Czech, the game as it is) or en (English)",
              .byDefault = "cs",
              .show = [](const Options& o) { return std::string(pc::LanguageName(o.language)); },
              .manual = R"zk(The game's language:
.B cs
(Czech, the game as it is; the default) or
.B en
(English: every text of the game translated to fit the same places, the
front end's own words in English alone).
The system's locale is not followed.
A recording keeps the language it was made in, and its replay shows it.
)zk"},
    OptionRow{.option = {"terminal", 0, "", "play in the terminal even where a display exists"},
              .apply =
                  [](Options& o, std::string_view) {
                    // There is no opposite option, hence no `no` in this row: "terminal = no"
                    // changes nothing in the record and only its origin is noted.
                    o.terminal = true;
                    return std::string();
                  },
              .use = Use::Flag,
              .comment = "play in the terminal even where a display exists: yes or no",
              .byDefault = "no",
              .show = [](const Options& o) { return YesNo(o.terminal); },
              .manual = R"zk(Play in the terminal even where a display exists.
)zk"},
    OptionRow{
        .option = {"terminal-graphics", 0, "MODE",
                   "play in the terminal, drawn as MODE:\nauto (ask the terminal; the default), kitty,\n"
                   "sixel, blocks (colour half blocks) or none"},
        .apply = ApplyTerminalGraphics,
        .use = Use::Value,
        .comment = "play in the terminal, drawn as auto (ask the terminal), kitty, sixel, blocks or none",
        .byDefault = "auto",
        .show =
            [](const Options& o) {
              // Searches the same table the modes are parsed from, so the printed name can be read
              // back.
              for (const auto& [name, mode] : pc::term::kGraphicsModeNames) {
                if (mode == o.terminalGraphics) return std::string(name);
              }
              return std::string();
            },
        .manual = R"zk(Play in the terminal, the 640 x 480 picture drawn as
.IR MODE :
.B auto
(ask the terminal, the default),
.B kitty
(the kitty graphics protocol),
.B sixel
(sixel images),
.B blocks
(Unicode half blocks in 24-bit or 256 colours, at least 80 x 30 cells) or
.B none
(no graphics: the game says so and ends after a key).
)zk"},
    OptionRow{
        .option = {"dir", 0, "DIR",
                   "run in DIR, where the record file is kept\n(default: the current folder)"},
        .path = true,
        .apply =
            [](Options& o, std::string_view value) {
              // The value is absolute by now. `folder` decides which folder is used, so the later
              // of --dir and --user-dir counts, and `clears` drops the other one's origin so that
              // only the winner is printed as given.
              o.folder = Folder::Given;
              o.directory = value;
              return std::string();
            },
        .use = Use::Value,
        .clears = "user-dir",
        .comment = "the folder the record file is kept in (relative to this file's folder)",
        .byDefault = "the current folder",
        .show = [](const Options& o) { return o.folder == Folder::Given ? o.directory : std::string(); },
        .manual = R"zk(Run in the folder
.IR DIR ,
as if the game were started there: the record file is kept in it.
The folder must exist.
Where no record could be saved there (the record file is read\-only, or
missing and no file can be made), the game says so once on standard error
and plays on.
Paths given to other options are taken relative to the folder the program was
started in.
)zk"},
    OptionRow{.option = {"user-dir", 0, "",
                         "run in the per-user folder " ZK_USER_FOLDER_NAME "\n(" ZK_USER_FOLDER_USUALLY
                         "), created when missing"},
              .apply =
                  [](Options& o, std::string_view) {
                    // `directory` may still hold an earlier --dir; it is read only while `folder`
                    // is Folder::Given.
                    o.folder = Folder::User;
                    return std::string();
                  },
              .use = Use::Flag,
              .clears = "dir",
              .comment = "keep the record file in " ZK_USER_FOLDER_NAME ", created when missing: yes or no",
              .byDefault = "no",
              .show = [](const Options& o) { return YesNo(o.folder == Folder::User); },
              .manual = R"zk(Run in the per\-user data folder
.IR $XDG_DATA_HOME/zirkovan ,
by default
.IR ~/.local/share/zirkovan ,
which is created with mode 0700 on first use (the home folder itself is
never made).
The desktop menu entry starts the game this way.
)zk"},
    OptionRow{.option = {"pause-when-inactive", 0, "",
                         "hold still while the window has lost the focus\n(the default)"},
              .apply =
                  [](Options& o, std::string_view) {
                    // The counterpart of --no-pause-when-inactive on the same field: each of the
                    // two rows names the other as its `no`, and the origin is kept under this
                    // row's name for both.
                    o.pauseWhenInactive = true;
                    return std::string();
                  },
              .use = Use::Flag,
              .no = "no-pause-when-inactive",
              .comment = "hold still while the window has lost the focus (always while minimised): yes or no",
              .byDefault = "yes",
              .show = [](const Options& o) { return YesNo(o.pauseWhenInactive); },
              .manual = R"zk(Hold still while the window has lost the focus, the default (see
.BR \-\-no\-pause\-when\-inactive ).
)zk"},
    OptionRow{
        .option = {"no-pause-when-inactive", 0, "",
                   "go on while the window has lost the\nfocus (it always holds still while minimised)"},
        .apply =
            [](Options& o, std::string_view) {
              o.pauseWhenInactive = false;
              return std::string();
            },
        .use = Use::Flag,
        .sets = "pause-when-inactive",
        .no = "pause-when-inactive",
        .manual = R"zk(Let the game go on while its window has lost the keyboard focus.
Without it, the emulated PC holds still while another window has the focus
(once the game's window has had it); it always holds still while the window is
minimised or hidden.
Back, it holds on until a key press or a click, which only ends the hold: the
game neither gets nor records it.
Meanwhile the title says
\(lqZirkovan \- zastaveno \- stisknete klavesu / paused \- press a key\(rq.
Ctrl+C, Ctrl+Break and closing the window still end the game.
)zk"},
    OptionRow{.option = {"keys-up", 0, "KEYS", "further keys for Up, apart by commas (W, KP_8)"},
              .apply = ApplyKeys<pc::shared::GameKey::Up>,
              .use = Use::Value,
              .comment = "further keys that steer up, as the arrow does: key names (W, KP_8), or none",
              .byDefault = "none",
              .show = ShowKeys<pc::shared::GameKey::Up>,
              .manual = R"zk(Further keys that steer up, as the Up arrow does:
.I KEYS
are key names apart by commas (see
.BR "KEY NAMES" ),
such as
.BR "W, KP_8" ,
or
.B none
for no further key.
The arrows, Enter, Esc and P always keep working and cannot be given to
another game key; F11, F12 and the break key are the program's and cannot be
given at all; a key given to two game keys is a misuse (in the settings file,
naming its line).
A recording holds the PC keys the game got, so a run recorded with chosen keys
replays anywhere.
)zk"},
    OptionRow{.option = {"keys-down", 0, "KEYS", "further keys for Down, apart by commas"},
              .apply = ApplyKeys<pc::shared::GameKey::Down>,
              .use = Use::Value,
              .comment = "further keys that steer down, as the arrow does: key names (W, KP_8), or none",
              .byDefault = "none",
              .show = ShowKeys<pc::shared::GameKey::Down>,
              .manual = R"zk(As
.BR \-\-keys\-up ,
further keys for Down.
)zk"},
    OptionRow{.option = {"keys-left", 0, "KEYS", "further keys for Left, apart by commas"},
              .apply = ApplyKeys<pc::shared::GameKey::Left>,
              .use = Use::Value,
              .comment = "further keys that steer left, as the arrow does: key names (W, KP_8), or none",
              .byDefault = "none",
              .show = ShowKeys<pc::shared::GameKey::Left>,
              .manual = R"zk(As
.BR \-\-keys\-up ,
further keys for Left.
)zk"},
    OptionRow{.option = {"keys-right", 0, "KEYS", "further keys for Right, apart by commas"},
              .apply = ApplyKeys<pc::shared::GameKey::Right>,
              .use = Use::Value,
              .comment = "further keys that steer right, as the arrow does: key names (W, KP_8), or none",
              .byDefault = "none",
              .show = ShowKeys<pc::shared::GameKey::Right>,
              .manual = R"zk(As
.BR \-\-keys\-up ,
further keys for Right.
)zk"},
    OptionRow{.option = {"keys-enter", 0, "KEYS", "further keys for Enter, apart by commas"},
              .apply = ApplyKeys<pc::shared::GameKey::Enter>,
              .use = Use::Value,
              .comment = "further keys to choose in the menu (Enter): key names (SPACE, PAD_X), or none",
              .byDefault = "none",
              .show = ShowKeys<pc::shared::GameKey::Enter>,
              .manual = R"zk(As
.BR \-\-keys\-up ,
further keys for Enter.
)zk"},
    OptionRow{.option = {"keys-esc", 0, "KEYS", "further keys for Esc, apart by commas"},
              .apply = ApplyKeys<pc::shared::GameKey::Esc>,
              .use = Use::Value,
              .comment = "further keys to end the game (Esc): key names (SPACE, PAD_Y), or none",
              .byDefault = "none",
              .show = ShowKeys<pc::shared::GameKey::Esc>,
              .manual = R"zk(As
.BR \-\-keys\-up ,
further keys for Esc.
)zk"},
    OptionRow{.option = {"keys-pause", 0, "KEYS", "further keys for P, apart by commas"},
              .apply = ApplyKeys<pc::shared::GameKey::Pause>,
              .use = Use::Value,
              .comment = "further keys to pause the game (P): key names (SPACE, PAD_Y), or none",
              .byDefault = "none",
              .show = ShowKeys<pc::shared::GameKey::Pause>,
              .manual = R"zk(As
.BR \-\-keys\-up ,
further keys for P.
)zk"},
    OptionRow{.option = {"record-input", 0, "FILE",
                         "write the run's keys to FILE, each\nwith the tick it came after, to replay it"},
              .path = true,
              .apply =
                  [](Options& o, std::string_view value) {
                    // Made absolute beforehand, so entering the --dir folder later does not move
                    // the file. Whether it goes together with --replay is judged in Checked, once
                    // everything has been read.
                    o.recordInput = value;
                    return std::string();
                  },
              .manual = R"zk(Write what makes the run repeatable to
.IR FILE :
the time of day it started at, every key with the timer tick after which the
game got it, and what every read and save of the record file came to, in the
window or in the terminal (see
.BR RECORDINGS ).
.I FILE
must be missing or an earlier recording of the player's own that is not
read\-only: anything else (a link, the record file, other files) is refused
before the game starts.
Its folder is reached through links of the player's or root's only, never
through a link another user planted on the way.
The lines go to a temporary file beside it, which takes its place when the
run ends; if a write fails (a full disk) the old file stays and the game
says so on standard error at the end.
A temporary file that a killed run left is taken away by the next recording
of the name.
)zk"},
    OptionRow{
        .option = {"replay", 0, "FILE",
                   "play a run recorded with --record-input again; the\nkeyboard then only ends it (Ctrl+C)"},
        .path = true,
        .apply =
            [](Options& o, std::string_view value) {
              // A replay also silences RecordNote, since such a run saves nothing in the given
              // folder.
              o.replay = value;
              return std::string();
            },
        .manual = R"zk(Play a run recorded with
.B \-\-record\-input
again, in the window or in the terminal, from the same time of day and
against a record file of its own, kept in memory, which behaves as the run's
did: each read finds what the run's read found and each save comes to what
the run's did (a read\-only record reads as 0 and is never written, a failed
save fails again).
The player's record file is neither read nor written.
The keyboard then only ends the run (Ctrl+C, Ctrl+Break, closing the window).
.B zirkovan\-headless \-\-script
plays the same record on a virtual clock.
)zk"},
    OptionRow{.option = {"config", 0, "FILE",
                         "read the settings from FILE instead of\n" ZK_SETTINGS_FILE_NAME
                         " (of this and\n--no-config the last one given counts)"},
              .path = true,
              .apply =
                  [](Options& o, std::string_view value) {
                    o.config = value;
                    // Undoes an earlier --no-config, while --no-config clears the file name, so at
                    // most one of the two is in force. Both are options of one run, so a settings
                    // file cannot name another settings file.
                    o.noConfig = false;
                    return std::string();
                  },
              .manual = R"zk(Read the settings from
.I FILE
instead of
.I $XDG_CONFIG_HOME/zirkovan/zirkovan.conf
(see
.BR FILES );
a missing
.I FILE
is a misuse.
Of
.B \-\-config
and
.B \-\-no\-config
the last one given counts.
)zk"},
    OptionRow{.option = {"no-config", 0, "", "read no settings file"},
              .apply =
                  [](Options& o, std::string_view) {
                    o.noConfig = true;
                    o.config.clear();
                    return std::string();
                  },
              .manual = R"zk(Read no settings file.
)zk"},
    OptionRow{.option = {"forget-window", 0, "",
                         "open the window afresh, not as it was left\n(" ZK_WINDOW_STATE_NAME " is removed)"},
              .apply =
                  [](Options& o, std::string_view) {
                    o.forgetWindow = true;
                    return std::string();
                  },
              .manual = R"zk(Open the window afresh, centred at the scale that fits, not as it was left:
the file
.I $XDG_STATE_HOME/zirkovan/window
(see
.BR FILES )
is removed first, and written anew when the game ends.
)zk"},
    OptionRow{.option = {"print-settings", 0, "",
                         "print the settings in force as a settings file\n(those at their default commented "
                         "out) and exit"},
              .apply =
                  [](Options& o, std::string_view) {
                    // Like --help this only marks the action; options after it are still applied,
                    // so they show in the printed settings wherever they stand on the line.
                    o.action = Action::PrintSettings;
                    return std::string();
                  },
              .manual = R"zk(Print the settings in force, from the settings file and the command line,
as a settings file (see
.BR FILES )
and exit: every setting with a line saying what it does and its values,
those at their default commented out, the others each saying where it came
from.
So
.B "zirkovan \-\-print\-settings \-\-no\-config"
writes a file that changes nothing.
)zk"},
};

// The names alone, for the reader and the help.
constexpr auto kNames = [] {
  // Copied in the table's order, so the row number the reader reports is an index into kTable as
  // well. Sorting or filtering this array would apply the wrong row.
  std::array<OptionName, kTable.size()> names{};
  for (std::size_t i = 0; i < kTable.size(); ++i) names[i] = kTable[i].option;
  return names;
}();

// What the help and the settings text list: on Windows not the terminal's
// options, which are there only to be refused with the reason.
#ifdef _WIN32
constexpr std::size_t kTerminalOptions = 2;
#else
constexpr std::size_t kTerminalOptions = 0;
#endif
// Goes by the name's prefix, so both "terminal" and "terminal-graphics" are dropped where terminal
// options are not listed. A new option whose name starts with "terminal" is dropped too, and has
// to be counted in kTerminalOptions.
constexpr bool Listed(const OptionName& option) {
  return kTerminalOptions == 0 || !option.name.starts_with("terminal");
}
constexpr auto kListed = [] {
  // The size assumes that exactly kTerminalOptions names are left out. If more were left out,
  // empty rows would remain at the end and appear in the help; if fewer, the fill would run past
  // the array, which a constant expression turns into a compile error.
  std::array<OptionName, kNames.size() - kTerminalOptions> listed{};
  std::size_t n = 0;
  for (const OptionName& name : kNames) {
    if (Listed(name)) listed[n++] = name;
  }
  return listed;
}();

// Starts from a fresh record, so nothing applied before the misuse survives: not an earlier
// --help, and no origins either.
Options Misused(std::string problem) {
  Options o;
  o.action = Action::Misuse;
  o.problem = std::move(problem);
  return o;
}

// The name a setting is printed and checked under.
std::string_view SettingOf(const OptionRow& row) {
  // For "window" this gives "fullscreen", for "scale" the name itself. Origins are stored under
  // this name, which makes two spellings count as one setting.
  return row.sets.empty() ? row.option.name : row.sets;
}

// The scale's bound is written once, here in the code.
std::string WithMaxScale(std::string text) {
  // Turns "1 to {max-scale};" into "1 to 8;". Only the first place is filled, and a text without
  // one comes back unchanged.
  constexpr std::string_view kPlace = "{max-scale}";
  const std::size_t at = text.find(kPlace);
  if (at == std::string::npos) return text;
  // Joined, not replaced in place: g++ 12 sees a false overlap (-Wrestrict) there.
  return Join({std::string_view(text).substr(0, at), std::to_string(kMaxScale),
               std::string_view(text).substr(at + kPlace.size())});
}

// Applies argv's options onto the record, noting `origin` for each setting
// given; false at a misuse, the record then saying it.
bool ApplyOptions(Options& options, int argc, char* const* argv, std::string_view origin) {
  // The reader starts getopt afresh, which lets this function run once for each settings word and
  // again for the real command line, all on the same record.
  OptionReader reader(argc, argv, kNames);
  while (reader.Next()) {
    // Valid because kNames has the same order as kTable.
    const OptionRow& row = kTable[reader.Row()];
    std::string value = reader.Value();
    if (row.path) {
      // Relative to the folder the program was started in, which may have
      // been deleted since.
      std::error_code error;
      // The overload with an error code reports a missing current folder as a value instead of
      // throwing. An absolute path needs no current folder and passes even then.
      const std::filesystem::path absolute = std::filesystem::absolute(pc::host::PathOf(value), error);
      if (error) {
        options = Misused(Join({"cannot use '", ShownWord(value), "' for ", Quoted(row.option),
                                ": the current folder is gone (", error.message(), ")"}));
        return false;
      }
      // The path is tidied as text only: "/a/b/../c" becomes "/a/c" without a look at the disk, so
      // links are not resolved and the file need not exist.
      value = pc::host::Utf8Of(absolute.lexically_normal());
    }
    // The row's own rule judges the value. The message below quotes reader.Value(), the word as it
    // was given, and not the absolute path made from it.
    if (std::string problem = row.apply(options, value); !problem.empty()) {
      options = Misused(
          Join({"bad value '", ShownWord(reader.Value()), "' for ", Quoted(row.option), ": ", problem}));
      return false;
    }
    // The newest origin replaces the old one, so a setting given in the file and again on the
    // command line is printed as coming from the command line. Options of one run leave no origin,
    // as they are never printed as settings.
    if (row.use != Use::Run) {
      options.origin.insert_or_assign(std::string(SettingOf(row)), std::string(origin));
      // With "dir" from the file and then --user-dir, the entry for "dir" goes away. Without this,
      // SettingsText would take "dir" for a setting in force and print it with an empty value.
      if (!row.clears.empty()) options.origin.erase(std::string(row.clears));
    }
  }
  // Next() returns false both at the end and at a misuse; only the problem text tells them apart.
  if (!reader.Problem().empty()) {
    options = Misused(reader.Problem());
    return false;
  }
  return true;
}

// What no single option can see: options that do not go together.
Options Checked(Options options) {
  // Runs after all sources have been applied, so it sees the final record whatever the order of
  // the options was. Like the other misuses it hands back a fresh record with just the message.
  if (!options.recordInput.empty() && !options.replay.empty()) {
    return Misused("'--record-input' and '--replay' do not go together");
  }
#ifdef _WIN32
  // The terminal front end speaks to a Unix terminal; Windows' console is
  // not one, and the window runs everywhere there.
  if (options.terminal) {
    // One test covers both options, because ApplyTerminalGraphics sets `terminal` as well. It also
    // catches a settings file that asks for the terminal.
    return Misused(
        "'--terminal' and '--terminal-graphics' need a Unix terminal; on Windows the game plays in its "
        "window");
  }
#endif
  return options;
}

// Used as an origin and also compared against: EnterFolder leaves the place out of its message
// when the folder came from here. The settings' origins have to differ from this text.
constexpr std::string_view kCommandLine = "the command line";

// "zirkovan: what" as "zirkovan: FILE:LINE: what".
std::string Placed(std::string message, std::string_view place) {
  // `place` brings its own ": " at the end, so "zirkovan: no such folder" with "a.conf:3: "
  // becomes "zirkovan: a.conf:3: no such folder". A message with another start is left alone.
  constexpr std::string_view kStart = "zirkovan: ";
  if (!place.empty() && message.starts_with(kStart)) message.insert(kStart.size(), place);
  return message;
}

// Counted first and filled second, because the array's size must be a constant. Both passes use
// the same condition, settings under their own name, and must keep doing so. "window" and
// "no-pause-when-inactive" are left out, being second names.
constexpr auto kSettingDocs = [] {
  constexpr std::size_t count = [] {
    std::size_t n = 0;
    for (const OptionRow& row : kTable) n += row.use != Use::Run && row.sets.empty() ? 1U : 0U;
    return n;
  }();
  std::array<SettingDoc, count> docs{};
  std::size_t i = 0;
  for (const OptionRow& row : kTable) {
    if (row.use != Use::Run && row.sets.empty()) docs[i++] = {row.option.name, row.comment, row.byDefault};
  }
  return docs;
}();

}  // namespace

// Reads the command line alone, with no settings. On failure the record already is the misuse, so
// it is returned without the checks on combinations, which would have nothing to judge.
Options ParseOptions(int argc, char* const* argv) {
  Options options;
  if (!ApplyOptions(options, argc, argv, kCommandLine)) return options;
  return Checked(std::move(options));
}

// Applies the settings file's words one at a time, each under its own origin, and argv last so
// that the command line wins. All go onto one record, which is how a key given to two game keys on
// different lines is found. The first misuse ends the reading; the combinations are checked once,
// at the end.
Options ParseWordsThenCommandLine(std::span<const GivenWord> words, int argc, char* const* argv) {
  Options options;
  for (const GivenWord& given : words) {
    // SettingAsOption gives an empty word for a "no" without an opposite option, such as "terminal
    // = no". Noting the origin makes the printed settings show it as given instead of commented
    // out as a default.
    if (given.word.empty()) {
      // A no that changes nothing, yet was said.
      options.origin.insert_or_assign(given.sets, given.origin);
      continue;
    }
    // getopt takes argv as writable char pointers, so the word is copied from the const list. The
    // array imitates a real argv: a program name, the one option, and a closing null that the
    // count of 2 does not include.
    std::string word = given.word;
    std::array<char*, 3> one = {const_cast<char*>("zirkovan"), word.data(), nullptr};
    if (!ApplyOptions(options, 2, one.data(), given.origin)) return options;
  }
  if (!ApplyOptions(options, argc, argv, kCommandLine)) return options;
  return Checked(std::move(options));
}

// The view refers to a constant array, so it stays valid for the whole run.
std::span<const SettingDoc> SettingDocs() {
  return kSettingDocs;
}

// Turns one "name = value" line into the option word that does the same, the setting it counts as,
// or a problem. "fullscreen = no" gives "--window" under "fullscreen"; "scale = 3" gives
// "--scale=3" under "scale". `folder` is the base for relative paths. Nothing is applied to the
// real record here: the words are meant for ParseWordsThenCommandLine.
SettingLine SettingAsOption(std::string_view name, std::string_view value, std::string_view folder) {
  // The name must match in full, unlike on the command line, where getopt_long also accepts an
  // unambiguous abbreviation.
  const auto* row =
      std::find_if(kTable.begin(), kTable.end(), [&](const OptionRow& r) { return r.option.name == name; });
  if (row == kTable.end()) {
    std::string lower(name);
    // Folds only A to Z, independent of the locale. The folded name serves the hint alone: "Scale"
    // is still refused, with "scale" suggested.
    for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    const auto* near = std::find_if(kTable.begin(), kTable.end(), [&](const OptionRow& r) {
      // Options of one run are not suggested, since their right spelling would be refused here as
      // well.
      return r.use != Use::Run && r.option.name == lower;
    });
    if (near != kTable.end()) {
      return {{}, {}, Join({"unknown setting '", name, "' (names are lower case: ", lower, ")"})};
    }
    return {{}, {}, Join({"unknown setting '", name, "'"})};
  }
  if (row->use == Use::Run)
    return {{}, {}, Join({"'", name, "' is for the command line, not the settings file"})};
  // Tested before the flags, so "fullscreen =" is told that the value is missing and not that it
  // is bad.
  if (value.empty()) return {{}, {}, Join({"no value for '", name, "'"})};
  const std::string sets(SettingOf(*row));
  // A flag takes no value as an option, so yes and no are turned into the choice of a word. Only
  // these two spellings count; "Yes", "on" and "1" are refused.
  if (row->use == Use::Flag) {
    if (value != "yes" && value != "no")
      return {{}, {}, Join({"bad value '", value, "' for '", name, "': yes or no"})};
    if (value == "yes") return {Join({"--", name}), sets, {}};
    // An empty word with a setting name is not an error: the caller notes the origin and changes
    // nothing. In this table it happens for "terminal = no" and "user-dir = no".
    if (row->no.empty()) return {{}, sets, {}};
    // The opposite option does the work: "pause-when-inactive = no" becomes
    // "--no-pause-when-inactive".
    return {Join({"--", row->no}), sets, {}};
  }
  // A path is taken relative to `folder`, not to the folder the program was started in: "../games"
  // with the folder "/home/u/conf" becomes "/home/u/games". An absolute value replaces the folder
  // when joined, so it stays as written.
  std::string given(value);
  if (row->path)
    given = pc::host::Utf8Of((pc::host::PathOf(folder) / pc::host::PathOf(given)).lexically_normal());
  // The option's own rules judge the value, as on the command line.
  std::string word = Join({"--", name, "=", given});
  // Name and value form one word with "=", so a value that starts with a dash cannot be read as
  // another option.
  std::array<char*, 3> argv = {const_cast<char*>("zirkovan"), word.data(), nullptr};
  // A trial on an empty record, to find a bad value while its line is still at hand. Conflicts
  // with other settings do not show here; they come up when the words are applied together.
  Options alone;
  if (!ApplyOptions(alone, 2, argv.data(), kCommandLine)) {
    std::string problem = alone.problem;
    // Rewords the command line's message for the file: "bad value '9' for '--scale': a whole
    // number from 1 to 8" becomes "bad value '9' for 'scale': ...". The part from "': " on is
    // kept; the name loses its dashes, and a path appears as written in the file instead of joined
    // to the folder.
    if (const std::size_t colon = problem.find("': "); colon != std::string::npos) {
      problem =
          Join({"bad value '", ShownWord(value), "' for '", name, std::string_view(problem).substr(colon)});
    }
    return {{}, {}, problem};
  }
  return {std::move(word), sets, {}};
}

std::string HelpText() {
  std::string text =
      "Usage: zirkovan [OPTION]...\n"
      "A caterpillar arcade game: steer a hungry caterpillar through a fenced garden,\n"
      "eat the leaves, take a healing herb before a pile of poison, and keep off the\n"
      "fence and your own body. The game speaks Czech, or English with --language=en.\n"
      "\n"
      "Options:\n";
  // 24 is the column the help texts start in; the line breaks inside the table's help are set by
  // hand to suit it. The scale's bound is filled in afterwards, on the finished text.
  text += WithMaxScale(OptionHelp(kListed, 24));
  text +=
      "\n"
      "Keys:\n"
      "  Up, Down, Enter       choose in the menu\n"
      "  arrow keys            steer the caterpillar\n"
      "  P                     pause the game; the next key goes on\n"
      "  Esc                   end the game\n"
      "  any key               leave the record and story screens, hurry the title\n"
      "  A, N                  yes, no (when a text-mode message asks; Y, N in English)\n"
      "  F11, Alt+Enter        full screen on and off (in the window)\n"
      "  F12, PrintScreen      save a screenshot in the pictures folder (in the window)\n"
      "  Ctrl+Break            end the program at once (Ctrl+C too, except in the menu)\n"
      "\n"
      "The best score is kept in the file ZIRKOVAN.REK in the current folder: the\n"
      "one zirkovan was started in, the one --dir names, or with --user-dir\n" ZK_USER_FOLDER_NAME
      ".\n"
      "\n"
      "Settings are read first from " ZK_SETTINGS_FILE_NAME
      "\n"
      "(" ZK_SETTINGS_FILE_USUALLY
      "), one 'name = value' a line with the long\n"
      "option names ('fullscreen = yes', 'scaling = integer', 'key-repeat = pc');\n"
      "'#' starts a comment, and the command line wins over the file.\n"
      "'zirkovan --print-settings' prints every setting and the values in force.\n"
      "\n"
      "Exit status:\n"
      "  0    the game ended (\"konec\" or \"quit\" in the menu, or after a message)\n"
      "  2    an option or the settings file was misused, or the folder cannot be used\n"
      "  255  Ctrl+Break, Ctrl+C, a closed window or SIGINT, SIGTERM or SIGHUP ended\n"
      "       the program\n";
  return text;
}

// Prints a file that can be read back: first the explanation, then the options that are no
// settings, then each setting with its comment. The values come from the record, while the origins
// decide which lines are in force.
std::string SettingsText(const Options& options) {
  std::string text =
      "# zirkovan.conf: the emulated PC's set-up, kept between runs.\n"
      "#\n"
      "# Zirkovan reads this file before its command line, from\n"
      "#   " ZK_SETTINGS_FILE_NAME
      "\n"
      "#   (usually " ZK_SETTINGS_FILE_USUALLY
      ")\n"
      "# or from the file that --config FILE names; --no-config reads none (of\n"
      "# --config and --no-config, the last one given counts). Options on the\n"
      "# command line win over the file.\n"
      "#\n"
      "# One setting a line, \"name = value\", named as the long options are;\n"
      "# spaces around \"=\" do not matter, and \"#\" starts a comment. Options\n"
      "# without a value on the command line take yes or no here. A line that\n"
      "# cannot be read, a name the game does not know, or a setting given twice\n"
      "# stops the game before it starts, with one message naming this file and\n"
      "# the line (exit status 2). At most 64 KB, in UTF-8 (or UTF-16 with its\n"
      "# byte-order mark).\n"
      "#\n"
      "# 'zirkovan --print-settings' writes the settings in force this way: those\n"
      "# at their default commented out, the others saying where they came from.\n";
  // The options that are no settings, from the table, wrapped as the rest.
  std::string line = "# Not settings, as they are about one run only:";
  // Wraps by hand: each word brings its leading space and its comma, and one that would take the
  // line past 76 characters starts a new line with "#", so the result reads "# word,". A single
  // word is never split.
  for (const OptionRow& row : kTable) {
    if (row.use != Use::Run) continue;
    const std::string word = Join({" ", row.option.name, ","});
    if (line.size() + word.size() > 76) {
      text += line + "\n";
      line.assign(1, '#');
    }
    line += word;
  }
  // The last word's comma becomes the full stop. This counts on the loop having added at least one
  // word.
  line.back() = '.';
  text += line + "\n";
  for (const OptionRow& row : kTable) {
    // Second names are skipped, as their setting is printed under the first name, and so are the
    // options the platform does not list.
    if (row.use == Use::Run || !row.sets.empty() || !Listed(row.option)) continue;
    text += Join({"\n# ", row.comment, "\n"});
    // Whether a line is commented out depends on the setting having been given, not on its value:
    // "scaling = sharp" from the file is printed in force, with its origin, though sharp is the
    // default too.
    const auto from = options.origin.find(row.option.name);
    if (from == options.origin.end()) {
      // The default may be a description instead of a value, as in "#scale = the largest that fits
      // the screen".
      text += Join({"#", row.option.name, " = ", row.byDefault, "\n"});
    } else {
      // The origin follows as a "#" comment on the same line, so reading the file back ignores it.
      text += Join({row.option.name, " = ", row.show(options), "  # from ", from->second, "\n"});
    }
  }
  return text;
}

// Writes the man page's OPTIONS entries, one for each row of the table on every platform, so the
// terminal's options are always among them. Each entry is a .TP macro, the line with the option's
// spelling, and the row's manual text.
std::string ManualOptions() {
  // Escapes each dash, so "key-repeat" becomes "key\-repeat" and roff prints a plain minus sign
  // that can be copied into a shell. It is used for names only; the manual texts are roff already
  // and would be spoilt by a second escaping.
  auto roff = [](std::string_view text) {
    std::string out;
    for (char c : text) {
      if (c == '-') out += '\\';
      out += c;
    }
    return out;
  };
  std::string text;
  for (const OptionRow& row : kTable) {
    const OptionName& o = row.option;
    const std::string name = Join({"\\-\\-", roff(o.name)});
    text += ".TP\n";
    // Gives .BR \-h ", " \-\-help for an option with a short name, which sets the names bold and
    // the comma between them roman.
    if (o.shortName != 0) {
      text += Join({".BR \\-", std::string(1, o.shortName), " \", \" ", name});
      if (!o.valueName.empty()) text += Join({" \" ", o.valueName, "\""});
    } else if (o.valueName.empty()) {
      text += Join({".B ", name});
    } else {
      // Gives .BI \-\-scale " N", with the name bold and the value italic; the space inside the
      // quotes keeps the two apart.
      text += Join({".BI ", name, " \" ", o.valueName, "\""});
    }
    // The manual text ends with a newline of its own, which puts the next .TP at the start of a
    // line, where roff expects a request.
    text += Join({"\n", row.manual});
  }
  return text;
}

std::string VersionText() {
  return Join({"zirkovan ", kZirkovanVersion, "\n"});
}

// Meant for a record whose action is Misuse; for others `problem` has nothing to tell. The text
// ends with a newline and is ready to be written out.
std::string MisuseText(const Options& options) {
  return Join({"zirkovan: ", options.problem, "\nTry 'zirkovan --help'.\n"});
}

// Changes the process's current folder to the one the options chose; returns nothing on success
// and a finished message otherwise. It belongs after parsing: the path options were made absolute
// against the starting folder, and a relative path resolved after this step would land elsewhere.
std::optional<std::string> EnterFolder(const Options& options) {
  // A folder from the settings file names the file and line it came from.
  const auto from = options.origin.find(options.folder == Folder::User ? "user-dir" : "dir");
  // Stays empty when the folder came from the command line or no origin is noted; otherwise it is
  // the origin with ": " added, ready to go between "zirkovan: " and the message.
  const std::string place =
      from != options.origin.end() && from->second != kCommandLine ? from->second + ": " : std::string();
  std::string folder;
  switch (options.folder) {
    case Folder::Current:
      // With neither option given the program stays in the folder it was started in.
      return std::nullopt;
    case Folder::Given:
      folder = options.directory;
      break;
    case Folder::User: {
      std::string whyNot, mustExist;
      auto user = pc::host::UserDataFolder(&whyNot, &mustExist);
      if (!user) return Join({"zirkovan: ", place, "no per-user folder for --user-dir: ", whyNot});
      folder = *user;
      // The folder is made before it is entered, as it may be missing on the first run. What
      // UserDataFolder reports in mustExist is handed on here.
      if (auto error = pc::host::MakeWritableFolder(folder, mustExist)) return Placed(*error, place);
      break;
    }
  }
  // Reached for both a given and a per-user folder. Only the per-user one is created on the way; a
  // missing --dir folder ends in this error.
  if (auto error = pc::host::EnterFolder(folder)) return Placed(*error, place);
  return std::nullopt;
}

// Gives a note, not an error: the game goes on. It is made only for a folder named with --dir or
// the "dir" setting; for the current and the per-user folder the answer is empty, whether or not a
// save could succeed.
std::optional<std::string> RecordNote(const Options& options, const std::string& recordFile) {
  // A replay saves nothing there.
  if (options.folder != Folder::Given || !options.replay.empty() || pc::host::SaveCouldSucceed(recordFile))
    return std::nullopt;
  return Join({"zirkovan: note: the record cannot be saved in '", options.directory, "' (", recordFile,
               " there is read-only, or missing where no file can be made); the game plays on"});
}

}  // namespace launcher
