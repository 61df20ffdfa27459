// libFuzzer target: what a terminal sends, as the terminal front end reads
// it: the replies to its queries taken out of the bytes (TakeReplies), and
// keys decoded from bytes that arrive in pieces (the input's first byte
// chooses where the pieces break), with timeouts between some of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frontends/terminal/terminal_input.hpp"
#include "frontends/terminal/terminal_query.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pieces = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  // The query's replies, fed in pieces as they may come.
  pc::term::TerminalReplies replies;
  std::string buffer, keys;
  const std::size_t step = 1 + pieces % 17;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    buffer.append(bytes, at, step);
    pc::term::TakeReplies(buffer, replies, keys);
  }
  if (keys.size() + buffer.size() > bytes.size()) __builtin_trap();  // nothing is made up
  if (replies.windowWidth < 0 || replies.windowHeight < 0 || replies.cellWidth < 0 || replies.cellHeight < 0)
    __builtin_trap();
  (void)pc::term::ChooseMode(pc::term::GraphicsMode::Auto, replies);

  // Keys, in pieces, some followed by the Esc timeout.
  pc::term::InputDecoder decoder;
  std::vector<pc::Key> out;
  std::size_t piece = 0;
  for (std::size_t at = 0; at < bytes.size(); at += step, ++piece) {
    const std::string part = bytes.substr(at, step);
    decoder.Feed(part.data(), part.size(), out);
    if (decoder.HeldBytes() > 8192) __builtin_trap();  // held back, but never without bound
    if ((pieces >> (piece % 8)) & 1) decoder.Flush(out);
  }
  decoder.Flush(out);
  if (out.size() > 2 * bytes.size()) __builtin_trap();
  return 0;
}
