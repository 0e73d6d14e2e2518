// Set Module Baud Rate: after a presence check, the module is switched to the line
// setting the request names, and the tool uses that setting from then on.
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
  const std::string& setting = LineSettingTable[static_cast<std::size_t>(index)];
  if (!AfterPresenceCheck(op, kAttempts, [&] {
        return Asked(op, BaudRateCommand(index), SendBaudRate(op.link(), index));
      }))
    return false;
  // In memory only: the settings file keeps the setting the last sweep found.
  op.Tell(event::Switched{index, setting});
  return true;
}

void SetBaudRateBody(Operation& op, std::int32_t index) {
  PumpMessages(op);
  if (ReadyOrRefuse(op)) {
    bool done = false;
    // A list without a selection names no line setting: nothing goes to the module.
    if (SelectsLineSetting(index)) {
      op.result.newSetting = LineSettingTable[static_cast<std::size_t>(index)];
      op.Tell(event::Switching{index, op.result.newSetting});
      done = SwitchModule(op, index);
    }
    Conclude(op, done, msg::kSetBaudRateOk, msg::kSetBaudRateError);
  }
  Finish(op);
}

}  // namespace

OperationResult SetBaudRate(const Workbench& bench, const BaudRateRequest& request,
                            OperationObserver& observer) {
  return RunOperation(bench, request.common, observer, OperationKind::SetBaudRate,
                      [&request](Operation& op) { SetBaudRateBody(op, request.settingIndex); });
}

}  // namespace korvel
