// The operations on the program's own link and module: the program's state follows each
// operation's events as the operation once wrote it itself, and every finished operation
// goes to the journal before the face hears that it ended.
#include "core/journal.h"
#include "core/operations.h"
#include "core/settings.h"

namespace korvel {
namespace {

// Between the operation and the face: keeps the program's module in step, passes every event
// to the journal and then to the face, and marks an operation as running from its start until
// it is idle again.
class ProgramFollower final : public OperationObserver {
 public:
  ProgramFollower(Program& program, OperationObserver& face)
      : program_(program), journal_(program), face_(face) {
    program_.OperationRunning = true;
  }
  ~ProgramFollower() override { program_.OperationRunning = false; }
  ProgramFollower(const ProgramFollower&) = delete;
  ProgramFollower& operator=(const ProgramFollower&) = delete;

  void OnEvent(const OperationEvent& event) override {
    std::visit([this, &event](const auto& what) { Keep(event.port, what); }, event.what);
    // The journal's line after the wire work and before an error display that waits for the
    // user.
    journal_.OnEvent(event);
    face_.OnEvent(event);
    // Idle again once the face is: a press may start the next operation.
    if (std::holds_alternative<event::Released>(event.what))
      program_.OperationRunning = false;
  }

 private:
  void Keep(std::int32_t, const event::ScanStarted&) { program_.ModuleReady = false; }
  void Keep(std::int32_t port, const event::ModuleAnswered& answered) {
    ToolSettings& settings = program_.ToolSettings;
    settings.ScanCommNo = port;
    settings.ScanBaudRate = answered.setting;
    settings.ScanBaudRateNo = answered.settingNo;
  }
  void Keep(std::int32_t, const event::SerialRead& read) { program_.ModuleSerial = read.serial; }
  void Keep(std::int32_t, const event::VersionRead& read) { program_.ModuleVersion = read.version; }
  void Keep(std::int32_t, const event::CustomerRead& read) {
    program_.ModuleCustomer = read.customer;
  }
  void Keep(std::int32_t, const event::ModuleInformed&) { program_.ModuleReady = true; }
  void Keep(std::int32_t, const event::Switched& switched) {
    // In memory only: the settings file keeps the setting the last sweep found.
    program_.ToolSettings.ScanBaudRateNo = switched.index;
    program_.ToolSettings.ScanBaudRate = switched.setting;
  }
  void Keep(std::int32_t, const event::CardLoopBegan& began) {
    if (began.reading)
      program_.CardReading = true;
  }
  void Keep(std::int32_t, const event::CardLoopEnded&) { program_.CardReading = false; }
  void Keep(std::int32_t, const event::Saved& saved) { program_.NoteSave(saved.result); }
  template <class Other>
  void Keep(std::int32_t, const Other&) {}

  Program& program_;
  OperationJournal journal_;
  OperationObserver& face_;
};

// `run` on the program's workbench, unless an operation runs already.
template <class Request>
std::optional<OperationResult> OnProgram(Program& program, OperationObserver& face,
                                         OperationResult (*run)(const Workbench&, const Request&,
                                                                OperationObserver&),
                                         const Request& request) {
  return RunOnProgram(program, face, [&](const Workbench& bench, OperationObserver& follower) {
    return run(bench, request, follower);
  });
}

}  // namespace

std::optional<OperationResult> RunOnProgram(
    Program& program, OperationObserver& face,
    const std::function<OperationResult(const Workbench&, OperationObserver&)>& run) {
  // A press that arrives while another operation pumps its messages starts nothing.
  if (program.OperationRunning)
    return std::nullopt;
  ProgramFollower follower(program, face);
  return run(program.workbench(), follower);
}

OperationRequest RequestOf(const Program& program) {
  const ToolSettings& settings = program.ToolSettings;
  return OperationRequest{
      .module = {settings.ScanCommNo, settings.ScanBaudRate, settings.ScanBaudRateNo},
      .ready = program.ModuleReady,
      .requiredSerial = std::nullopt,
      .knownSerial = {},
      .stopRequested = {}};
}

std::optional<OperationResult> ScanModule(Program& program, OperationObserver& observer,
                                          const ScanRequest& request) {
  return OnProgram(program, observer, &Scan, request);
}

std::optional<OperationResult> LocateModule(Program& program, OperationObserver& observer,
                                            const ScanRequest& request) {
  return OnProgram(program, observer, &Locate, request);
}

std::optional<OperationResult> SetModuleBaudRate(Program& program, OperationObserver& observer,
                                                 const BaudRateRequest& request) {
  return OnProgram(program, observer, &SetBaudRate, request);
}

std::optional<OperationResult> ClearCustomerRegister(Program& program, OperationObserver& observer,
                                                     const OperationRequest& request) {
  return OnProgram(program, observer, &ClearCustomer, request);
}

std::optional<OperationResult> ReadCard(Program& program, OperationObserver& observer,
                                        CardLoopRequest request) {
  request.keepReading = [&program] { return program.CardReading; };
  return OnProgram(program, observer, &ReadCards, request);
}

}  // namespace korvel
