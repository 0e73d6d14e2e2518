/*
 * Writes registry files that map COM ports to devices, and turns the frames simulated modules
 * received into lines of text that tests compare. WireOf builds such lines from a module's frames,
 * while Probes, Informed and SweptTo build the expected ones in the same form, command then
 * setting. FloorOf works out from lines of that form the least time they take. Two further checks
 * look at the device itself: whether it can be locked, and how many descriptors of this process
 * are on it.
 */
#include "tests/support/module_ports.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/operation_timing.h"
#include "link/link_timing.h"
#include "platform/line_setting.h"
#include "platform/registry.h"
#include "platform/system_error.h"

namespace korvel::test {
namespace {

constexpr std::int32_t kPortCount = 16;
constexpr char kSettingsKey[] = "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools]\n";
constexpr char kPortsKey[] = "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools\\Ports]\n";

std::string Dword(std::int32_t value) {
  // Eight hex digits and the terminating zero. The cast to unsigned gives a negative value its
  // two's complement form: 16 becomes 00000010 and -1 becomes ffffffff.
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value));
  return std::string("dword:") + digits;
}

}  // namespace

std::string RegistryText(const std::map<std::int32_t, std::string>& devices,
                         const std::optional<StoredScan>& scan) {
  std::string text = "Windows Registry Editor Version 5.00\n\n";
  // Without a scan the whole settings key is absent, not written with default values.
  if (scan) {
    text += kSettingsKey;
    text += "\"ScanCommNo\"=" + Dword(scan->ScanCommNo) + "\n";
    text += "\"ScanBaudRateNo\"=" + Dword(scan->ScanBaudRateNo) + "\n";
    text += "\"ScanBaudRate\"=\"" + scan->ScanBaudRate + "\"\n\n";
  }
  text += kPortsKey;
  // Walks the port numbers and not the map, so unmapped ports still get an empty entry, and a
  // device under a number outside 1 to 16 is left out.
  for (std::int32_t n = 1; n <= kPortCount; ++n) {
    const auto device = devices.find(n);
    text += "\"COM" + std::to_string(n) + "\"=\"" +
            (device == devices.end() ? std::string() : device->second) + "\"\n";
  }
  return text;
}

void WriteRegistryFile(const std::filesystem::path& file,
                       const std::map<std::int32_t, std::string>& devices,
                       const std::optional<StoredScan>& scan) {
  std::filesystem::create_directories(file.parent_path());
  // Truncates, so whatever the file held before is lost; MapPort is the way to change one port in
  // place.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << RegistryText(devices, scan);
}

void MapPort(const std::filesystem::path& file, std::int32_t n, const std::string& device) {
  Registry registry(file, RegistryAccess::ReadWrite);
  registry.SetRootKey(RootKey::LocalMachine);
  registry.OpenKey("\\Software\\VORDA\\KORVEL_Tools\\Ports", true);
  registry.WriteString("COM" + std::to_string(n), device);
}

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string CommandOf(const sim::ReceivedFrame& frame) {
  // One lead byte, two check characters and the CR make four bytes around the command, so "S01"
  // travels as seven. A shorter frame gives an empty text, as the two iterators below would
  // otherwise cross.
  if (frame.bytes.size() < 4)
    return {};
  return std::string(frame.bytes.begin() + 1, frame.bytes.end() - 3);
}

std::vector<std::string> Commands(const sim::ModuleSimulator& module) {
  std::vector<std::string> commands;
  for (const sim::ReceivedFrame& frame : module.Frames())
    commands.push_back(CommandOf(frame));
  return commands;
}

std::vector<std::string> ToolSettingsOf(const sim::ModuleSimulator& module) {
  std::vector<std::string> settings;
  // A frame with an unknown setting still gets an entry, which keeps this list in step with the
  // one from Commands.
  for (const sim::ReceivedFrame& frame : module.Frames())
    settings.push_back(frame.toolSetting ? sim::LineSettingText(*frame.toolSetting) : "?");
  return settings;
}

std::vector<std::string> Wire(const std::map<std::int32_t, const sim::ModuleSimulator*>& modules) {
  std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> frames;
  for (const auto& [n, module] : modules) {
    for (const sim::ReceivedFrame& frame : module->Frames()) {
      const std::string setting =
          frame.toolSetting ? sim::LineSettingText(*frame.toolSetting) : "?";
      frames.emplace_back(frame.crTime,
                          "COM" + std::to_string(n) + " " + CommandOf(frame) + " " + setting);
    }
  }
  // Compares times alone and is stable, so frames with equal times stay in port order, and in
  // received order within a port.
  std::stable_sort(frames.begin(), frames.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> wire;
  for (auto& frame : frames)
    wire.push_back(std::move(frame.second));
  return wire;
}

bool DeviceFree(const std::string& path, std::string& why) {
  // O_NOCTTY keeps the tty from becoming this process's controlling terminal, and O_NONBLOCK keeps
  // the open from waiting for a carrier.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = path + ": open: " + SystemErrorMessage(errno);
    return false;
  }
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  // The reason is taken before the close, which could change errno. Closing also drops the lock,
  // so the check does not hold the device.
  if (!locked)
    why = path + ": flock: " + SystemErrorMessage(errno);
  ::close(fd);
  return locked;
}

int DescriptorsOn(const std::string& path) {
  int count = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    // The link gives the path as the kernel resolved it, so a `path` that is itself a symbolic
    // link matches nothing. Linux adds " (deleted)" once the node is gone.
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    // A descriptor whose link cannot be read is skipped, and the loop goes on with the next.
    if (!ec && (target == path || target == path + " (deleted)"))
      ++count;
  }
  return count;
}

std::string SettingText(int index) {
  // The index is not checked, so it must lie within the table.
  return LineSettingTable[static_cast<std::size_t>(index)];
}

std::vector<std::string> Probes(const std::vector<int>& indexes) {
  std::vector<std::string> wire;
  for (const int index : indexes)
    wire.insert(wire.end(), 2, "S01 " + SettingText(index));
  return wire;
}

std::vector<std::string> Informed(int index) {
  return {"S01 " + SettingText(index), "V01 " + SettingText(index), "G06 " + SettingText(index)};
}

std::vector<std::string> SweptTo(int index) {
  // Holds the settings tried before the module's own. For index 2 these are 0 and 1, which gives
  // four unanswered "S01" and then the three lines of Informed; for index 0 only those three
  // remain.
  std::vector<int> before(static_cast<std::size_t>(index));
  for (int i = 0; i < index; ++i)
    before[static_cast<std::size_t>(i)] = i;
  std::vector<std::string> wire = Probes(before);
  for (const std::string& frame : Informed(index))
    wire.push_back(frame);
  return wire;
}

std::chrono::milliseconds FloorOf(const std::vector<std::string>& wire) {
  const auto send = 4 * timing::kSendBytePause + timing::kSendBlockPause;
  // "V01" stands for an answered "S01", since Informed puts one after each. Lines must begin with
  // the command, as from WireOf; those of Wire begin with the port and would count as nothing.
  const auto answered = std::count_if(wire.begin(), wire.end(),
                                      [](const std::string& f) { return f.starts_with("V01"); });
  const auto probes = std::count_if(wire.begin(), wire.end(),
                                    [](const std::string& f) { return f.starts_with("S01"); });
  // For SweptTo(2), five "S01" and one "V01" give four tries with a full reply window, plus two
  // pauses and sendings without one.
  return (probes - answered) * (timing::kAttemptPause + send + timing::kReplyWindow) +
         answered * 2 * (timing::kAttemptPause + send);
}

std::vector<std::string> WireOf(const sim::ModuleSimulator& module) {
  const std::vector<std::string> commands = test::Commands(module);
  const std::vector<std::string> settings = test::ToolSettingsOf(module);
  std::vector<std::string> wire;
  // Pairing by index works because both lists hold one entry per frame, in the order of Frames().
  for (std::size_t i = 0; i < commands.size(); ++i)
    wire.push_back(commands[i] + " " + settings[i]);
  return wire;
}

}  // namespace korvel::test
