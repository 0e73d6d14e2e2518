/*
 * Pairs each captioned control with a catalogue row and the function that shapes that row's
 * message, so one pass over the table captions the window in whatever language the messages come.
 */
#include "core/form_controls.h"

#include "core/commands.h"
#include "core/messages.h"

namespace korvel {
namespace {

std::string Plain(std::string_view message) {
  return std::string(message);
}

std::string WithColon(std::string_view message) {
  return std::string(message) + ":";
}

}  // namespace

// The blank-form builders share a signature with Plain and WithColon, so all steps are called
// alike: "Baud Rate" becomes "Baud Rate:".
const std::array<CaptionStep, 11> kFormShowSteps = {{
    {Control::frmModule, msg::kTitle, Plain},
    {Control::pnMsg, msg::kStartScanModule, Plain},
    {Control::pnSerial, msg::kSerialLabel, BlankSerialText},
    {Control::pnVersion, msg::kVersionLabel, BlankVersionText},
    {Control::pnCustomer, msg::kCustomerLabel, BlankCustomerText},
    {Control::lblBaudRate, msg::kBaudRateLabel, WithColon},
    {Control::btnScan, msg::kScanModule, Plain},
    {Control::btnBaudRate, msg::kSetBaudRateButton, Plain},
    {Control::btnExit, msg::kExit, Plain},
    {Control::btnClear, msg::kClearButton, Plain},
    {Control::btnReadCard, msg::kReadCard, Plain},
}};

}  // namespace korvel
