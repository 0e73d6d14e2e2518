/*
 * Plays the module's side of the line. CommandAssembler collects single bytes into a frame, and
 * Respond takes such a frame, checks its check characters and the line setting, lets the faults
 * decide whether it is ignored, and passes the rest to the module's or the reader's replies by the
 * lead byte. Replies go out through Seal, which can spoil their check characters. The count of
 * commands heard and the random draws carry over from one command to the next until SetFaults
 * starts them afresh.
 */
#include "tools/module_sim/module_responder.h"

#include <algorithm>
#include <cmath>

#include "link/frame.h"
#include "link/module_link.h"

namespace korvel::sim {

namespace {

constexpr std::size_t kMaxCommandFrame = 1024;  // longer runs without CR are dropped
constexpr std::size_t kClearStars = 32;
constexpr int kMaxS01Length = 64;

// Cuts off the lead byte in front and the two check characters and the frame end behind. The frame
// must have at least 4 bytes; CommandChecksumOk makes sure of that before Respond gets here.
std::string CommandText(const std::vector<std::uint8_t>& frame) {
  return std::string(frame.begin() + 1, frame.end() - 3);
}

// "E01" and one uppercase hex digit naming a LineSettingTable index.
std::optional<std::size_t> BaudIndex(const std::string& command) {
  if (command.size() != 4 || command.compare(0, 3, "E01") != 0) {
    return std::nullopt;
  }
  const char c = command[3];
  if (c >= '0' && c <= '9') {
    return static_cast<std::size_t>(c - '0');
  }
  if (c == 'A' || c == 'B') {
    // "E01A" gives 10 and "E01B" gives 11, the highest index, so the table must have at least 12
    // entries.
    return static_cast<std::size_t>(10 + (c - 'A'));
  }
  return std::nullopt;
}

bool IsClearCommand(const std::string& command) {
  return command.size() == 3 + kClearStars && command.compare(0, 3, "F06") == 0 &&
         std::all_of(command.begin() + 3, command.end(), [](char c) { return c == '*'; });
}

// Only the command's first three characters come back: "E01A" is answered with "E01OK".
std::string Acknowledge(const std::string& command) {
  return command.substr(0, 3) + "OK";
}

}  // namespace

std::optional<std::vector<std::uint8_t>> CommandAssembler::Step(std::uint8_t byte) {
  // A lead byte starts a new frame wherever it comes, so a command broken off halfway is dropped
  // and the next one is still heard whole.
  if (byte == kModuleLead || byte == kReaderCommandLead) {
    frame_.assign(1, byte);
    return std::nullopt;
  }
  // Bytes before the first lead byte belong to no frame and are passed over.
  if (frame_.empty()) {
    return std::nullopt;
  }
  frame_.push_back(byte);
  if (byte == kFrameEnd) {
    std::vector<std::uint8_t> frame;
    // The swap hands the frame over and leaves frame_ empty, ready for the next lead byte.
    frame.swap(frame_);
    return frame;
  }
  if (frame_.size() >= kMaxCommandFrame) {
    frame_.clear();
  }
  return std::nullopt;
}

bool CommandChecksumOk(const std::vector<std::uint8_t>& frame) {
  // Fewer than 4 bytes cannot hold lead, check characters and end, and would make CommandText's
  // range run backwards.
  if (frame.size() < 4) {
    return false;
  }
  const std::string text = CommandText(frame);
  const auto expected = ToHexPair(FrameChecksum(frame[0], text.data(), text.size()));
  return frame[frame.size() - 3] == static_cast<std::uint8_t>(expected[0]) &&
         frame[frame.size() - 2] == static_cast<std::uint8_t>(expected[1]);
}

// The chance becomes a limit on a scale of 2^32: 0.25 gives 1073741824. A rate of 1 gives 2^32
// itself, which needs more than 32 bits, hence the 64-bit threshold.
AnswerLoss::AnswerLoss(double rate, std::uint32_t seed)
    : threshold_(static_cast<std::uint64_t>(std::llround(std::clamp(rate, 0.0, 1.0) * 0x1p32))),
      draws_(seed) {}

bool AnswerLoss::NextLost() {
  // Strictly below, so a rate of 0 loses nothing.
  return draws_() < threshold_;
}

// The loss is built from faults_, as the parameter has been moved from by then; faults_ therefore
// has to be declared before loss_ in the class.
ModuleResponder::ModuleResponder(ModuleContent content, LineSetting setting, Faults faults)
    : content_(std::move(content)),
      setting_(setting),
      faults_(std::move(faults)),
      loss_(faults_.loseRate, faults_.seed) {}

void ModuleResponder::SetFaults(Faults faults) {
  faults_ = std::move(faults);
  // Starting the draws again from the seed and the count from 0 makes new faults act as on a fresh
  // module.
  loss_ = AnswerLoss(faults_.loseRate, faults_.seed);
  attempts_ = 0;
}

Answer ModuleResponder::Respond(const std::vector<std::uint8_t>& frame,
                                const std::optional<LineSetting>& toolSetting) {
  Answer answer;
  answer.checksumOk = CommandChecksumOk(frame);
  // A frame refused here is not counted as an attempt and uses up no draw, so noise does not shift
  // which later commands are lost.
  if (!answer.checksumOk || !toolSetting || !Matches(setting_, *toolSetting)) {
    return answer;  // a module at another setting hears only noise
  }
  const std::string command = CommandText(frame);
  if (Ignores(command)) {
    return answer;
  }
  if (frame[0] == kModuleLead) {
    answer.reply = ModuleReply(command, answer.switchTo);
  } else {
    answer.reply = ReaderReply(command);
  }
  return answer;
}

bool ModuleResponder::Ignores(const std::string& command) {
  // Counted before the comparison: with answerFrom 3 the first and second commands are ignored and
  // the third is answered.
  ++attempts_;
  // Drawn for every command heard, so the n-th command's fate depends on the seed alone.
  const bool lost = loss_.NextLost();
  if (lost || attempts_ < faults_.answerFrom || faults_.silent || faults_.stream) {
    return true;
  }
  return std::any_of(faults_.unanswered.begin(), faults_.unanswered.end(),
                     [&](const std::string& prefix) {
                       // An empty prefix would match every command, so it is skipped. "S" covers
                       // "S01" and whatever else begins with it.
                       return !prefix.empty() && command.compare(0, prefix.size(), prefix) == 0;
                     });
}

std::vector<std::uint8_t> ModuleResponder::ModuleReply(const std::string& command,
                                                       std::optional<LineSetting>& switchTo) {
  if (command == "S01") {
    std::string payload = command + content_.serial;
    if (faults_.s01Length) {
      // The payload is the length less 4 for lead, check characters and end. A length of 15 leaves
      // "S01" and the 8 serial characters as they are; 20 adds five zeros, and 4 leaves no payload
      // at all.
      const int length = std::clamp(*faults_.s01Length, 4, kMaxS01Length);
      payload.resize(static_cast<std::size_t>(length - 4), '0');
    }
    return Seal(faults_.s01Lead.value_or(kModuleLead), payload);
  }
  if (command == "V01") {
    return Seal(kModuleLead, command + content_.versionText);
  }
  if (command == "G06") {
    return Seal(kModuleLead, command + content_.customerText);
  }
  if (const auto index = BaudIndex(command)) {
    // The new setting goes to the caller through switchTo; setting_ is not changed here, so it
    // still decides what is heard until something else changes it.
    switchTo = ParseLineSetting(LineSettingTable[*index]);
    return Seal(kModuleLead, Acknowledge(command));
  }
  if (IsClearCommand(command)) {
    // Changes the module's own content, so a later G06 returns the cleared text.
    content_.customerText = kClearedCustomerText;
    return Seal(kModuleLead, Acknowledge(command));
  }
  return {};  // not a command this module knows
}

std::vector<std::uint8_t> ModuleResponder::ReaderReply(const std::string& command) const {
  if (command != "A00F") {
    return {};
  }
  // Positions 2-6 "A00F" and a presence flag; with a card its id follows at 7-14.
  if (content_.card) {
    return Seal(kReaderReplyLead, command + "1" + *content_.card);
  }
  return Seal(kReaderReplyLead, command + "0");
}

std::vector<std::uint8_t> ModuleResponder::Seal(std::uint8_t lead,
                                                const std::string& payload) const {
  std::vector<std::uint8_t> reply = BuildFrame(lead, payload);
  if (faults_.wrongChecksum) {
    const std::uint8_t right = FrameChecksum(lead, payload.data(), payload.size());
    // Flipping the lowest bit changes only the second hex digit: 3A becomes 3B. That is why
    // replacing the one character before the frame end is enough.
    const auto wrong = ToHexPair(static_cast<std::uint8_t>(right ^ 0x01));
    reply[reply.size() - 2] = static_cast<std::uint8_t>(wrong[1]);  // still valid hex, wrong value
  }
  return reply;
}

}  // namespace korvel::sim
