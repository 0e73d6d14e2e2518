// The four module operations, each the work of one button of the main window, and the
// search for the setting at which a port's module answers. Each takes what it needs as a
// request, tells what happens to an observer (core/operation_events.h) and gives back what
// it did.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "core/operation_events.h"
#include "core/operation_request.h"
#include "core/operation_result.h"
#include "core/program.h"

namespace korvel {

// What an operation works with besides its request: the link it speaks on (one operation at
// a time on a link; a face that works on many ports at once gives each port a link, a clock
// and a thread of its own), the clock of its pauses, the tone of its outcome, the settings
// file a scan that remembers its module saves to. The link's port map is read once for the
// operation's whole run.
struct Workbench {
  ModuleLink& link;
  Clock& clock;
  Tone& tone;
  std::filesystem::path registryFile;
};

// --- On a workbench: no program state is read or written, only the request's. ---

// Scan Module: find port and line setting, read serial number, version and customer text.
OperationResult Scan(const Workbench& bench, const ScanRequest& request,
                     OperationObserver& observer);
// The scan's sweep alone over request.reach (without the remembered port or any save):
// the setting at which the module there answers, and whether it is the required one.
OperationResult Locate(const Workbench& bench, const ScanRequest& request,
                       OperationObserver& observer);
// Set Module Baud Rate: switch the module to the request's line setting.
OperationResult SetBaudRate(const Workbench& bench, const BaudRateRequest& request,
                            OperationObserver& observer);
// Clear Customer Register: wipe the module's customer text.
OperationResult ClearCustomer(const Workbench& bench, const OperationRequest& request,
                              OperationObserver& observer);
// Read Card: the card loop, until keepReading says no or a stop ends it.
OperationResult ReadCards(const Workbench& bench, const CardLoopRequest& request,
                          OperationObserver& observer);

// --- On the program's own link and module (the main window, korvel-cli). ---
// Each runs on the program's workbench unless an operation runs already (then it starts
// nothing and gives nothing: a press that arrives while another operation pumps). The
// program's module follows the events: ToolSettings (in memory; the scan saves what it
// found), ModuleReady, ModuleSerial, ModuleVersion, ModuleCustomer and CardReading, as each
// operation writes them; a save not done and a journal line not written go to the program's
// reporters, and every finished operation to its journal.

// `run` on the program's workbench as the operations below run (the program's module kept
// in step, the journal told), unless an operation runs already: then nothing.
std::optional<OperationResult> RunOnProgram(
    Program& program, OperationObserver& face,
    const std::function<OperationResult(const Workbench&, OperationObserver&)>& run);

// The request's module as the program knows it: where the last scan found it, and whether
// that scan made it ready.
OperationRequest RequestOf(const Program& program);

std::optional<OperationResult> ScanModule(Program& program, OperationObserver& observer,
                                          const ScanRequest& request);
std::optional<OperationResult> LocateModule(Program& program, OperationObserver& observer,
                                            const ScanRequest& request);
std::optional<OperationResult> SetModuleBaudRate(Program& program, OperationObserver& observer,
                                                 const BaudRateRequest& request);
std::optional<OperationResult> ClearCustomerRegister(Program& program, OperationObserver& observer,
                                                     const OperationRequest& request);
// The loop runs while CardReading holds (set when the reader answers; a second click on
// Read Card clears it); the request's keepReading is not asked.
std::optional<OperationResult> ReadCard(Program& program, OperationObserver& observer,
                                        CardLoopRequest request);

}  // namespace korvel
