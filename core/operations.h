// The four module operations, each the work of one button of the main window.
#pragma once

#include <cstdint>

#include "core/module_view.h"
#include "core/program.h"
#include "platform/port_map.h"

namespace korvel {

// The ports a scan tries: the remembered one first (when allowed and one is remembered),
// then the sweep over COMfirst to COMlast; no sweep when first > last. A module the sweep
// finds becomes the remembered one (saved) unless `remember` is false.
struct ScanReach {
  bool remembered;
  std::int32_t first;
  std::int32_t last;
  bool remember = true;
};
// The window's scan: the remembered port, then COM1-COM16.
inline constexpr ScanReach kFullScan{.remembered = true, .first = kFirstPort, .last = kLastPort};

// Scan Module: find port and line setting, read serial number, version and customer text.
void ScanModule(Program& program, ModuleView& view);
// The same, over `reach` only; a module found in the sweep is remembered as by the window.
void ScanModule(Program& program, ModuleView& view, ScanReach reach);
// Set Module Baud Rate: switch the module to the line setting selected in the list.
void SetModuleBaudRate(Program& program, ModuleView& view);
// Clear Customer Register: wipe the module's customer text.
void ClearCustomerRegister(Program& program, ModuleView& view);
// Read Card: start the card loop, or end the one that runs.
void ReadCard(Program& program, ModuleView& view);

// For a face aimed at port n without a line setting: finds the setting at which the
// module there answers, as the sweep does (the lock box decides whether the remembered
// setting alone is tried), and makes port and setting the program's for this run without
// saving them. False when none answered, or a module other than the required one did.
bool LocateModule(Program& program, ModuleView& view, std::int32_t n);

}  // namespace korvel
