// Set Module Baud Rate: after a presence check, the module is switched to the line
// setting selected in the list, and the tool uses that setting from then on.
#include "link/module_link.h"
#include "operations/commands.h"
#include "operations/operation_steps.h"
#include "operations/operations.h"
#include "ui/Module.h"

namespace korvel {
namespace {

constexpr int kAttempts = 2;

bool SelectsLineSetting(std::int32_t index) {
  return index >= 0 && index < static_cast<std::int32_t>(LineSettingTable.size());
}

// The presence check and, at once, the baud-rate command; the pair up to twice.
bool SwitchModule(TfrmModule& form, std::int32_t index) {
  ModuleLink& link = form.program().link();
  if (!AfterPresenceCheck(form, kAttempts, [&] { return SendBaudRate(link, index); }))
    return false;
  // In memory only: the registry keeps the setting the last sweep found.
  ToolSettings& settings = form.program().ToolSettings;
  settings.ScanBaudRateNo = index;
  settings.ScanBaudRate = LineSettingTable[static_cast<std::size_t>(index)];
  return true;
}

void SetBaudRate(TfrmModule& form) {
  DisableWindow(form);
  if (ReadyOrRefuse(form)) {
    const std::int32_t index = form.cmbBaudRate->currentIndex();
    bool done = false;
    // A list without a selection names no line setting: nothing goes to the module.
    if (SelectsLineSetting(index)) {
      form.SetCaption(*form.pnMsg, form.Message(msg::kSetBaudRate) + " = " +
                                       LineSettingTable[static_cast<std::size_t>(index)]);
      done = SwitchModule(form, index);
    }
    ShowOutcome(form, done, msg::kSetBaudRateOk, msg::kSetBaudRateError);
  }
  EnableWindow(form);
}

}  // namespace

void SetModuleBaudRate(TfrmModule& form) {
  RunOperation(form, SetBaudRate);
}

}  // namespace korvel
