/*
 * Runs Wine and its programs as child processes in a prefix of their own, and reads back what they
 * print, store in the registry and write to disk. Everything starts through Spawn with the
 * environment built here; Run adds a pipe on stdout and waits for the end, while the X server and
 * the tool keep running under the pids held in the object. StartDisplay has to come before the
 * programs that show windows, since it sets the display they are given. Ports are symlinks in the
 * prefix's dosdevices folder, and ResetPorts, which makes the prefix when that folder is missing,
 * comes before MapPort.
 */
#include "tests/windows/window/wine_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace korvel::win32 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kSettingsKey[] = "Software\\VORDA\\KORVEL_Tools";
// Where Windows put the machine key's values for the 32-bit tool run without elevation; the
// path names the 32-bit view itself.
constexpr char kVirtualStoreKey[] =
    "HKCU\\Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\WOW6432Node\\VORDA\\KORVEL_Tools";
// How long a new X server may take to take connections.
constexpr auto kDisplayStart = 10s;

std::string Trimmed(std::string text) {
  // Windows programs end lines with CR LF and std::getline takes off only the LF, so the CR is
  // still there.
  while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

}  // namespace

std::vector<JsonValue> JsonLines(const std::string& text) {
  std::vector<JsonValue> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    std::optional<JsonValue> json = ParseJson(line);
    // A failed EXPECT does not stop the loop: the bad line is left out and the rest are still
    // read, so the result can be shorter than the text.
    EXPECT_TRUE(json) << line;
    if (json)
      lines.push_back(std::move(*json));
  }
  return lines;
}

// "pnMsg#3" splits into the name "pnMsg" and 3; a key without "#" asks for the first line.
// "<missing>" tells a line that was never printed from one with an empty value.
std::string DriverResult::Value(const std::string& key) const {
  const auto hash = key.find('#');
  const std::string name = key.substr(0, hash);
  int wanted = hash == std::string::npos ? 1 : std::stoi(key.substr(hash + 1));
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // The count goes down only on lines that match, because && skips it for the others. The "=" in
    // the prefix keeps a longer name that starts the same from matching.
    if (line.rfind(name + "=", 0) == 0 && --wanted == 0)
      return line.substr(name.size() + 1);
  }
  return "<missing>";
}

WineSession::WineSession()
    : prefix_(KORVEL_WINE_PREFIX),
      exeDir_(KORVEL_WIN32_EXE_DIR),
      driver_(KORVEL_WIN32_DRIVER),
      probe_(KORVEL_WIN32_PROBE),
      outputDir_(KORVEL_WINE_OUTPUT_DIR) {
  fs::create_directories(outputDir_);
  // Wine makes the prefix itself, but not the folder it goes in.
  fs::create_directories(prefix_.parent_path());
}

WineSession::~WineSession() {
  // Ending the prefix's Wine processes first lets the wait for the tool finish soon; the display
  // goes last because those programs show on it.
  Run({"wineserver", "-k"});
  if (tool_ > 0)
    WaitTool(10s);
  if (xvfb_ > 0) {
    ::kill(xvfb_, SIGTERM);
    ::waitpid(xvfb_, nullptr, 0);
  }
}

bool WineSession::Ready(std::string& why) const {
  if (exeDir_.empty()) {
    why = "no Windows build given: configure with -DKORVEL_WIN_BUILD_DIR=<its folder>";
    return false;
  }
  for (const fs::path& exe : {exeDir_ / "korvel-tools.exe", driver_, probe_}) {
    if (!fs::exists(exe)) {
      why = exe.string() + " is not built (the Windows build, KORVEL_WIN_BUILD_DIR)";
      return false;
    }
  }
  for (const char* program : {"wine", "Xvfb"}) {
    if (std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) != 0) {
      why = std::string(program) + " is not installed";
      return false;
    }
  }
  return true;
}

// An X server of the test's own, never the caller's: -displayfd picks a free display and
// writes its number once the server takes clients.
bool WineSession::StartDisplay() {
  // A second call starts no second server; it repeats the first one's outcome.
  if (xvfb_ > 0)
    return !display_.empty();
  int number[2];
  // Close-on-exec keeps both pipe ends out of other children; the server gets the write end as its
  // stdout through dup2, which clears the flag. Once our own copy is closed, a server that exits
  // early ends the read below instead of leaving it to time out.
  if (pipe2(number, O_CLOEXEC) != 0)
    return false;
  xvfb_ = Spawn(
      {"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"},
      number[1]);
  ::close(number[1]);
  std::string digits;
  pollfd ready{number[0], POLLIN, 0};
  char c = 0;
  // The timeout, 10000 ms, applies to each byte, not to the whole number. "99" and a newline give
  // ":99"; end of file or a timeout before any digit leaves the display empty.
  while (::poll(&ready, 1, static_cast<int>(kDisplayStart / 1ms)) == 1 &&
         ::read(number[0], &c, 1) == 1 && c != '\n')
    digits += c;
  ::close(number[0]);
  if (!digits.empty())
    display_ = ":" + digits;
  return !display_.empty();
}

// This is the child's whole environment; no other variable of the caller gets through. The empty
// override for mscoree and mshtml disables both, so a new prefix does not ask to install Mono or
// Gecko.
std::vector<std::string> WineSession::Environment() const {
  return {"PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
          "HOME=" + std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp"),
          "WINEPREFIX=" + prefix_.string(), "WINEDEBUG=-all",
          "WINEDLLOVERRIDES=mscoree,mshtml=", "DISPLAY=" + display_,
          // Arguments and output in UTF-8, Chinese included.
          "LC_ALL=C.UTF-8"};
}

pid_t WineSession::Spawn(const std::vector<std::string>& args, int stdoutFd) const {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // posix_spawnp takes pointers to mutable characters, so the strings are copied. The pointers
  // lead into these copies, which must stay unchanged until the call returns.
  std::vector<std::string> copy = args, env = Environment();
  std::vector<char*> argv, envp;
  for (std::string& arg : copy)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (std::string& var : env)
    envp.push_back(var.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The status stays -1 when the pipe or the spawn fails or a signal ends the program, so 0 always
// means a normal exit.
DriverResult WineSession::Run(const std::vector<std::string>& args) const {
  int out[2];
  DriverResult result;
  if (pipe2(out, O_CLOEXEC) != 0)
    return result;
  const pid_t pid = Spawn(args, out[1]);
  ::close(out[1]);
  char buffer[4096];
  // The output is read to its end before waitpid: a child that fills the pipe would otherwise
  // block while we wait for it.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    result.output.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  return result;
}

void WineSession::ResetPorts() {
  // The directory iterator below throws when the folder is missing, so the prefix has to exist
  // first.
  if (!fs::exists(prefix_ / "dosdevices"))
    Run({"wineboot", "-i"});
  for (const auto& entry : fs::directory_iterator(prefix_ / "dosdevices")) {
    if (entry.path().filename().string().rfind("com", 0) == 0)
      fs::remove(entry.path());
  }
}

void WineSession::ResetSettings() {
  for (const char* root : {"HKCU\\", "HKLM\\"}) {
    // Deleting a key that is not there only makes reg fail, and that status is ignored; /f stops
    // it from asking.
    for (const char* view : {"/reg:32", "/reg:64"})
      Run({"wine", "reg", "delete", root + std::string(kSettingsKey), "/f", view});
  }
  Run({"wine", "reg", "delete", kVirtualStoreKey, "/f", "/reg:64"});
}

void WineSession::MapPort(int n, const std::string& device) {
  const fs::path link = prefix_ / "dosdevices" / ("com" + std::to_string(n));
  // create_symlink throws when the name is taken, so removing the old link lets a port be mapped
  // again within a test.
  fs::remove(link);
  fs::create_symlink(device, link);
}

void WineSession::StoreSetting(const std::string& name, const std::string& type,
                               const std::string& data, SettingsStore store) {
  if (store == SettingsStore::VirtualStore) {
    Run({"wine", "reg", "add", kVirtualStoreKey, "/v", name, "/t", type, "/d", data, "/f",
         "/reg:64"});
    return;
  }
  // Written to both views, so a reader finds the value whether it looks as a 32-bit or a 64-bit
  // program.
  for (const char* view : {"/reg:32", "/reg:64"}) {
    Run({"wine", "reg", "add", "HKLM\\" + std::string(kSettingsKey), "/v", name, "/t", type, "/d",
         data, "/f", view});
  }
}

bool WineSession::StartTool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"wine", (exeDir_ / "korvel-tools.exe").string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  // True means only that the process started; its window may come later. One pid is kept, so wait
  // for the tool before starting it again.
  tool_ = Spawn(command, -1);
  return tool_ > 0;
}

int WineSession::WaitTool(std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // Once the tool is reaped its pid is forgotten, so the destructor does not wait for it again.
    // After a timeout the pid stays and a later call can go on waiting.
    if (::waitpid(tool_, &status, WNOHANG) == tool_) {
      tool_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(50ms);
  }
  return -1;
}

DriverResult WineSession::Drive(const std::vector<std::string>& steps) {
  std::vector<std::string> args = {"wine", driver_.string()};
  args.insert(args.end(), steps.begin(), steps.end());
  return Run(args);
}

DriverResult WineSession::Probe(const std::vector<std::string>& args) {
  std::vector<std::string> command = {"wine", probe_.string()};
  command.insert(command.end(), args.begin(), args.end());
  return Run(command);
}

std::string WineSession::Setting(const std::string& name) {
  // Where loading looks: the user's key when there is one, else the machine's.
  for (const char* root : {"HKCU\\", "HKLM\\"}) {
    for (const char* view : {"/reg:32", "/reg:64"}) {
      const DriverResult query =
          Run({"wine", "reg", "query", root + std::string(kSettingsKey), "/v", name, view});
      std::istringstream lines(query.output);
      for (std::string line; std::getline(lines, line);) {
        std::istringstream words(Trimmed(line));
        std::string value, type, data;
        // A line "ScanCommNo REG_DWORD 0x3" splits into name, type and data; the key's own heading
        // line fails the name or type check.
        if (words >> value >> type && value == name && type.rfind("REG_", 0) == 0) {
          // The rest of the line is taken whole, so data with spaces in it is not cut at the first
          // one.
          std::getline(words >> std::ws, data);
          return Trimmed(data);
        }
      }
    }
  }
  return "";
}

// Every journal file below drive_c/users: the user's folder is named as Wine names it.
std::vector<fs::path> WineSession::JournalFiles() const {
  std::vector<fs::path> files;
  std::error_code error;
  const fs::path users = prefix_ / "drive_c" / "users";
  // The error code keeps a missing users folder from throwing: the list is then just empty.
  for (auto entry = fs::recursive_directory_iterator(users, error);
       !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    const fs::path& path = entry->path();
    if (path.parent_path().filename() == "KORVEL Tools" &&
        path.filename().string().starts_with("journal"))
      files.push_back(path);
  }
  return files;
}

void WineSession::ResetJournal() {
  for (const fs::path& file : JournalFiles())
    fs::remove(file);
}

std::string WineSession::JournalText() const {
  std::string text;
  for (const fs::path& file : JournalFiles()) {
    // ResetJournal removes every file whose name starts with "journal", but only this one is read
    // as text.
    if (file.filename() == "journal.jsonl") {
      std::ifstream in(file, std::ios::binary);
      text += std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return text;
}

std::string WineSession::OutputFile(const std::string& file) const {
  std::ifstream in(outputDir_ / file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string WineSession::WindowsPath(const std::string& file) const {
  // A screenshot or export of an earlier run must not pass for this run's; those of the
  // other tests stay, each test's files for the developer to look at.
  fs::remove(outputDir_ / file);
  // Wine maps Z: to the Unix root by default, so /out/a.png becomes Z:\out\a.png; the output
  // folder has to be an absolute path.
  std::string path = "Z:" + (outputDir_ / file).string();
  for (char& c : path) {
    if (c == '/')
      c = '\\';
  }
  return path;
}

}  // namespace korvel::win32
