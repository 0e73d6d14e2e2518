// The four module operations, each the work of one button of the main window.
#pragma once

#include "core/module_view.h"
#include "core/program.h"

namespace korvel {

// Scan Module: find port and line setting, read serial number, version and customer text.
void ScanModule(Program& program, ModuleView& view);
// Set Module Baud Rate: switch the module to the line setting selected in the list.
void SetModuleBaudRate(Program& program, ModuleView& view);
// Clear Customer Register: wipe the module's customer text.
void ClearCustomerRegister(Program& program, ModuleView& view);
// Read Card: start the card loop, or end the one that runs.
void ReadCard(Program& program, ModuleView& view);

}  // namespace korvel
