// The four module operations, each the work of one button of the main window.
#pragma once

namespace korvel {

class TfrmModule;

// Scan Module: find port and line setting, read serial number, version and customer text.
void ScanModule(TfrmModule& form);
// Set Module Baud Rate: switch the module to the line setting selected in the list.
void SetModuleBaudRate(TfrmModule& form);
// Clear Customer Register: wipe the module's customer text.
void ClearCustomerRegister(TfrmModule& form);
// Read Card: start the card loop, or end the one that runs.
void ReadCard(TfrmModule& form);

}  // namespace korvel
