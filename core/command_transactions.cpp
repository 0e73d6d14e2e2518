// The command set over the link: one transaction per command, and the reply
// test by which the sending operation accepts its answer.
#include "core/commands.h"
#include "link/module_link.h"

namespace korvel {

bool ProbeModule(ModuleLink& link) {
  return link.ModuleTransact(kProbeCommand) && link.ReplyCount() == kProbeReplyLength;
}

bool RequestVersion(ModuleLink& link) {
  return link.ModuleTransact(kVersionCommand);
}

bool RequestCustomer(ModuleLink& link) {
  return link.ModuleTransact(kCustomerCommand);
}

bool SendBaudRate(ModuleLink& link, std::int32_t index) {
  const std::string command = BaudRateCommand(index);
  // An index that names no line setting must not reach the module as some other command.
  return !command.empty() && link.ModuleTransact(command.c_str());
}

bool SendClear(ModuleLink& link) {
  return link.ModuleTransact(kClearCommand);
}

bool PollCardReader(ModuleLink& link) {
  return link.ReaderTransact(kReadCardCommand);
}

bool ReadCard(ModuleLink& link) {
  return link.ReaderTransact(kReadCardCommand) && link.ReplyCount() == kCardReplyLength;
}

}  // namespace korvel
