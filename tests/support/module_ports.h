// Serial ports for the tool as tests and benchmarks set them up: simulated modules
// on ptys named in a registry file's port map, and what reached them.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/module_sim/module_simulator.h"

namespace korvel::test {

// The three scan settings as a registry file holds them.
struct StoredScan {
  std::int32_t ScanCommNo = 0;
  std::int32_t ScanBaudRateNo = 5;
  std::string ScanBaudRate = "19200,e,8,1";
  bool operator==(const StoredScan&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const StoredScan& scan) {
  return os << "{" << scan.ScanCommNo << ", " << scan.ScanBaudRateNo << ", " << scan.ScanBaudRate
            << "}";
}

// A registry file's text: COM1-COM16 mapped to `devices`, every other port to ""
// (no device, so nothing real is ever opened), and the scan settings when given.
std::string RegistryText(const std::map<std::int32_t, std::string>& devices,
                         const std::optional<StoredScan>& scan);
void WriteRegistryFile(const std::filesystem::path& file,
                       const std::map<std::int32_t, std::string>& devices,
                       const std::optional<StoredScan>& scan);
// Names `device` as COMn in the file's port map, leaving every other value as it is.
void MapPort(const std::filesystem::path& file, std::int32_t n, const std::string& device);

// The whole file, byte for byte ("" when it cannot be read).
std::string FileBytes(const std::filesystem::path& file);

// The command text of a received frame: lead byte, check characters and CR taken off.
std::string CommandOf(const sim::ReceivedFrame& frame);
std::vector<std::string> Commands(const sim::ModuleSimulator& module);
// The line setting the tool had applied when each frame's CR arrived ("?" if unknown).
std::vector<std::string> ToolSettingsOf(const sim::ModuleSimulator& module);

// Every frame that reached the modules, oldest first, as "COM3 S01 19200,e,8,1": port,
// command and the line setting the tool had applied.
std::vector<std::string> Wire(const std::map<std::int32_t, const sim::ModuleSimulator*>& modules);

// The text of setting `index` of the line-setting table.
std::string SettingText(int index);
// Two unanswered "S01" at each of `indexes`, as "S01 <setting>".
std::vector<std::string> Probes(const std::vector<int>& indexes);
// "S01" answered at `index`, then the information phase there.
std::vector<std::string> Informed(int index);
// The unlocked sweep of a port whose module runs at `index`: what scan --all and the rack's
// Find all send it.
std::vector<std::string> SweptTo(int index);
// What `wire` costs at least: each unanswered "S01" its pause, sending and reply window,
// each answered frame its pause and sending.
std::chrono::milliseconds FloorOf(const std::vector<std::string>& wire);
// "S01 4800,e,8,1": each frame a module received with the setting the tool had applied.
std::vector<std::string> WireOf(const sim::ModuleSimulator& module);

// Whether another program could take the device now: it opens and an exclusive
// flock on it succeeds. Gives the reason when not.
bool DeviceFree(const std::string& path, std::string& why);

// How many descriptors of this process refer to the device, also after its node went
// away with an unplugged adapter.
int DescriptorsOn(const std::string& path);

}  // namespace korvel::test
