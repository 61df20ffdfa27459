// The terminal front end's pure parts: bytes to keys, and the screen to the
// bytes that draw it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "frontends/terminal/terminal_input.hpp"
#include "frontends/terminal/terminal_screen.hpp"

namespace pc::term {
namespace {

std::string Codes(const std::vector<Key>& keys) {
  std::string s;
  for (const Key& k : keys) s += std::to_string(k.ascii) + "/" + std::to_string(k.scan) + " ";
  return s;
}

struct DecodeCase {
  std::vector<std::string> chunks;  // as they arrive
  bool flush;                       // the Esc timeout passes at the end
  std::string keys;
};

TEST(InputDecoderTest, BytesAndSequencesBecomeDosKeys) {
  const DecodeCase cases[] = {
      {{"\r"}, false, "13/28 "},
      {{"\x7f", "\b"}, false, "8/14 8/14 "},
      {{"\t"}, false, "9/15 "},
      {{"\x03"}, false, "3/46 "},  // Ctrl+C, the break key
      {{"pP"}, false, "112/25 80/25 "},
      {{"\x1b[A\x1b[B\x1b[D\x1b[C"}, false, "0/72 0/80 0/75 0/77 "},
      {{"\x1bOA\x1bOB"}, false, "0/72 0/80 "},            // application cursor mode
      {{"\x1b[1;2A\x1b[1;3B"}, false, "0/72 0/80 "},      // Shift, Alt: the plain key
      {{"\x1b[", "5~", "\x1b[6~"}, false, "0/73 0/81 "},  // split across reads
      {{"\x1bOP\x1b[15~\x1b[24~"}, false, "0/59 0/63 0/134 "},
      {{"\x1b"}, false, ""},      // may still become a sequence
      {{"\x1b"}, true, "27/1 "},  // it did not: the Esc key
      {{"\x1b\x1b[A"}, false, "27/1 0/72 "},
      {{"\x1bx"}, false, "0/45 "},               // Alt+X
      {{"a\xc3\xa9z"}, false, "97/30 122/44 "},  // a non-ASCII letter is dropped
      {{"\xc3", "\xa9!"}, false, "33/2 "},
      // Replies to the terminal queries are no keys, whole or split.
      {{"\x1b[?62;4;22c"}, false, ""},
      {{"\x1b[?6", "2;4c", "p"}, false, "112/25 "},
      {{"\x1b[6;16;8t\x1b[4;480;640t"}, false, ""},
      {{"\x1b_Gi=31;OK\x1b\\x"}, false, "120/45 "},
      {{"\x1b_Gi=31;", "EINVAL:bad\x1b", "\\\x1b[A"}, false, "0/72 "},
      {{"\x1b_Gi=1;OK\x07q"}, false, "113/16 "},  // ended by BEL
  };
  for (const DecodeCase& c : cases) {
    InputDecoder decoder;
    std::vector<Key> keys;
    for (const std::string& chunk : c.chunks) decoder.Feed(chunk.data(), chunk.size(), keys);
    if (c.flush) decoder.Flush(keys);
    EXPECT_EQ(Codes(keys), c.keys) << "input chunk 1: " << c.chunks.front();
  }
}

// Keys with what the host saw of them: typed (t), pressed (p), repeated (r),
// released (u); focus reports as F+ and F-.
std::string Events(const std::vector<Key>& keys) {
  std::string s;
  for (const Key& k : keys) {
    if (IsFocusReport(k)) {
      s += k.ascii != 0 ? "F+ " : "F- ";
      continue;
    }
    constexpr char kActions[] = {'t', 'p', 'r', 'u'};
    s += std::to_string(k.ascii) + "/" + std::to_string(k.scan) + kActions[static_cast<int>(k.action)] + " ";
  }
  return s;
}

TEST(InputDecoderTest, FocusReportsAndTheKittyKeyboardProtocolsEvents) {
  struct Case {
    std::string bytes;
    bool keyEvents;  // the terminal took the kitty keyboard protocol
    std::string events;
  };
  const Case cases[] = {
      {"\x1b[O\x1b[I", false, "F- F+ "},
      {"\x1b[Ox\x1b[I", true, "F- 120/45t F+ "},  // a byte without a sequence is typed
      // Without the protocol every key is typed, its sequences as ever.
      {"\x1b[A\x1b[A", false, "0/72t 0/72t "},
      // Arrows: pressed, repeated, released; the modifiers field is 1 + Shift 1, Alt 2, Ctrl 4.
      {"\x1b[A\x1b[1;1:2A\x1b[1;1:2A\x1b[1;1:3A", true, "0/72p 0/72r 0/72r 0/72u "},
      {"\x1b[1;5D\x1b[1;5:3D", true, "0/115p 0/115u "},  // Ctrl+Left
      // Every key as CSI code ; modifiers : event ; text u.
      {"\x1b[112u\x1b[112;1:2u\x1b[112;1:3u", true, "112/25p 112/25r 112/25u "},
      {"\x1b[112;2;80u\x1b[112;2:3u", true, "80/25p 80/25u "},  // Shift+P, with its text
      {"\x1b[97;2u", true, "65/30p "},                          // Shift+A, without
      {"\x1b[99;5u\x1b[99;5:3u", true, "3/46p 3/46u "},         // Ctrl+C, the break key
      {"\x1b[13u\x1b[27u\x1b[9u\x1b[127u", true, "13/28p 27/1p 9/15p 8/14p "},
      {"\x1b[120;3u", true, "0/45p "},  // Alt+X
      {"\x1b[5~\x1b[5;1:2~\x1b[24~", true, "0/73p 0/73r 0/134p "},
      // The keypad as the keys it stands for; the modifier keys themselves are no keys.
      {"\x1b[57419u\x1b[57399u\x1b[57414u", true, "0/72p 48/11p 13/28p "},
      {"\x1b[57441u\x1b[57441;2:3u\x1b[?27u", true, ""},  // Shift down, up; the query's late reply
  };
  for (const Case& c : cases) {
    InputDecoder decoder;
    decoder.SetKeyEvents(c.keyEvents);
    std::vector<Key> keys;
    decoder.Feed(c.bytes.data(), c.bytes.size(), keys);
    EXPECT_EQ(Events(keys), c.events) << c.bytes.substr(1);
  }
}

// The player's keys (keys-up = W, KP_8, ...): with the kitty protocol the
// keypad is told apart; without it the keypad is the characters it types,
// which the decoder says once. Ctrl with a chosen letter stays itself.
TEST(InputDecoderTest, ChosenKeysGiveTheGamesKeys) {
  shared::KeyChoice choice;
  choice[0] = {*shared::KeyOfName("W"), *shared::KeyOfName("KP_8")};
  choice[1] = {*shared::KeyOfName("S"), *shared::KeyOfName("KP_2")};
  choice[5] = {*shared::KeyOfName("Q")};
  choice[6] = {*shared::KeyOfName("SPACE"), *shared::KeyOfName("F2")};
  struct Case {
    std::string bytes;
    bool keyEvents;
    std::string events;
  };
  const Case cases[] = {
      {"wWs8q \x17", false, "0/72t 0/72t 0/80t 0/72t 27/1t 112/25t 23/17t "},
      {"2\x1bOQ\x1b[12~", false, "0/80t 112/25t 112/25t "},                // F2 as xterm and rxvt send it
      {"\x1b[119u\x1b[119;1:3u\x1b[119;5u", true, "0/72p 0/72u 23/17p "},  // W down, up; Ctrl+W
      // KP_8 with Num Lock on and off, KP_2; the digits themselves stay digits.
      {"\x1b[57407u\x1b[57419u\x1b[57401u\x1b[56u", true, "0/72p 0/72p 0/80p 56/9p "},
  };
  for (const Case& c : cases) {
    InputDecoder decoder;
    decoder.Choose(shared::MapOf(choice));
    decoder.SetKeyEvents(c.keyEvents);
    std::vector<Key> keys;
    decoder.Feed(c.bytes.data(), c.bytes.size(), keys);
    EXPECT_EQ(Events(keys), c.events) << c.bytes;
    EXPECT_EQ(decoder.KeypadNote(),
              c.keyEvents
                  ? ""
                  : "this terminal cannot tell the keypad's keys from the others, so it takes '2' for "
                    "KP_2, '8' for KP_8");
  }
  // A digit chosen itself hides the keypad key of its character.
  choice[2] = {*shared::KeyOfName("8")};
  choice[0] = {*shared::KeyOfName("KP_8")};
  InputDecoder decoder;
  decoder.Choose(shared::MapOf(choice));
  EXPECT_EQ(
      decoder.KeypadNote(),
      "this terminal cannot tell the keypad's keys from the others, so it takes '2' for KP_2; it sees no "
      "'8' for KP_8 (chosen itself)");
  std::vector<Key> keys;
  decoder.Feed("8", 1, keys);
  EXPECT_EQ(Events(keys), "0/75t ");
}

// A terminal's reply in pieces more than an Esc's timeout apart: its
// pieces are held past the timeout and its tail is never typed as keys; a
// lone Esc still is the Esc key, and once the reply's time is up too the
// pieces are dropped.
TEST(InputDecoderTest, AReplySplitPastTheEscTimeoutTypesNoKeys) {
  struct Case {
    const char* name;
    std::string head, tail;
    std::string keys;
  };
  const Case cases[] = {
      {"Attributes", "\x1b[?62;", "4c", ""},       {"CellSize", "\x1b[6;16", ";8t", ""},
      {"Opening", "\x1b[", "?62;4c", ""},          {"Kitty", "\x1b_Gi=31;O", "K\x1b\\", ""},
      {"ThenAKey", "\x1b[?62;", "4cq", "113/16 "}, {"LoneEsc", "\x1b", "q", "27/1 113/16 "},
  };
  for (const Case& c : cases) {
    InputDecoder decoder;
    std::vector<Key> keys;
    decoder.Feed(c.head.data(), c.head.size(), keys);
    decoder.Flush(keys);  // the Esc timeout passes
    decoder.Feed(c.tail.data(), c.tail.size(), keys);
    EXPECT_EQ(Codes(keys), c.keys) << c.name;
    EXPECT_FALSE(decoder.Holding()) << c.name;
  }
  InputDecoder decoder;
  std::vector<Key> keys;
  decoder.Feed("\x1b[?62;", 6, keys);
  decoder.Flush(keys);
  EXPECT_TRUE(decoder.HoldingSequence());
  decoder.FlushAll(keys);  // the reply's time is up: dropped, not typed
  EXPECT_FALSE(decoder.Holding());
  EXPECT_EQ(Codes(keys), "");
}

TEST(InputDecoderTest, EndlessSequencesAreDroppedInsteadOfHeld) {
  for (const std::string opening : {"\x1b[", "\x1b_G"}) {
    InputDecoder decoder;
    std::vector<Key> keys;
    std::size_t mostHeld = 0;
    decoder.Feed(opening.data(), opening.size(), keys);
    const std::string chunk(1000, '1');
    for (int i = 0; i < 1000; ++i) {
      decoder.Feed(chunk.data(), chunk.size(), keys);
      mostHeld = std::max(mostHeld, decoder.HeldBytes());
      keys.clear();
    }
    EXPECT_LE(mostHeld, 5000u) << opening.substr(1);
  }
}

class ScreenPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::size_t i = 0; i < cells.size(); i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 7;
    }
  }
  void Put(int column, int row, const std::string& text, std::uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      cells[(row * 80 + column + static_cast<int>(i)) * 2] = static_cast<std::uint8_t>(text[i]);
      cells[(row * 80 + column + static_cast<int>(i)) * 2 + 1] = attribute;
    }
  }
  std::array<std::uint8_t, 4000> cells{};
  ScreenPainter painter;
};

TEST_F(ScreenPainterTest, SendsOnlyWhatChangedWithTextInOnePiece) {
  const std::string first = painter.Update(cells.data(), {}, 80, 25);
  EXPECT_NE(first.find("\x1b[?25l"), std::string::npos);  // cursor hidden
  EXPECT_EQ(painter.Update(cells.data(), {}, 80, 25), "");
  Put(1, 1, "Mate vubec grafickou kartu?", 7);
  const std::string second = painter.Update(cells.data(), {}, 80, 25);
  // Row 2, column 2, then the text whole (its spaces were already spaces).
  EXPECT_NE(second.find("\x1b[2;2H\x1b[0;37;40mMate vubec grafickou kartu?"), std::string::npos) << second;
  Put(70, 3, "yellow", 14);
  const std::string third = painter.Update(cells.data(), {true, 5, 10}, 80, 25);
  EXPECT_NE(third.find("\x1b[4;71H\x1b[0;93;40myellow"), std::string::npos) << third;
  EXPECT_NE(third.find("\x1b[11;6H\x1b[?25h"), std::string::npos) << third;  // the cursor shown where it is
  EXPECT_EQ(third.find("Mate"), std::string::npos);
}

TEST_F(ScreenPainterTest, ClipsToTheTerminal) {
  Put(0, 0, "left", 7);
  Put(76, 0, "edge", 7);
  Put(0, 24, "bottom", 7);
  const std::string out = painter.Update(cells.data(), {}, 40, 10);
  EXPECT_NE(out.find("left"), std::string::npos);
  EXPECT_EQ(out.find("edge"), std::string::npos);
  EXPECT_EQ(out.find("bottom"), std::string::npos);
}

TEST_F(ScreenPainterTest, TranscriptEndsAtTheLastLineWithText) {
  Put(1, 1, "Mate", 7);
  Put(10, 3, "Konec", 12);
  EXPECT_EQ(ScreenPainter::Transcript(cells.data()),
            "\x1b[0m\n"
            "\x1b[0;37;40m Mate\x1b[0m\n"
            "\x1b[0m\n"
            "\x1b[0;37;40m          \x1b[0;91;40mKonec\x1b[0m\n");
}

TEST(AttributeTest, AdapterColoursMapToAnsiColours) {
  EXPECT_EQ(AttributeSgr(0x01), "\x1b[0;34;40m");   // blue
  EXPECT_EQ(AttributeSgr(0x04), "\x1b[0;31;40m");   // red
  EXPECT_EQ(AttributeSgr(0x06), "\x1b[0;33;40m");   // brown
  EXPECT_EQ(AttributeSgr(0x1E), "\x1b[0;93;44m");   // yellow on blue
  EXPECT_EQ(AttributeSgr(0xF9), "\x1b[0;94;107m");  // light blue on white
  EXPECT_EQ(CellCharacter('A'), 'A');
  EXPECT_EQ(CellCharacter(0), ' ');
  EXPECT_EQ(CellCharacter(0xB0), '?');
}

}  // namespace
}  // namespace pc::term
