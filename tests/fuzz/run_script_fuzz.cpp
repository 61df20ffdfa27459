// libFuzzer target: input records and the headless runner's scripts, as the
// runner reads a --script file. A record that parses is written out again
// with the recorder's own lines and must read back the same.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "frontends/headless/run_script.hpp"
#include "platform/input_record.hpp"

namespace {

// Both list sizes are compared before the loops, so the loops can index b by a's positions; order
// counts, as entries are matched by position.
bool SameRecord(const pc::InputRecord& a, const pc::InputRecord& b) {
  if (a.start.hours != b.start.hours || a.start.minutes != b.start.minutes ||
      a.start.seconds != b.start.seconds || a.start.hundredths != b.start.hundredths ||
      a.version != b.version || a.recordFile != b.recordFile || a.closedAfterTick != b.closedAfterTick ||
      a.keys.size() != b.keys.size() || a.fileEvents.size() != b.fileEvents.size())
    return false;
  for (std::size_t i = 0; i < a.fileEvents.size(); ++i) {
    const pc::FileEvent &x = a.fileEvents[i], &y = b.fileEvents[i];
    if (x.afterTick != y.afterTick || x.save != y.save || x.found != y.found || x.bytes != y.bytes ||
        x.saved != y.saved)
      return false;
  }
  for (std::size_t i = 0; i < a.keys.size(); ++i) {
    const pc::TickKey &x = a.keys[i], &y = b.keys[i];
    // For Ctrl-Break the flag alone decides: ascii and scan may differ and the keys still count as
    // the same.
    if (x.afterTick != y.afterTick || x.key.ctrlBreak != y.key.ctrlBreak ||
        (!x.key.ctrlBreak && (x.key.ascii != y.key.ascii || x.key.scan != y.key.scan)))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The explicit size keeps NUL bytes inside the text instead of ending it at the first one.
  const std::string text(reinterpret_cast<const char*>(data), size);
  pc::RunScript script;
  std::string error;
  if (pc::ParseRunScript("fuzz", text, script, error)) {
    for (const pc::ScriptedKey& key : script.keys) {
      if (key.atClocks < 0 || key.atClocks > pc::kMaxRunClocks) __builtin_trap();
    }
  } else if (error.empty()) {
    __builtin_trap();  // every refusal says why
  }

  // The same text now goes to the record parser, whether or not it passed as a script.
  std::istringstream in(text);
  pc::InputRecord record;
  // error may still hold the script's refusal here, so it is not tested; a refused record just
  // ends the run.
  if (!pc::ParseInputRecord(in, record, error)) return 0;
  for (const pc::TickKey& key : record.keys) {
    if (key.afterTick > pc::kMaxRunTick) __builtin_trap();
  }
  // The parsed records are compared, not the texts, so input spelled differently from the
  // recorder's own lines can still pass.
  std::istringstream written(pc::InputRecordText(record));
  pc::InputRecord reread;
  if (!pc::ParseInputRecord(written, reread, error) || !SameRecord(record, reread)) __builtin_trap();
  return 0;
}
