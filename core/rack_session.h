// What a rack window does, whatever its toolkit: the rows (core/rack.h), the operations on
// each port's worker (core/rack_work.h), the journal of what they did, and the language the
// main window shares. A face makes one, calls Drain() on its own thread whenever the wake it
// gave is called, redraws the rows Drain names, and hands its buttons to the calls below.
// The program's remembered port and setting are read, never changed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/journal.h"
#include "core/program.h"
#include "core/rack.h"
#include "core/rack_texts.h"
#include "core/rack_work.h"

namespace korvel {

// The ports the rack shows: COM1 to COM16.
std::vector<std::int32_t> RackPorts();

class RackSession {
 public:
  // `wake` is called on a worker's thread when messages wait; it must only make the face's
  // thread call Drain() soon.
  RackSession(Program& program, std::function<void()> wake);
  ~RackSession();
  RackSession(const RackSession&) = delete;
  RackSession& operator=(const RackSession&) = delete;

  const RackModel& model() const { return model_; }
  const RackWords& words() const { return words_; }
  const MessageCatalogue& catalogue() const { return program_.MessageCatalogue; }
  std::int32_t language() const { return program_.LanguageIndex; }
  Program& program() { return program_; }

  // Each port's device and adapter as the map names them now, and a look at each port that
  // is not at work (opened and closed, nothing sent).
  void LookAtPorts();
  // Find all: every port not at work; the ports started.
  std::vector<std::int32_t> FindAll(bool everySetting);
  // On the found modules among the selected ports; the ports started.
  std::vector<std::int32_t> SetBaudRate(const std::vector<std::int32_t>& selected,
                                        std::int32_t settingIndex);
  // The modules the confirmation listed, each aimed by port and serial number.
  std::vector<std::int32_t> Clear(const std::vector<RackTarget>& confirmed);
  std::vector<std::int32_t> ReadCards(const std::vector<std::int32_t>& selected);
  void Stop() { work_.Stop(); }
  // Some port's worker is at work (an operation, or a look at the port).
  bool Busy() const { return work_.AnyWorking(); }
  // Every loop stopped at its next safe point and every port given back; what they told
  // is drained, so the journal has every line.
  void Close();

  // Applies what the workers told since the last call; the ports whose rows changed.
  std::vector<std::int32_t> Drain();

  void SortBy(RackColumn column, bool ascending);
  // LanguageIndex and LanguageFlag, saved as the main window saves them.
  void SetLanguage(std::int32_t index);

 private:
  void Journal(const OperationEvent& event);
  // The targets, each with its port's device as the map names it now.
  std::vector<RackTarget> AimAt(std::vector<RackTarget> targets) const;

  Program& program_;
  RackWords words_;
  RackModel model_;
  RackInbox inbox_;
  RackWork work_;
  std::map<std::int32_t, OperationJournal> journals_;
};

}  // namespace korvel
