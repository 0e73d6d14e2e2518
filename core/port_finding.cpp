/*
 * Keeps, for each port, the strongest reason it gave no module, and words it for people and for
 * JSON. FindingsLog sorts each open result or presence check into a FindingKind and passes it to
 * Raise, which relies on the enumerators running from weakest to strongest; Incomplete alone sets
 * the kind directly. The collected findings then go to FindingsNote, which builds its lines
 * through FindingLine and FindingHint, or to FindingsJson, which adds the same word and sentence
 * as fields.
 */
#include "core/port_finding.h"

#include <algorithm>
#include <array>

#include "core/finding_texts.h"
#include "core/languages.h"
#include "core/utf8.h"
#include "platform/text_encoding.h"

namespace korvel {
namespace {

// Indexed by the numeric value of FindingKind, so order and count must follow the enum: BadCheck
// is 6 and finds "bad-check". A word left out would still compile, shifting those after it and
// leaving the last one empty.
constexpr std::array<std::string_view, 12> kWords = {
    "missing",   "not-a-terminal", "refused",    "busy", "silent",     "noise",
    "bad-check", "wrong-length",   "wrong-kind", "echo", "incomplete", "answered",
};

constexpr char kSettingsMark[] = "{s}";

// Refused gives the Permission sentence here. OpenFailed and OwnTerminal belong to no kind of
// their own, so only HintOfOpenError gives them.
FindingHintId HintOf(FindingKind kind) {
  switch (kind) {
    case FindingKind::Missing:
      return FindingHintId::Missing;
    case FindingKind::NotATerminal:
      return FindingHintId::NotATerminal;
    case FindingKind::Refused:
      return FindingHintId::Permission;
    case FindingKind::Busy:
      return FindingHintId::Busy;
    case FindingKind::Silent:
      return FindingHintId::Silent;
    case FindingKind::Noise:
      return FindingHintId::Noise;
    case FindingKind::BadCheck:
      return FindingHintId::BadCheck;
    case FindingKind::WrongLength:
      return FindingHintId::WrongLength;
    case FindingKind::WrongKind:
      return FindingHintId::WrongKind;
    case FindingKind::Echo:
      return FindingHintId::Echo;
    case FindingKind::Incomplete:
      return FindingHintId::Incomplete;
    case FindingKind::Answered:
      return FindingHintId::Answered;
  }
  return FindingHintId::Missing;
}

// An open's failure whose sentence is not its kind's own.
FindingHintId HintOfOpenError(const PortError& error) {
  // OwnTerminal shares the kind Busy, and Other shares Refused with Permission, so the kind alone
  // could not tell these sentences apart.
  if (error.kind == PortErrorKind::OwnTerminal)
    return FindingHintId::OwnTerminal;
  if (error.kind == PortErrorKind::Other)
    return FindingHintId::OpenFailed;
  return HintOf(KindOfOpenError(error));
}

std::string Joined(const std::vector<std::string>& settings) {
  std::string text;
  for (const std::string& setting : settings)
    text += (text.empty() ? "" : ", ") + setting;
  return text;
}

PortFinding NewFinding(std::int32_t port) {
  PortFinding finding;
  finding.port = port;
  return finding;
}

void Raise(PortFinding& finding, FindingKind kind, FindingHintId hint) {
  // An equal kind passes, so the latest hint wins a tie: Refused with Permission followed by
  // Refused with OpenFailed ends as OpenFailed.
  if (kind < finding.kind)
    return;
  finding.kind = kind;
  finding.hint = hint;
}

}  // namespace

std::string_view FindingWord(FindingKind kind) {
  return kWords[static_cast<std::size_t>(kind)];
}

std::string FindingHint(const PortFinding& finding, std::int32_t languageIndex) {
  const CatalogueText& text = FindingHintText(finding.hint);
  const Language& language = LanguageAt(languageIndex);
  const char* written = language.index == 1   ? text.simplified
                        : language.index == 2 ? text.traditional
                                              : text.english;
  // The settings are ASCII, the same bytes in every encoding.
  std::string sentence = written;
  // Only the first mark is replaced, and a sentence without one stays as it is. The sizeof counts
  // the closing null, hence 4 - 1 = 3 characters.
  if (const std::size_t mark = sentence.find(kSettingsMark); mark != std::string::npos)
    sentence.replace(mark, sizeof kSettingsMark - 1, Joined(finding.settings));
  if (language.index == 0)
    return sentence;
  std::optional<std::string> bytes =
      EncodeUtf8(sentence, {.iconvName = language.encoding, .codePage = language.codePage});
  // A sentence that cannot be encoded is built again in English. The return above, before any
  // encoding, is what ends this recursion.
  return bytes ? *bytes : FindingHint(finding, 0);
}

std::string FindingLine(const PortFinding& finding, const std::string& portName,
                        std::int32_t languageIndex) {
  std::string line = portName + ": " + std::string(FindingWord(finding.kind));
  if (!finding.settings.empty())
    line += " at " + Joined(finding.settings);
  if (finding.bytes > 0)
    line += ", " + std::to_string(finding.bytes) + " bytes";
  return line + ": " + FindingHint(finding, languageIndex);
}

// The tests run from the strongest kind to the weakest, so an attempt that shows several things
// gets the strongest: an echoed frame together with a bad check is Echo. Incomplete is not among
// them, as it depends on reads made after the check.
FindingKind KindOfAttempt(const LineHeard& heard, bool answered, std::int32_t expectedLength) {
  if (answered)
    return FindingKind::Answered;
  if (heard.ownFrame)
    return FindingKind::Echo;
  if (heard.otherLeadFrame)
    return FindingKind::WrongKind;
  // Zero means that no frame checked. With 15 expected, a length of 12 gives WrongLength, while 15
  // falls through to the weaker tests.
  if (heard.checkingLength != 0 && heard.checkingLength != expectedLength)
    return FindingKind::WrongLength;
  if (heard.badCheckFrame)
    return FindingKind::BadCheck;
  return heard.bytes > 0 ? FindingKind::Noise : FindingKind::Silent;
}

FindingKind KindOfOpenError(const PortError& error) {
  switch (error.kind) {
    case PortErrorKind::NoDevice:
      return FindingKind::Missing;
    case PortErrorKind::Busy:
    case PortErrorKind::OwnTerminal:  // held: by the terminal this program runs on
      return FindingKind::Busy;
    case PortErrorKind::NotATerminal:
      return FindingKind::NotATerminal;
    case PortErrorKind::Permission:
    case PortErrorKind::Other:
      return FindingKind::Refused;
  }
  return FindingKind::Refused;
}

PortFinding& FindingsLog::At(std::int32_t port, const std::string& device) {
  // The list stays sorted by port without duplicates: with 3 and 7 present, a search for 5 stops
  // at 7 and inserts before it. An insertion can move the elements, so the returned reference
  // holds only until the next call.
  auto at = std::lower_bound(findings_.begin(), findings_.end(), port,
                             [](const PortFinding& f, std::int32_t n) { return f.port < n; });
  if (at == findings_.end() || at->port != port)
    at = findings_.insert(at, NewFinding(port));
  // Checked and Incomplete pass no device, which must not erase the name stored when the port was
  // opened.
  if (!device.empty())
    at->device = device;
  return *at;
}

void FindingsLog::NotOpened(std::int32_t port, const std::string& device, const PortError& error) {
  PortFinding& finding = At(port, device);
  const FindingKind kind = KindOfOpenError(error);
  // The same test as in Raise, so the stored error changes together with kind and hint. A port
  // that was Silent and is later Busy keeps Silent and takes no error.
  if (kind >= finding.kind)
    finding.openError = error;
  Raise(finding, kind, HintOfOpenError(error));
}

void FindingsLog::Opened(std::int32_t port, const std::string& device) {
  // Silent outranks every failure to open, so a port that opens at last drops its earlier Busy or
  // Refused. Opening it again cannot lower a stronger finding such as Noise.
  Raise(At(port, device), FindingKind::Silent, FindingHintId::Silent);
}

void FindingsLog::Checked(std::int32_t port, const std::string& setting, const LineHeard& heard,
                          bool answered, std::int32_t expectedLength) {
  PortFinding& finding = At(port, {});
  // Bytes add up over all checks, whether or not the check raises the finding.
  finding.bytes += heard.bytes;
  // A setting is listed once, in the order tried; one that brought neither bytes nor an answer is
  // left out.
  if ((heard.bytes > 0 || answered) && std::find(finding.settings.begin(), finding.settings.end(),
                                                 setting) == finding.settings.end())
    finding.settings.push_back(setting);
  const FindingKind kind = KindOfAttempt(heard, answered, expectedLength);
  Raise(finding, kind, HintOf(kind));
}

void FindingsLog::Incomplete(std::int32_t port) {
  PortFinding& finding = At(port, {});
  // Set directly because Raise would refuse it: the port is already Answered, which ranks above
  // Incomplete.
  finding.kind = FindingKind::Incomplete;
  finding.hint = FindingHintId::Incomplete;
}

FindingsSummary Summarise(const std::vector<PortFinding>& findings) {
  FindingsSummary summary;
  for (const PortFinding& finding : findings) {
    if (finding.kind == FindingKind::Missing)
      ++summary.missing;
    else
      summary.shown.push_back(finding);
  }
  return summary;
}

std::string FindingsNote(const std::vector<PortFinding>& findings, std::int32_t languageIndex) {
  const FindingsSummary summary = Summarise(findings);
  std::string note;
  for (const PortFinding& finding : summary.shown) {
    const std::string name =
        finding.port > 0 ? "COM" + std::to_string(finding.port) : finding.device;
    // The line break goes before each entry but the first, so the note neither starts nor ends
    // with one, even when the count of missing ports is its only line.
    note += (note.empty() ? "" : "\n") + FindingLine(finding, name, languageIndex);
  }
  if (summary.missing > 0)
    note += (note.empty() ? "" : "\n") + MissingLine(summary.missing);
  return note;
}

std::string MissingLine(std::int32_t missing) {
  return std::to_string(missing) + (missing == 1 ? " port" : " ports") + " without a device";
}

JsonObject& AddFindingFields(JsonObject& json, const PortFinding& finding,
                             std::int32_t languageIndex) {
  return json.Text("finding", FindingWord(finding.kind))
      .Texts("settings", finding.settings)
      .Number("bytes", static_cast<std::int64_t>(finding.bytes))
      .Text("hint", ToUtf8(FindingHint(finding, languageIndex), languageIndex));
}

// Ports without a device get an object too, unlike in FindingsNote, which only counts them.
std::vector<JsonObject> FindingsJson(const std::vector<PortFinding>& findings,
                                     std::int32_t languageIndex) {
  std::vector<JsonObject> objects;
  for (const PortFinding& finding : findings) {
    JsonObject json;
    if (finding.port > 0)
      json.Number("port", finding.port);
    else
      json.Null("port");
    if (finding.device.empty())
      json.Null("device");
    else
      json.Text("device", finding.device);
    // AddFindingFields returns an lvalue reference, so without the move the object would be copied
    // into the list.
    objects.push_back(std::move(AddFindingFields(json, finding, languageIndex)));
  }
  return objects;
}

}  // namespace korvel
