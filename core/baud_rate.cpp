// Set Module Baud Rate: after a presence check, the module is switched to the line
// setting selected in the list, and the tool uses that setting from then on.
#include "core/commands.h"
#include "core/messages.h"
#include "core/operation_steps.h"
#include "core/operations.h"
#include "link/module_link.h"

namespace korvel {
namespace {

constexpr int kAttempts = 2;

bool SelectsLineSetting(std::int32_t index) {
  return index >= 0 && index < static_cast<std::int32_t>(LineSettingTable.size());
}

// The presence check and, at once, the baud-rate command; the pair up to twice.
bool SwitchModule(Operation& op, std::int32_t index) {
  ModuleLink& link = op.program.link();
  if (!AfterPresenceCheck(op, kAttempts, [&] { return SendBaudRate(link, index); }))
    return false;
  // In memory only: the registry keeps the setting the last sweep found.
  ToolSettings& settings = op.program.ToolSettings;
  settings.ScanBaudRateNo = index;
  settings.ScanBaudRate = LineSettingTable[static_cast<std::size_t>(index)];
  return true;
}

void SetBaudRate(Operation& op) {
  DisableWindow(op);
  if (ReadyOrRefuse(op)) {
    const std::int32_t index = op.view.ListIndex();
    bool done = false;
    // A list without a selection names no line setting: nothing goes to the module.
    if (SelectsLineSetting(index)) {
      op.record().newSetting = LineSettingTable[static_cast<std::size_t>(index)];
      op.Show(InfoPanel::Message, op.Message(msg::kSetBaudRate) + " = " +
                                      LineSettingTable[static_cast<std::size_t>(index)]);
      done = SwitchModule(op, index);
    }
    ShowOutcome(op, done, msg::kSetBaudRateOk, msg::kSetBaudRateError);
  }
  EnableWindow(op);
}

}  // namespace

void SetModuleBaudRate(Program& program, ModuleView& view) {
  RunOperation(program, view, OperationKind::SetBaudRate, SetBaudRate);
}

}  // namespace korvel
