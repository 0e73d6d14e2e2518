// What the simulated module says to each command frame: its content, its fault
// modes and the rules by which it answers. No I/O, no threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tools/module_sim/line_setting.h"

namespace korvel::sim {

// What a cleared customer register reads back as: the tool's own blank form.
inline constexpr const char* kClearedCustomerText = "******************************";

struct ModuleContent {
  std::string setting = kDefaultLineSetting;                    // the module's own line setting
  std::string serial = "KV500123";                              // "S01", 8 characters
  std::string versionText = "KORVEL V5 R1.07 ";                 // "V01", 16 characters
  std::string customerText = "VORDA DEMO CUSTOMER 0000000042";  // "G06", 30 characters
  std::optional<std::string> card;                              // "A00F": card id while present
};

struct Faults {
  bool silent = false;                  // hears everything, answers nothing
  bool wrongChecksum = false;           // replies carry check characters that do not match
  bool pieces = false;                  // a reply goes out in 3 pieces, kPieceGap apart
  bool stream = false;                  // endless bytes that never make a frame, no replies
  int answerFrom = 1;                   // the first N-1 attempts get no answer
  std::optional<int> s01Length;         // "S01" reply of this length (>= 4) instead of 15
  std::vector<std::string> unanswered;  // commands starting with one of these get no answer
  // The line sends every byte it hears straight back, at any setting and before any reply:
  // an RS-485 adapter without echo suppression; with `silent` too, a loopback plug.
  bool echo = false;
  std::optional<std::uint8_t> s01Lead;  // "S01" reply under this lead, its check made to match
  double loseRate = 0;                  // each command heard goes unanswered with this chance,
  std::uint32_t seed = 1;               // drawn from this seed
  std::chrono::milliseconds delay{0};   // a reply leaves this long after its command's CR
};

// Which heard commands a loss rate leaves unanswered, one draw per command: the same for a
// seed on every machine (mt19937's numbers are fixed everywhere; the library's
// distributions are not).
class AnswerLoss {
 public:
  AnswerLoss(double rate, std::uint32_t seed);
  // True when the next command heard is lost.
  bool NextLost();

 private:
  std::uint64_t threshold_;  // a draw below this loses the answer; 2^32: every one
  std::mt19937 draws_;
};

// Assembles command frames from the tool's bytes: a command lead (0x0F or
// 0x09) starts a frame, CR ends a started one; bytes outside a frame are dropped.
class CommandAssembler {
 public:
  // Feeds one byte; gives the whole frame, lead to CR, when this byte completed one.
  std::optional<std::vector<std::uint8_t>> Step(std::uint8_t byte);

 private:
  std::vector<std::uint8_t> frame_;
};

// Whether a command frame's check characters match its lead and text.
bool CommandChecksumOk(const std::vector<std::uint8_t>& frame);

struct Answer {
  bool checksumOk = false;
  std::vector<std::uint8_t> reply;      // empty: no answer
  std::optional<LineSetting> switchTo;  // the module's new setting, once the reply is out
};

class ModuleResponder {
 public:
  // `setting` is content.setting, already parsed.
  ModuleResponder(ModuleContent content, LineSetting setting, Faults faults);

  // Decides what to do with one received frame, heard while the tool's line
  // was at `toolSetting` (nullopt: not a setting the module could ever match).
  Answer Respond(const std::vector<std::uint8_t>& frame,
                 const std::optional<LineSetting>& toolSetting);

  // The switch that an "E01x" answer asked for, made once the reply is out.
  void SwitchSetting(const LineSetting& setting) { setting_ = setting; }

  // Resets the attempt count, so answerFrom counts from the next frame, and the loss draws.
  void SetFaults(Faults faults);
  const Faults& faults() const { return faults_; }
  void SetCard(std::optional<std::string> card) { content_.card = std::move(card); }
  const ModuleContent& content() const { return content_; }
  const LineSetting& setting() const { return setting_; }

 private:
  bool Ignores(const std::string& command);
  std::vector<std::uint8_t> ModuleReply(const std::string& command,
                                        std::optional<LineSetting>& switchTo);
  std::vector<std::uint8_t> ReaderReply(const std::string& command) const;
  std::vector<std::uint8_t> Seal(std::uint8_t lead, const std::string& payload) const;

  ModuleContent content_;
  LineSetting setting_;
  Faults faults_;
  AnswerLoss loss_;
  int attempts_ = 0;
};

}  // namespace korvel::sim
