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
// module is the one last found answering on that port.
std::optional<std::string> SerialOf(const OperationResult& result) {
  const bool loopRan = result.kind == OperationKind::ReadCards && result.success == true;
  if (!result.answered && !loopRan)
    return std::nullopt;
  return Given(ModuleText(result.answeredSerial));
}

// Version and customer text from the last scan of the module an operation worked on.
void AddLastScan(const Program& program, const OperationResult& result, JournalEntry& entry) {
  ScannedModule scanned;
  if (!program.ModuleSerial.empty() && result.answeredSerial == program.ModuleSerial) {
    scanned = {Given(ModuleText(program.ModuleVersion)), Given(ModuleText(program.ModuleCustomer))};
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

void PutCards(JsonObject& json, const std::optional<std::vector<CardRead>>& cards) {
  if (!cards) {
    json.Null("cards").Null("card_reads");
    return;
  }
  std::vector<JsonObject> reads;
  for (const CardRead& card : *cards)
    reads.push_back(JsonObject().Text("card", card.id).Text("time", card.time));
  json.Number("cards", static_cast<std::int64_t>(cards->size())).Objects("card_reads", reads);
}

// Whether `line` is a successful scan's line of the module with serial number `serial`; its
// version and customer text when it is.
std::optional<ScannedModule> ScanLineOf(std::string_view line, const std::string& serial) {
  // Most lines are no such scan: they are passed over without being read as JSON.
  if (line.find("\"scan\"") == line.npos || line.find(JsonString(serial)) == line.npos)
    return std::nullopt;
  const std::optional<JsonValue> json = ParseJson(line);
  if (!json || json->TextField("operation") != "scan" || json->TextField("outcome") != "ok" ||
      json->TextField("serial") != serial)
    return std::nullopt;
  return ScannedModule{json->TextField("version"), json->TextField("customer")};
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
    entry.text = ModuleText(program.MessageCatalogue.Message(*result.messageRow, kEnglish));
  }
  entry.error = Given(result.error);
  const bool refused = result.messageRow == msg::kStartScanModule;
  const bool reachedNone = result.kind == OperationKind::Scan && !result.answered;
  if (!refused && !reachedNone)
    AddModule(program, result, entry);
  if (result.kind == OperationKind::ReadCards) {
    entry.cards.emplace();
    for (const CardRead& card : result.cards)
      entry.cards->push_back({ModuleText(card.id), card.time});
  }
  return entry;
}

std::string JournalLine(const JournalEntry& entry) {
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
  PutCards(json, entry.cards);
  return json.Str() + "\n";
}

void WriteJournal(Program& program, const JournalEntry& entry) {
  const KeptErrno kept;
  program.NoteJournalWrite(AppendJournalLine(program.journalFolder(), JournalLine(entry)));
}

void JournalOperation(Program& program, const OperationResult& result) noexcept {
  const KeptErrno kept;
  try {
    if (program.Journaling() && result.kind)
      WriteJournal(program, JournalEntryOf(program, result));
  } catch (const std::exception& raised) {
    program.NoteJournalWrite({raised.what()});
  } catch (...) {
    program.NoteJournalWrite({"unexpected error"});
  }
}

void OperationJournal::OnEvent(const OperationEvent& event) {
  if (const auto* ended = std::get_if<event::Ended>(&event.what))
    JournalOperation(program_, ended->result);
}

std::optional<ScannedModule> LastScanOf(const std::filesystem::path& folder,
                                        const std::string& serial) {
  const JournalText journal = ReadJournal(folder);
  std::string_view rest = journal.text;
  // The newest line first: the last scan is the one that counts.
  while (!rest.empty()) {
    if (rest.back() == '\n') {
      rest.remove_suffix(1);
      continue;
    }
    const std::size_t cut = rest.rfind('\n');
    const std::size_t start = cut == rest.npos ? 0 : cut + 1;
    if (auto scanned = ScanLineOf(rest.substr(start), serial))
      return scanned;
    rest = rest.substr(0, start);
  }
  return std::nullopt;
}

}  // namespace korvel
