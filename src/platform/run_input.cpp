// Recording and replaying a run's input between ticks.
#include "platform/run_input.hpp"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/file_store.hpp"
#include "platform/machine.hpp"

namespace pc {
namespace {

// A file of a replay's own, in memory: what the program would find there.
struct KeptFile {
  FileFound found = FileFound::Missing;
  std::vector<std::uint8_t> bytes;
};

struct State {
  InputMode mode = InputMode::Live;
  RecordWriter* writer = nullptr;
  std::string fileName;  // the run's file, whose reads and saves are written down
  InputRecord replay;
  std::size_t nextKey = 0;
  std::size_t nextFileEvent = 0;
  std::vector<Key> waiting;  // recording: keys typed since the last tick
  bool closeWanted = false;  // recording: the end was asked for; it comes at the next tick
  bool closeDue = false;     // the run ends now
  std::map<std::string, KeptFile, std::less<>> files;  // a replay's own
};

State S;

void Write(const std::string& line) {
  if (S.writer != nullptr) S.writer->WriteLine(line);
}

// A recording writes down what a read or save of the run's file came to
// (nothing once the close is written: the run ends there).
void WriteFileEvent(const std::string& name, FileEvent event) {
  if (S.mode != InputMode::Record || name != S.fileName || S.closeDue) return;
  event.afterTick = TimerInterruptsDelivered();
  Write(InputRecordLine(event));
}

// The replay's next recorded fact about its file, when it is of the kind
// asked for (a read or a save); nothing past the record's last one, where
// the kept file goes on by itself.
const FileEvent* NextFileEvent(const std::string& name, bool save) {
  const std::vector<FileEvent>& events = S.replay.fileEvents;
  if (name != S.fileName || S.nextFileEvent >= events.size() || events[S.nextFileEvent].save != save)
    return nullptr;
  return &events[S.nextFileEvent++];
}

}  // namespace

RunInput RecordingTo(RecordWriter& writer, std::string fileName) {
  RunInput input;
  input.mode = InputMode::Record;
  input.writer = &writer;
  input.fileName = std::move(fileName);
  return input;
}

RunInput ReplayOf(InputRecord record, std::string fileName) {
  RunInput input;
  input.mode = InputMode::Replay;
  input.record = std::move(record);
  input.fileName = std::move(fileName);
  return input;
}

namespace run_input {

TimeOfDay Begin(RunInput input, FrontEnd& frontEnd) {
  S = State{};
  S.mode = input.mode;
  switch (input.mode) {
    case InputMode::Live:
      return frontEnd.StartTimeOfDay();
    case InputMode::Record: {
      S.writer = input.writer;
      S.fileName = std::move(input.fileName);
      InputRecord header;
      header.start = frontEnd.StartTimeOfDay();
      header.language = GetLanguage();
      Write(InputRecordHeader(header));
      return header.start;
    }
    case InputMode::Replay:
      if (input.record.recordFile) S.files[input.fileName] = {FileFound::File, *input.record.recordFile};
      S.fileName = std::move(input.fileName);
      S.replay = std::move(input.record);
      return S.replay.start;
  }
  return frontEnd.StartTimeOfDay();
}

void End() {
  S = State{};
}

bool Exact() {
  return S.mode != InputMode::Live;
}

bool TakeKey(const Key& key) {
  switch (S.mode) {
    case InputMode::Live:
      return false;
    case InputMode::Record:
      S.waiting.push_back(key);
      return true;
    case InputMode::Replay:
      // The player's break keys end a replay; nothing else reaches it.
      if (key.ctrlBreak || key.ascii == 3) S.closeDue = true;
      return true;
  }
  return false;
}

bool Replaying() {
  return S.mode == InputMode::Replay;
}

Language RunLanguage() {
  return S.mode == InputMode::Replay ? S.replay.language : GetLanguage();
}

void KeyboardTyped(std::uint64_t tick, const Key& key) {
  if (S.mode == InputMode::Record) Write(InputRecordLine({tick, key}));
}

bool AfterTick(std::uint64_t tick, void (*type)(const Key&), bool latest) {
  bool typed = false;
  if (S.mode == InputMode::Record && latest) {
    for (const Key& key : S.waiting) {
      type(key);
      Write(InputRecordLine({tick, key}));
    }
    typed = !S.waiting.empty();
    S.waiting.clear();
    // Handled after the waiting keys, so their lines precede the close line of the same tick;
    // closeDue keeps that line from being written twice.
    if (S.closeWanted && !S.closeDue) {
      S.closeDue = typed = true;
      Write(InputRecordCloseLine(tick));
    }
  } else if (S.mode == InputMode::Replay) {
    const std::vector<TickKey>& keys = S.replay.keys;
    // Relies on keys in ascending tick order, as it stops at the first later one. With keys after
    // ticks 5, 5 and 9, tick 5 types two and leaves nextKey at 2.
    for (; S.nextKey < keys.size() && keys[S.nextKey].afterTick <= tick; ++S.nextKey) {
      type(keys[S.nextKey].key);
      typed = true;
    }
    if (S.replay.closedAfterTick && tick >= *S.replay.closedAfterTick && !S.closeDue)
      S.closeDue = typed = true;
  }
  return typed;
}

bool EndsNow(bool closeWanted) {
  // A recorded run ends right after a tick, where its replay will end too.
  if (S.mode == InputMode::Record) {
    // Latched, so a single request survives later calls that pass false until AfterTick acts on
    // it.
    S.closeWanted |= closeWanted;
    return S.closeDue;
  }
  return closeWanted || S.closeDue;
}

std::optional<std::int64_t> WakeClocks() {
  // A tick still waiting for its acknowledgement does not come by waiting.
  if (S.mode == InputMode::Live || InterruptInService()) return std::nullopt;
  if (S.mode == InputMode::Record) {
    // With no key waiting and no close still to come, the next tick has nothing to do for the
    // recording.
    if (S.waiting.empty() && !(S.closeWanted && !S.closeDue)) return std::nullopt;
    return TickDueClocks(TimerInterruptsDelivered() + 1);
  }
  std::optional<std::int64_t> wake;
  if (S.nextKey < S.replay.keys.size()) wake = TickDueClocks(S.replay.keys[S.nextKey].afterTick);
  if (S.replay.closedAfterTick && !S.closeDue) {
    const std::int64_t close = TickDueClocks(*S.replay.closedAfterTick);
    // The earlier of next key and close wins, so neither is slept past.
    wake = wake ? std::min(*wake, close) : close;
  }
  return wake;
}

std::optional<std::size_t> ReadFile(const std::string& name, std::span<std::uint8_t> bytes) {
  if (S.mode != InputMode::Replay) {
    std::size_t length = 0;
    FileStore* store = CurrentFileStore();
    FileEvent event =
        FileReadEvent(0, store != nullptr ? store->Read(name, bytes, length) : FileFound::Missing);
    const bool read = event.found == FileFound::File;
    if (read) event.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    WriteFileEvent(name, std::move(event));
    return read ? std::optional(length) : std::nullopt;
  }
  // The file as the run found it at this read, else as the replay left it.
  KeptFile& file = S.files[name];
  if (const FileEvent* event = NextFileEvent(name, false)) file = {event->found, event->bytes};
  if (file.found != FileFound::File) return std::nullopt;
  const std::size_t length = std::min(bytes.size(), file.bytes.size());
  std::copy_n(file.bytes.begin(), length, bytes.begin());
  return length;
}

bool SaveFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  if (S.mode != InputMode::Replay) {
    FileStore* store = CurrentFileStore();
    const FileSaved saved = store != nullptr ? store->Save(name, bytes) : FileSaved::Refused;
    WriteFileEvent(name, FileSaveEvent(0, saved));
    return saved == FileSaved::Written;
  }
  if (bytes.size() > kSmallFileBytes) return false;
  // What the run's save came to, else what the kept file allows.
  KeptFile& file = S.files[name];
  FileSaved saved = file.found == FileFound::File || file.found == FileFound::Missing ? FileSaved::Written
                                                                                      : FileSaved::Refused;
  if (const FileEvent* event = NextFileEvent(name, true)) saved = event->saved;
  if (saved == FileSaved::Written) file = {FileFound::File, {bytes.begin(), bytes.end()}};
  return saved == FileSaved::Written;
}

}  // namespace run_input
}  // namespace pc
