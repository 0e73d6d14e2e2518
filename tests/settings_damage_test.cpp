// The settings and the port map over a damaged or contested registry file: the
// tool starts with what it can read, saves without losing anything else, and
// never crashes.
#include <gtest/gtest.h>
#include <iconv.h>
#include <poll.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <vector>

#include "core/settings.h"
#include "link/module_link.h"
#include "platform/detail/registry/reg_file.h"
#include "platform/port_map.h"
#include "platform/registry.h"
#include "tests/registry_test_support.h"
#include "tests/support/problem_of.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RegText;
using testing::RunUnprivileged;
using testing::StartChild;
using testing::TempFolder;
using testing::WaitChild;
using testing::WriteBytes;

constexpr std::string_view kToolsKey = "HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools";
const std::string kToolsSection = "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools]\n";
const std::string kPortsSection = "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools\\Ports]\n";
const std::string kStoredValues =
    "\"ScanCommNo\"=dword:00000003\n\"ScanBaudRate\"=\"115200,e,8,1\"\n"
    "\"ScanBaudRateNo\"=dword:0000000b\n\"LanguageFlag\"=\"ChineseGB\"\n";
// A file as the tool and the simulator leave it, with a value only a person would add.
const std::string kGoodFile = RegText(kToolsSection + kStoredValues + "\"Note\"=\"hand\"\n\n" +
                                      kPortsSection + "\"COM3\"=\"/dev/pts/4\"\n");

const ToolSettings kDefaults{0, "19200,e,8,1", 5, "English"};
const ToolSettings kStored{3, "115200,e,8,1", 11, "ChineseGB"};
const ToolSettings kMine{7, "57600,n,8,1", 9, "ChineseBIG5"};

// Exit codes of the child processes.
enum ChildResult { kOk = 0, kWrongSettings = 10, kTornRead = 11 };

bool Same(const ToolSettings& a, const ToolSettings& b) {
  return a.ScanCommNo == b.ScanCommNo && a.ScanBaudRate == b.ScanBaudRate &&
         a.ScanBaudRateNo == b.ScanBaudRateNo && a.LanguageFlag == b.LanguageFlag;
}

std::string Describe(const ToolSettings& s) {
  return "{" + std::to_string(s.ScanCommNo) + ", " + s.ScanBaudRate.substr(0, 40) + ", " +
         std::to_string(s.ScanBaudRateNo) + ", " + s.LanguageFlag.substr(0, 40) + "}";
}

// The file's document with the four settings of `s` set, as both saves leave it.
RegDocument WithSaved(RegDocument document, const ToolSettings& s) {
  RegKey& key = document.AddKey(kToolsKey);
  const auto dword = [](std::int32_t n) {
    const auto u = static_cast<std::uint32_t>(n);
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                       static_cast<char>((u >> 16) & 0xFF), static_cast<char>(u >> 24)};
  };
  SetValue(key, {"ScanCommNo", REG_DWORD, dword(s.ScanCommNo)});
  SetValue(key, {"ScanBaudRateNo", REG_DWORD, dword(s.ScanBaudRateNo)});
  SetValue(key, {"ScanBaudRate", REG_SZ, s.ScanBaudRate + '\0'});
  SetValue(key, {"LanguageFlag", REG_SZ, s.LanguageFlag + '\0'});
  return document;
}

// UTF-8 to UTF-16LE by the C library, independent of our own converter.
std::string Utf16le(const std::string& utf8) {
  iconv_t cd = ::iconv_open("UTF-16LE", "UTF-8");
  std::string in = utf8;
  std::string out(in.size() * 4, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  std::size_t inLeft = in.size();
  std::size_t outLeft = out.size();
  const std::size_t done = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  ::iconv_close(cd);
  return done == static_cast<std::size_t>(-1) ? std::string() : out.substr(0, out.size() - outLeft);
}

// A file as regedit exports it: UTF-16LE with a byte-order mark and CRLF line ends.
std::string RegeditExport(const std::string& utf8Text) {
  std::string crlf;
  for (char c : utf8Text) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return "\xFF\xFE" + Utf16le(crlf);
}

class SettingsDamage : public ::testing::Test {
 public:
  std::pair<ToolSettings, std::int32_t> Load() const {
    ToolSettings settings{99, "junk", 99, "junk"};
    std::int32_t index = 99;
    LoadSettings(file_, settings, index);
    return {settings, index};
  }

  // The first problem of the two saves; empty when both were done.
  std::string SaveBoth(const ToolSettings& settings) const {
    const SettingsResult scan = SaveScanSettings(file_, settings);
    const SettingsResult language = SaveLanguageFlag(file_, settings);
    return scan ? test::ProblemOf(language) : test::ProblemOf(scan);
  }

  std::string Com3() const { return RegistryPortMap(file_).DevicePath(3); }

  std::set<std::string> FolderEntries() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(file_.parent_path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

 protected:
  TempFolder folder_;
  fs::path file_ = folder_.path() / "VORDA" / "KORVEL_Tools.reg";
};

// Files that cannot be read as a whole: the tool starts with the defaults and says so, and
// every save fails for that reason, leaving the file byte for byte as it was.
struct UnreadableCase {
  std::string label;
  std::string bytes;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << c.label;
}

class UnreadableFile : public SettingsDamage,
                       public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableFile, StartsWithTheDefaultsSaysSoAndIsNeverReplaced) {
  WriteBytes(file_, GetParam().bytes);
  ToolSettings settings;
  std::int32_t index = 99;
  const SettingsResult loaded = LoadSettings(file_, settings, index);
  EXPECT_TRUE(Same(settings, kDefaults)) << Describe(settings);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(Com3(), "/dev/ttyS2");
  EXPECT_TRUE(test::ProblemOf(loaded).starts_with(file_.string() + ": "))
      << test::ProblemOf(loaded);

  const std::string problem = SaveBoth(kMine);
  EXPECT_EQ(problem, test::ProblemOf(loaded));
  EXPECT_TRUE(ReadBytes(file_) == GetParam().bytes);
  EXPECT_EQ(FolderEntries(), std::set<std::string>{"KORVEL_Tools.reg"});
}

const std::size_t kCutInsidePorts = kGoodFile.find("/dev/pts");

INSTANTIATE_TEST_SUITE_P(
    Damage, UnreadableFile,
    ::testing::Values(
        UnreadableCase{"BinaryJunk", std::string("\x7F"
                                                 "ELF\x02\x01\x01\0\0\0\r\n\xFF\xFE\x0F",
                                                 16)},
        UnreadableCase{"JunkAfterAGoodStart", kGoodFile + std::string("\x01\x02\0\xFF", 4)},
        UnreadableCase{"TruncatedInsideAText", kGoodFile.substr(0, kCutInsidePorts + 4)},
        UnreadableCase{"TruncatedInsideAName", kGoodFile.substr(0, kGoodFile.find("ScanBaud"))},
        UnreadableCase{"TruncatedUtf16", RegeditExport(kGoodFile).substr(0, 201)},
        UnreadableCase{"Utf16WithoutItsMark", RegeditExport(kGoodFile).substr(2)},
        UnreadableCase{"EnormousBeyondTheLimit",
                       kGoodFile + "\"Huge\"=\"" + std::string(kMaxRegFileBytes, 'x') + "\"\n"}),
    [](const auto& info) { return info.param.label; });

// Files that can be read: what they hold is used, and a save changes only its own values.
struct ReadableCase {
  std::string label;
  std::string bytes;
  ToolSettings loaded;
  std::int32_t index;
  std::string com3;
};

void PrintTo(const ReadableCase& c, std::ostream* os) {
  *os << c.label;
}

class ReadableFile : public SettingsDamage, public ::testing::WithParamInterface<ReadableCase> {};

TEST_P(ReadableFile, StartsWithWhatItHoldsAndSavingLosesNothingElse) {
  WriteBytes(file_, GetParam().bytes);
  const std::optional<RegDocument> before = ParseRegFile(GetParam().bytes);
  ASSERT_TRUE(before);
  const auto [settings, index] = Load();
  EXPECT_TRUE(Same(settings, GetParam().loaded)) << Describe(settings);
  EXPECT_EQ(index, GetParam().index);
  EXPECT_TRUE(Com3() == GetParam().com3);

  EXPECT_EQ(SaveBoth(kMine), "");
  EXPECT_EQ(ParseRegFile(ReadBytes(file_)), WithSaved(*before, kMine));
  EXPECT_TRUE(Com3() == GetParam().com3);
  EXPECT_FALSE(fs::exists(file_.string() + ".bad"));
}

const std::string kRegeditFile =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VORDA\\KORVEL_Tools]\n" +
    kStoredValues +
    "\"Path\"=hex(2):25,00,55,00,53,00,45,00,52,00,25,00,5c,00,e5,65,d7,5f,00,00\n"
    "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,\\\n"
    "  17,18,19\n\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VORDA\\KORVEL_Tools\\Ports]\n"
    "\"COM3\"=\"/dev/serial/by-id/usb-\u4e2d\u6587-if00\"\n\n";
const std::string kHugeText(1024 * 1024, 'x');
// 100,000 bytes of hex data on one line: "01,01,...,01".
const std::string kHugeHexList = [] {
  std::string list = "01";
  for (int i = 1; i < 100000; ++i) {
    list += ",01";
  }
  return list;
}();

INSTANTIATE_TEST_SUITE_P(
    Files, ReadableFile,
    ::testing::Values(ReadableCase{"Utf16FromRegedit", RegeditExport(kRegeditFile), kStored, 1,
                                   "/dev/serial/by-id/usb-\u4e2d\u6587-if00"},
                      ReadableCase{"TruncatedAtALineEnd",
                                   kGoodFile.substr(0, kGoodFile.find("\"ScanBaudRateNo")),
                                   {3, "115200,e,8,1", 5, "English"},
                                   0,
                                   "/dev/ttyS2"},
                      ReadableCase{"EnormousValues",
                                   RegText(kToolsSection + "\"LanguageFlag\"=\"" + kHugeText +
                                           "\"\n" + "\"Blob\"=hex:" + kHugeHexList + "\n" +
                                           kPortsSection + "\"COM3\"=\"/dev/" + kHugeText + "\"\n"),
                                   {0, "19200,e,8,1", 5, kHugeText},
                                   0,
                                   "/dev/" + kHugeText}),
    [](const auto& info) { return info.param.label; });

TEST_F(SettingsDamage, AFolderInPlaceOfTheFileGivesTheDefaultPorts) {
  fs::create_directories(file_);
  EXPECT_EQ(Com3(), "/dev/ttyS2");
  SaveBoth(kMine);
  EXPECT_TRUE(Same(Load().first, kDefaults));
  EXPECT_TRUE(fs::is_empty(file_));
}

TEST_F(SettingsDamage, ADamagedFileInAFolderThatCannotBeWrittenStaysAsItIs) {
  const std::string damaged = kGoodFile.substr(0, kCutInsidePorts + 4);
  WriteBytes(file_, damaged);
  fs::permissions(file_.parent_path(),
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const int code = RunUnprivileged([this] {
    if (::access(file_.parent_path().c_str(), W_OK) == 0) {
      return testing::kNotRestricted;
    }
    ToolSettings copy = kMine;
    SaveBoth(copy);
    const bool right = Same(copy, kMine) && Same(Load().first, kDefaults);
    return right ? static_cast<int>(kOk) : static_cast<int>(kWrongSettings);
  });
  if (code == testing::kCannotDropPrivileges || code == testing::kNotRestricted) {
    GTEST_SKIP() << "file permissions do not bind here";
  }
  EXPECT_EQ(code, kOk);
  EXPECT_EQ(ReadBytes(file_), damaged);
  EXPECT_EQ(FolderEntries(), std::set<std::string>{"KORVEL_Tools.reg"});
}

TEST_F(SettingsDamage, ADiskThatFillsDuringASaveLeavesTheFileAsItWas) {
  WriteBytes(file_, kGoodFile);
  const int code = WaitChild(StartChild([this] {
    // Writes beyond 64 bytes fail as on a full disk; the signal would end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      return 1;
    }
    const std::string tooLarge = ".tmp: " + std::string(std::strerror(EFBIG));
    return SaveBoth(kMine).ends_with(tooLarge) ? static_cast<int>(kOk)
                                               : static_cast<int>(kWrongSettings);
  }));
  EXPECT_EQ(code, kOk);
  EXPECT_EQ(ReadBytes(file_), kGoodFile);
  EXPECT_EQ(FolderEntries(), (std::set<std::string>{"KORVEL_Tools.reg", "KORVEL_Tools.reg.lock"}));
}

// A pipe that holds back forked children until the parent opens it, so they start together.
class StartGate {
 public:
  StartGate() {
    if (::pipe(fds_) != 0) {
      fds_[0] = fds_[1] = -1;
    }
  }
  ~StartGate() { Open(); }
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;

  // In a child: blocks until the parent opens the gate.
  bool Wait() {
    CloseEnd(1);
    char go = 0;
    return fds_[0] >= 0 && ::read(fds_[0], &go, 1) == 0;
  }
  // In a child: whether the parent has opened the gate, without waiting.
  bool IsOpen() {
    CloseEnd(1);
    pollfd p{fds_[0], POLLIN, 0};
    return ::poll(&p, 1, 0) != 0;
  }
  // In the parent: lets every child go (the pipe reads as ended).
  void Open() {
    CloseEnd(0);
    CloseEnd(1);
  }

 private:
  void CloseEnd(int end) {
    if (fds_[end] >= 0) {
      ::close(fds_[end]);
      fds_[end] = -1;
    }
  }

  int fds_[2];
};

// A third instance that loads again and again until `stop` opens; it ends with
// kTornRead when a load sees the defaults or the port map gone, as from a half-written file.
pid_t StartLoader(const SettingsDamage& test, StartGate& stop) {
  return StartChild([&test, &stop] {
    while (!stop.IsOpen()) {
      const ToolSettings now = test.Load().first;
      if (now.ScanCommNo == 0 || now.LanguageFlag == "English" || test.Com3() != "/dev/pts/4") {
        return static_cast<int>(kTornRead);
      }
    }
    return static_cast<int>(kOk);
  });
}

// Settings that differ in every round and in every field.
ToolSettings RoundSettings(int r) {
  return {10 + r, LineSettingTable[r % 12], r % 12, "Flag" + std::to_string(r)};
}

// Two instances, one saving the scan settings and one the language, start each
// round at the same moment; both saves must be there after it. Meanwhile a third
// instance keeps loading and must never see a half-written file.
TEST_F(SettingsDamage, TwoInstancesSavingAtOnceLoseNothing) {
  WriteBytes(file_, kGoodFile);
  constexpr int kRounds = 20;
  StartGate stop;
  const pid_t reader = StartLoader(*this, stop);
  for (int r = 1; r <= kRounds; ++r) {
    StartGate start;
    const ToolSettings mine = RoundSettings(r);
    const auto instance = [&](SettingsResult (*save)(const fs::path&, const ToolSettings&)) {
      return StartChild([&, save] {
        if (!start.Wait()) {
          return 1;
        }
        return save(file_, mine).has_value() ? static_cast<int>(kOk) : 1;
      });
    };
    const pid_t scanner = instance(SaveScanSettings);
    const pid_t linguist = instance(SaveLanguageFlag);
    start.Open();
    ASSERT_EQ(WaitChild(scanner), kOk);
    ASSERT_EQ(WaitChild(linguist), kOk);
    const ToolSettings loaded = Load().first;
    ASSERT_TRUE(Same(loaded, mine)) << "round " << r << ": " << Describe(loaded);
  }
  stop.Open();
  EXPECT_EQ(WaitChild(reader), kOk);
  EXPECT_EQ(ParseRegFile(ReadBytes(file_)),
            WithSaved(*ParseRegFile(kGoodFile), RoundSettings(kRounds)));
  EXPECT_EQ(FolderEntries(), (std::set<std::string>{"KORVEL_Tools.reg", "KORVEL_Tools.reg.lock"}));
}

}  // namespace
}  // namespace korvel
