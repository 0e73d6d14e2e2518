#include "core/journal.h"

#include <cerrno>
#include <exception>
#include <string_view>

#include "core/json.h"
#include "core/json_read.h"
#include "core/messages.h"
#include "core/utf8.h"
#include "platform/clock.h"
#include "platform/journal_file.h"
#include "platform/port_map.h"

namespace korvel {
namespace {

// errno as the operation left it, given back when this goes: a face that found its own output
// failing reads the cause from errno once the operation is over, and the journal's file
// calls in between must not change it.
class KeptErrno {
 public:
  KeptErrno() : cause_(errno) {}
  ~KeptErrno() { errno = cause_; }
  KeptErrno(const KeptErrno&) = delete;
  KeptErrno& operator=(const KeptErrno&) = delete;

 private:
  int cause_;
};

// Runs `work` so that nothing escapes it and errno stays as the operation left it: the
// journal never fails an operation; a line not written goes to the journal reporter.
template <class Work>
void NeverFailing(Program& program, const Work& work) noexcept {
  const KeptErrno kept;
  try {
    work();
  } catch (const std::exception& raised) {
    program.NoteJournalWrite(Unexpected(JournalError{raised.what()}));
  } catch (...) {
    program.NoteJournalWrite(Unexpected(JournalError{"unexpected error"}));
  }
}

// The catalogue's English column, which the journal quotes whatever the face shows.
constexpr std::int32_t kEnglish = 0;

// What the module sent, byte for byte, as the Latin-1 characters korvel-cli shows.
std::string ModuleText(const std::string& bytes) {
  return ToUtf8(bytes, kEnglish);
}

std::optional<std::string> Given(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

const char* OutcomeName(const OperationResult& result) {
  if (result.stopped)
    return "stopped";
  return result.Succeeded() ? "ok" : "failed";
}

// The serial number this operation's module answered with. The card loop asks for none: its
// module is the one last found answering on that port (by a scan, the sweep of a port, or a
// presence check for a required serial number), as the request knew it.
std::optional<std::string> SerialOf(const OperationResult& result) {
  if (!result.answered && result.kind != OperationKind::ReadCards)
    return std::nullopt;
  return Given(ModuleText(result.answeredSerial));
}

// A successful scan's line read back, when `line` is one that holds `mark`: most lines are
// passed over without being read as JSON.
std::optional<JsonValue> ScanLine(std::string_view line, const std::string& mark) {
  if (line.find("\"scan\"") == line.npos || line.find(mark) == line.npos)
    return std::nullopt;
  std::optional<JsonValue> json = ParseJson(line);
  if (!json || json->TextField("operation") != "scan" || json->TextField("outcome") != "ok")
    return std::nullopt;
  return json;
}

ScannedModule ScannedModuleOf(const JsonValue& scan) {
  return {scan.TextField("serial"), scan.TextField("version"), scan.TextField("customer")};
}

// The newest successful scan line for which `wanted` holds, looked for from the end back.
template <class Wanted>
std::optional<ScannedModule> LastScanWhere(const std::filesystem::path& folder,
                                           const std::string& mark, const Wanted& wanted) {
  std::optional<ScannedModule> scanned;
  FindJournalLineBackward(folder, [&](std::string_view line) {
    const std::optional<JsonValue> scan = ScanLine(line, mark);
    if (scan && wanted(*scan))
      scanned = ScannedModuleOf(*scan);
    return scanned.has_value();
  });
  return scanned;
}

// The module the newest successful scan at the entry's port, device and setting found: the
// one a card loop on the remembered port (which the last scan left) reads from, when no
// presence check of its own named it.
std::optional<ScannedModule> LastScanAt(const std::filesystem::path& folder,
                                        const JournalEntry& entry) {
  const std::string port = entry.port ? std::to_string(*entry.port) : "";
  return LastScanWhere(folder, JsonString(*entry.setting), [&](const JsonValue& scan) {
    const JsonValue* number = scan.Field("port");
    const bool samePort =
        number != nullptr && (number->kind == JsonValue::Kind::Number
                                  ? number->text == port
                                  : number->kind == JsonValue::Kind::Null && port.empty());
    return samePort && scan.TextField("device") == entry.device &&
           scan.TextField("setting") == entry.setting && scan.TextField("serial");
  });
}

// Version and customer text from the last scan of the module an operation worked on.
void AddLastScan(const Program& program, const OperationResult& result, JournalEntry& entry) {
  ScannedModule scanned;
  if (!program.ModuleSerial.empty() && result.answeredSerial == program.ModuleSerial) {
    scanned = {entry.serial, Given(ModuleText(program.ModuleVersion)),
               Given(ModuleText(program.ModuleCustomer))};
  } else if (const auto found = LastScanOf(program.journalFolder(), *entry.serial)) {
    scanned = *found;
  }
  entry.version = scanned.version;
  if (result.kind == OperationKind::ClearCustomer)
    entry.customerBefore = scanned.customer;
}

// Port, device, setting and module of an operation that reached one.
void AddModule(const Program& program, const OperationResult& result, JournalEntry& entry) {
  const bool scan = result.kind == OperationKind::Scan;
  if (result.module.port >= kFirstPort)
    entry.port = result.module.port;
  // The device the operation resolved its port to; a port no device stands for has none.
  entry.device = Given(result.device);
  entry.setting = result.module.setting;
  entry.newSetting = Given(result.newSetting);
  entry.serial = SerialOf(result);
  if (scan && result.success == true) {
    entry.version = ModuleText(result.version);
    entry.customer = ModuleText(result.customer);
  } else if (!scan && entry.serial) {
    AddLastScan(program, result, entry);
  } else if (result.kind == OperationKind::ReadCards && entry.setting) {
    if (const auto found = LastScanAt(program.journalFolder(), entry)) {
      entry.serial = found->serial;
      entry.version = found->version;
    }
  }
}

void Put(JsonObject& json, std::string_view key, const std::optional<std::string>& text) {
  if (text)
    json.Text(key, *text);
  else
    json.Null(key);
}

template <class Number>
void Put(JsonObject& json, std::string_view key, const std::optional<Number>& number) {
  if (number)
    json.Number(key, *number);
  else
    json.Null(key);
}

// A text's room in a line whose texts would take it past the bound: a dozen such texts, each
// this long as written, stay well inside it.
constexpr std::size_t kCutTextBytes = 2048;
// Ends a text that was cut.
constexpr char kCutMark[] = "\u2026";

// `text` cut, at a character's end, so that as written in JSON it takes at most
// kCutTextBytes; the cut marked.
std::string CutText(const std::string& text) {
  if (JsonString(text).size() <= kCutTextBytes)
    return text;
  const std::size_t room = kCutTextBytes - JsonString(kCutMark).size() + 2;
  std::size_t written = 2;  // the quotes
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = at + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
      ++next;
    const std::size_t size = JsonString(text.substr(at, next - at)).size() - 2;
    if (written + size > room)
      break;
    written += size;
    at = next;
  }
  return text.substr(0, at) + kCutMark;
}

void Cut(std::optional<std::string>& text) {
  if (text)
    text = CutText(*text);
}

JournalEntry WithTextsCut(JournalEntry entry) {
  for (std::optional<std::string>* text :
       {&entry.device, &entry.setting, &entry.newSetting, &entry.serial, &entry.version,
        &entry.customer, &entry.customerBefore, &entry.text, &entry.error, &entry.card})
    Cut(*text);
  if (entry.ports) {
    for (PortFinding& finding : *entry.ports)
      finding.device = CutText(finding.device);
  }
  return entry;
}

std::string LineOf(const JournalEntry& entry) {
  JsonObject json;
  json.Text("time", entry.time).Text("face", entry.face).Text("operation", entry.operation);
  Put(json, "port", entry.port);
  Put(json, "device", entry.device);
  Put(json, "setting", entry.setting);
  Put(json, "new_setting", entry.newSetting);
  Put(json, "serial", entry.serial);
  Put(json, "version", entry.version);
  Put(json, "customer", entry.customer);
  Put(json, "customer_before", entry.customerBefore);
  json.Text("outcome", entry.outcome);
  Put(json, "message", entry.message);
  Put(json, "text", entry.text);
  Put(json, "error", entry.error);
  Put(json, "cards", entry.cards);
  Put(json, "card", entry.card);
  if (entry.ports)
    json.Objects("ports", FindingsJson(*entry.ports, kEnglish));
  return json.Str() + "\n";
}

}  // namespace

const char* OperationName(OperationKind kind) {
  switch (kind) {
    case OperationKind::Scan:
      return "scan";
    case OperationKind::SetBaudRate:
      return "set-baud";
    case OperationKind::ClearCustomer:
      return "clear";
    case OperationKind::ReadCards:
      return "read-cards";
  }
  return "";
}

JournalEntry JournalEntryOf(const Program& program, const OperationResult& result) {
  JournalEntry entry;
  entry.time = LocalTimestamp();
  entry.face = program.face();
  entry.operation = result.kind ? OperationName(*result.kind) : "";
  entry.outcome = OutcomeName(result);
  if (result.messageRow) {
    entry.message = *result.messageRow;
    entry.text = ModuleText(program.MessageCatalogue.Message(*result.messageRow, kEnglish) +
                            result.messageSuffix);
  }
  entry.error = Given(result.error);
  if (!entry.error && result.lineGone)
    entry.error = kLineGoneText;
  const bool refused = result.messageRow == msg::kStartScanModule;
  const bool reachedNone = result.kind == OperationKind::Scan && !result.answered;
  if (!refused && !reachedNone)
    AddModule(program, result, entry);
  if (result.kind == OperationKind::ReadCards)
    entry.cards = result.cardCount;
  if (result.kind == OperationKind::Scan && result.success == false)
    entry.ports = result.findings;
  return entry;
}

std::string JournalLine(const JournalEntry& entry) {
  std::string line = LineOf(entry);
  return line.size() <= kJournalLineBound ? line : LineOf(WithTextsCut(entry));
}

void WriteJournal(Program& program, const JournalEntry& entry) {
  const KeptErrno kept;
  program.NoteJournalWrite(AppendJournalLine(program.journalFolder(), JournalLine(entry)));
}

void JournalOperation(Program& program, const OperationResult& result) noexcept {
  NeverFailing(program, [&] {
    if (program.Journaling() && result.kind)
      WriteJournal(program, JournalEntryOf(program, result));
  });
}

void OperationJournal::OnEvent(const OperationEvent& event) {
  std::visit(
      Overloaded{[&](const event::CardLoopBegan& began) { LoopBegan(event.port, began); },
                 [&](const event::Card& card) { CardRead(card); },
                 [&](const event::CardLoopEnded&) { loop_.reset(); },
                 [&](const event::Ended& ended) { JournalOperation(program_, ended.result); },
                 [](const auto&) {}},
      event.what);
}

void OperationJournal::LoopBegan(std::int32_t port, const event::CardLoopBegan& began) noexcept {
  NeverFailing(program_, [&] {
    if (!began.reading || !program_.Journaling())
      return;
    // The loop as its last line will name it: its port, setting, device and module.
    OperationResult loop;
    loop.kind = OperationKind::ReadCards;
    loop.module = {.port = port, .setting = began.setting, .settingNo = kDefaultLineSettingIndex};
    loop.device = began.device;
    loop.answeredSerial = began.serial;
    JournalEntry entry = JournalEntryOf(program_, loop);
    entry.outcome = "started";
    entry.message = msg::kReadCard;
    entry.text = ModuleText(program_.MessageCatalogue.Message(msg::kReadCard, kEnglish));
    entry.error.reset();
    entry.cards = 0;
    loop_ = entry;
    WriteJournal(program_, entry);
  });
}

void OperationJournal::CardRead(const event::Card& card) noexcept {
  NeverFailing(program_, [&] {
    if (!loop_ || !program_.Journaling())
      return;
    JournalEntry entry = *loop_;
    entry.time = card.card.time;
    entry.outcome = "card";
    entry.message.reset();
    entry.text.reset();
    entry.cards = card.count;
    entry.card = ModuleText(card.card.id);
    WriteJournal(program_, entry);
  });
}

std::optional<ScannedModule> LastScanOf(const std::filesystem::path& folder,
                                        const std::string& serial) {
  // The newest line first: the last scan is the one that counts.
  return LastScanWhere(folder, JsonString(serial), [&serial](const JsonValue& scan) {
    return scan.TextField("serial") == serial;
  });
}

}  // namespace korvel
