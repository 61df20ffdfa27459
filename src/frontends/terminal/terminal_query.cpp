/*
 * Writes the questions put to the terminal, picks the answers out of its input and chooses a
 * drawing mode from them. TakeReplies may be called with input in pieces: it removes what is
 * complete from the buffer and adds to the same replies each time, so the caller keeps both
 * between calls. It sets flags but never clears them.
 */
#include "frontends/terminal/terminal_query.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace pc::term {
namespace {

// The query's image id, told apart from the picture's own.
constexpr std::string_view kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";

// There is always at least one number, and an empty field counts as 0: "4;;7" gives 4, 0, 7. The
// cap leaves room for the next multiplication by 10 in an int.
std::vector<int> Numbers(std::string_view text) {
  std::vector<int> numbers(1, 0);
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 1'000'000);
    }
  }
  return numbers;
}

}  // namespace

std::string QueryBytes() {
  return std::string(kKittyQuery) + "\x1b[14t\x1b[16t\x1b[?u\x1b[c";
}

bool WantsSixelLimits(GraphicsMode requested, const TerminalReplies& replies) {
  return replies.attributes && ChooseMode(requested, replies) == GraphicsMode::Sixel;
}

std::string SixelLimitsQueryBytes() {
  return "\x1b[?1;1S\x1b[?2;1S\x1b[c";
}

void TakeReplies(std::string& buffer, TerminalReplies& replies, std::string& keys) {
  std::size_t i = 0;
  while (i < buffer.size()) {
    if (buffer[i] != 27) {
      keys += buffer[i++];
      continue;
    }
    // A lone ESC stays in the buffer, as it may begin a reply.
    if (i + 1 >= buffer.size()) break;  // the rest may still come
    const char kind = buffer[i + 1];
    if (kind == '_') {
      const std::size_t end = buffer.find("\x1b\\", i + 2);
      if (end == std::string::npos) break;
      const std::string_view body(buffer.data() + i + 2, end - i - 2);
      // Any other string of this kind is dropped and does not reach keys.
      if (body.starts_with("Gi=31;") && body.substr(6).starts_with("OK")) replies.kitty = true;
      i = end + 2;
      continue;
    }
    if (kind == '[') {
      std::size_t j = i + 2;
      while (j < buffer.size() && buffer[j] >= 0x20 && buffer[j] <= 0x3F) ++j;
      if (j >= buffer.size()) break;
      const std::string_view params(buffer.data() + i + 2, j - i - 2);
      const char final = buffer[j];
      if (final == 'c' && params.starts_with("?")) {
        replies.attributes = true;
        const std::vector<int> attributes = Numbers(params.substr(1));
        // The first number is the terminal's class, not an attribute, so the search starts at the
        // second: "?62;4" means sixel.
        for (std::size_t a = 1; a < attributes.size(); ++a) replies.sixel |= attributes[a] == 4;
        i = j + 1;
        continue;
      }
      if (final == 'u' && params.starts_with("?")) {
        // CSI ? flags u: the kitty keyboard protocol's enhancements now.
        replies.kittyKeyboard = true;
        replies.kittyKeyboardFlags = Numbers(params.substr(1))[0];
        i = j + 1;
        continue;
      }
      if (final == 'S' && params.starts_with("?")) {
        // CSI ? 1 ; 0 ; registers S: the colour registers; CSI ? 2 ; 0 ;
        // width ; height S: the largest image (0: read successfully).
        const std::vector<int> n = Numbers(params.substr(1));
        if (n.size() == 3 && n[0] == 1 && n[1] == 0) replies.colourRegisters = n[2];
        if (n.size() == 4 && n[0] == 2 && n[1] == 0) {
          replies.sixelWidth = n[2];
          replies.sixelHeight = n[3];
        }
        i = j + 1;
        continue;
      }
      if (final == 't') {
        const std::vector<int> n = Numbers(params);
        // Height comes before width: "6;16;8" is a cell 16 high and 8 wide.
        if (n.size() == 3 && n[0] == 4) {
          replies.windowHeight = n[1];
          replies.windowWidth = n[2];
        } else if (n.size() == 3 && n[0] == 6) {
          replies.cellHeight = std::min(n[1], kMaxCellPixels);
          replies.cellWidth = std::min(n[2], kMaxCellPixels);
        }
        i = j + 1;
        continue;
      }
      // Not a reply: a key's sequence, typed meanwhile.
      keys.append(buffer, i, j + 1 - i);
      i = j + 1;
      continue;
    }
    // ESC before any other byte, as Alt with a key sends, is typed input; the byte after it is
    // examined on the next round.
    keys += buffer[i++];
  }
  buffer.erase(0, i);
}

GraphicsMode ChooseMode(GraphicsMode requested, const TerminalReplies& replies) {
  if (requested != GraphicsMode::Auto) return requested;
  if (replies.kitty) return GraphicsMode::Kitty;
  // Without any size in pixels sixel is passed over, and the choice falls to blocks.
  if (replies.sixel && (replies.cellHeight > 0 || replies.windowHeight > 0)) return GraphicsMode::Sixel;
  if (replies.attributes) return GraphicsMode::Blocks;
  return GraphicsMode::None;
}

}  // namespace pc::term
