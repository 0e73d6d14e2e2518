// Wine for the end-to-end test of the Win32 window: a private prefix in the build tree,
// an X server of its own (Xvfb), COM ports mapped to ptys, the tool and the driver
// started as processes, and the values Wine's registry holds.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/json_read.h"

namespace korvel::win32 {

// Where a settings value is stored: the machine's key, or the copy of it that Windows kept
// in the user's VirtualStore for the 32-bit tool run without elevation.
enum class SettingsStore { Machine, VirtualStore };

// Each line of `text` read as JSON (the journal's lines); a line that is none fails the test
// that reads it.
std::vector<JsonValue> JsonLines(const std::string& text);

struct DriverResult {
  int status = -1;
  std::string output;
  // The value of the driver's n-th line "name=value" for `name`; "name#2" is the second.
  std::string Value(const std::string& name) const;
};

class WineSession {
 public:
  WineSession();
  ~WineSession();  // ends the tool, every Wine process of the prefix and the display
  WineSession(const WineSession&) = delete;
  WineSession& operator=(const WineSession&) = delete;

  // Wine, korvel-tools.exe and the driver are there; otherwise why not.
  bool Ready(std::string& why) const;
  // Starts the X server the Wine programs show on; false when it gave no display.
  bool StartDisplay();
  // No COM port but those mapped afterwards; no settings stored.
  void ResetPorts();
  void ResetSettings();
  void MapPort(int n, const std::string& device);
  // Stores a settings value as an earlier run would have.
  void StoreSetting(const std::string& name, const std::string& type, const std::string& data,
                    SettingsStore store = SettingsStore::Machine);

  // korvel-tools.exe with `arguments` ("--rack" for the rack window).
  bool StartTool(const std::vector<std::string>& arguments = {});
  // The tool's exit status once it has ended; -1 when it is still running after `timeout`.
  int WaitTool(std::chrono::seconds timeout);
  DriverResult Drive(const std::vector<std::string>& steps);
  // com_port_win32_probe.exe of the Windows build's tests, with `args`.
  DriverResult Probe(const std::vector<std::string>& args);
  // The data of a settings value as `reg query` prints it ("0x3", "ChineseGB"); "" if none.
  std::string Setting(const std::string& name);
  // The journal korvel-tools.exe keeps in the prefix, in a user's local application data:
  // removed, so a run starts with none; its lines, "" when there is none.
  void ResetJournal();
  std::string JournalText() const;
  // A file in the test's output folder, as the Windows programs name it, for them to write:
  // one of that name an earlier run left is removed.
  std::string WindowsPath(const std::string& file) const;
  // The bytes of a file in the test's output folder; "" when there is none.
  std::string OutputFile(const std::string& file) const;

 private:
  std::vector<std::string> Environment() const;
  pid_t Spawn(const std::vector<std::string>& args, int stdoutFd) const;
  DriverResult Run(const std::vector<std::string>& args) const;
  std::vector<std::filesystem::path> JournalFiles() const;

  std::filesystem::path prefix_;
  std::filesystem::path exeDir_;
  std::filesystem::path driver_;
  std::filesystem::path probe_;
  std::filesystem::path outputDir_;
  std::string display_;
  pid_t xvfb_ = -1;
  pid_t tool_ = -1;
};

}  // namespace korvel::win32
