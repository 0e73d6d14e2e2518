// The four persisted settings over a real registry file in a temp $XDG_CONFIG_HOME.
#include "core/settings.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <set>

#include "platform/detail/registry/reg_file.h"
#include "platform/fds/unique_fd.h"
#include "platform/registry.h"
#include "tests/registry_test_support.h"
#include "tests/support/problem_of.h"

namespace korvel {

// Found by argument lookup, so beside ToolSettings rather than in the unnamed namespace.
bool operator==(const ToolSettings& a, const ToolSettings& b) {
  // Compares all four fields, so a field added to ToolSettings has to be added here as well, or
  // the load and round-trip tests below would pass without looking at it.
  return a.ScanCommNo == b.ScanCommNo && a.ScanBaudRate == b.ScanBaudRate &&
         a.ScanBaudRateNo == b.ScanBaudRateNo && a.LanguageFlag == b.LanguageFlag;
}

// GoogleTest picks this up by argument lookup too, so a failed comparison prints the four values.
// The texts are quoted so that an empty LanguageFlag can still be seen.
void PrintTo(const ToolSettings& s, std::ostream* os) {
  *os << "{" << s.ScanCommNo << ", \"" << s.ScanBaudRate << "\", " << s.ScanBaudRateNo << ", \""
      << s.LanguageFlag << "\"}";
}

namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RegText;
using testing::RunUnprivileged;
using testing::TempFolder;
using testing::WriteBytes;

// The bare key path is for looking keys up in a parsed document, while the bracketed constants
// below are header lines for building file text. This path and kToolsSection must name the same
// key, or Stored() would look in the wrong place.
constexpr std::string_view kToolsKey = "HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools";
const std::string kToolsSection = "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools]\n";
const std::string kUserSection = "[HKEY_CURRENT_USER\\Software\\VORDA\\KORVEL_Tools]\n";
// A subkey of the tools key. A file holding this section alone has no settings of its own, which
// the KeyOnlyThroughPorts case relies on.
const std::string kPortsSection = "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools\\Ports]\n";

// Points $XDG_CONFIG_HOME at a folder while it lives.
class XdgConfigHome {
 public:
  // The last argument, 1, replaces a value already in the environment, so the tests work in the
  // given folder and not in the configuration of whoever runs them.
  explicit XdgConfigHome(const fs::path& folder) { ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1); }
  ~XdgConfigHome() { ::unsetenv("XDG_CONFIG_HOME"); }
};

class SettingsTest : public ::testing::Test {
 protected:
  // Loads into settings that start far from the defaults, so every field is seen to be set.
  std::pair<ToolSettings, std::int32_t> Load() const {
    ToolSettings settings{99, "junk", 99, "junk"};
    std::int32_t index = 99;
    LoadSettings(file_, settings, index);
    return {settings, index};
  }

  // Reads the file through the registry parser instead of LoadSettings, so a test can check the
  // exact type and bytes that a save wrote. It looks only under HKEY_LOCAL_MACHINE, and gives
  // nullopt alike for a file that does not parse, a missing key and a missing value.
  std::optional<RegValue> Stored(std::string_view name) const {
    const std::optional<RegDocument> document = ParseRegFile(ReadBytes(file_));
    const RegKey* key = document ? document->FindKey(kToolsKey) : nullptr;
    const RegValue* value = key != nullptr ? FindValue(*key, name) : nullptr;
    // The value is copied out because `value` points into `document`, which ends with this
    // function.
    return value != nullptr ? std::optional<RegValue>(*value) : std::nullopt;
  }

  // The order of these three members matters. They are initialised from top to bottom: the folder
  // must exist before the variable names it, and the variable must be set before
  // DefaultRegistryFile() works out the path. Destruction runs the other way, so the variable is
  // gone before the folder is.
  TempFolder folder_;
  XdgConfigHome xdg_{folder_.path()};
  fs::path file_ = DefaultRegistryFile();
};

TEST_F(SettingsTest, TheFileLivesUnderXdgConfigHome) {
  EXPECT_EQ(file_, folder_.path() / "VORDA" / "KORVEL_Tools.reg");
}

TEST_F(SettingsTest, FirstRunGivesTheDefaultsAndCreatesNothing) {
  const auto [settings, index] = Load();
  EXPECT_EQ(settings, (ToolSettings{0, "19200,e,8,1", 5, "English"}));
  EXPECT_EQ(index, 0);
  // Not even the VORDA folder may appear, because loading is a pure read and only a save creates
  // anything.
  EXPECT_TRUE(fs::is_empty(folder_.path()));
}

// One file text and what loading it must give. `index` follows the loaded flag: English is 0,
// ChineseGB is 1 and ChineseBIG5 is 2. A flag that matches none of them exactly, such as
// "chinesegb" or an empty one, is kept as text but gives 0.
struct LoadCase {
  std::string label;
  std::string file;  // whole file
  ToolSettings expected;
  std::int32_t index;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.label;
}

class LoadFrom : public SettingsTest, public ::testing::WithParamInterface<LoadCase> {};

// The cases fix the reading order as ScanCommNo, ScanBaudRate, ScanBaudRateNo, LanguageFlag. An
// absent value leaves its default and loading goes on, but a value of the wrong type ends it. With
// ScanBaudRateNo stored as text, the 4 and "9600,e,8,1" read before it stay, while the number
// falls back to 5 and the flag to English although ChineseGB is stored.
TEST_P(LoadFrom, GivesTheStoredValuesUpToTheFirstOfAWrongType) {
  WriteBytes(file_, GetParam().file);
  const auto [settings, index] = Load();
  EXPECT_EQ(settings, GetParam().expected);
  EXPECT_EQ(index, GetParam().index);
}

// Builds a whole file with the lines under the machine's key. RegText is what makes the text
// loadable: the DamagedFile case passes the same sections without it and gets only defaults.
std::string Tools(const std::string& lines) {
  return RegText(kToolsSection + lines);
}

// LanguageFlag is left out on purpose so that each case can append its own or go without. Dwords
// are written in hexadecimal, so 0000000b is the 11 in the expected settings.
const std::string kAllStored =
    "\"ScanCommNo\"=dword:00000003\n\"ScanBaudRate\"=\"115200,e,8,1\"\n"
    "\"ScanBaudRateNo\"=dword:0000000b\n";

// The user's key is consulted value by value, with the machine's filling the gaps. In
// WrongTypeInTheUsersKeyEndsLoading the user has no ScanCommNo, so the machine's 3 is taken. The
// user's ScanBaudRate is then a dword, which ends loading even though the machine's key holds a
// good text. Numbers are not checked against any range here: 00000063 loads as 99 and ffffffff as
// -1, and LineSettingIndex deals with those later.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadFrom,
    ::testing::Values(
        LoadCase{"AllStoredBig5",
                 Tools(kAllStored + "\"LanguageFlag\"=\"ChineseBIG5\"\n"),
                 {3, "115200,e,8,1", 11, "ChineseBIG5"},
                 2},
        LoadCase{"AllStoredGB",
                 Tools(kAllStored + "\"LanguageFlag\"=\"ChineseGB\"\n"),
                 {3, "115200,e,8,1", 11, "ChineseGB"},
                 1},
        LoadCase{"AllStoredEnglish",
                 Tools(kAllStored + "\"LanguageFlag\"=\"English\"\n"),
                 {3, "115200,e,8,1", 11, "English"},
                 0},
        LoadCase{"OnlyTheFlag",
                 Tools("\"LanguageFlag\"=\"ChineseGB\"\n"),
                 {0, "19200,e,8,1", 5, "ChineseGB"},
                 1},
        LoadCase{"OnlyThePort",
                 Tools("\"ScanCommNo\"=dword:00000010\n"),
                 {16, "19200,e,8,1", 5, "English"},
                 0},
        LoadCase{"EmptyKey", Tools(""), {0, "19200,e,8,1", 5, "English"}, 0},
        // A user who may not write the machine's key keeps the settings under HKEY_CURRENT_USER.
        LoadCase{"KeyOnlyUnderTheUser",
                 RegText(kUserSection + kAllStored),
                 {3, "115200,e,8,1", 11, "English"},
                 0},
        LoadCase{
            "UsersValuesWinMachinesFillTheRest",
            RegText(kToolsSection + kAllStored + "\"LanguageFlag\"=\"English\"\n" + kUserSection +
                    "\"ScanCommNo\"=dword:00000009\n" + "\"LanguageFlag\"=\"ChineseGB\"\n"),
            {9, "115200,e,8,1", 11, "ChineseGB"},
            1},
        LoadCase{"WrongTypeInTheUsersKeyEndsLoading",
                 RegText(kToolsSection + kAllStored + kUserSection + "\"ScanBaudRate\"=dword:1\n"),
                 {3, "19200,e,8,1", 5, "English"},
                 0},
        LoadCase{"KeyOnlyThroughPorts",
                 RegText(kPortsSection + "\"COM1\"=\"/dev/x\"\n"),
                 {0, "19200,e,8,1", 5, "English"},
                 0},
        LoadCase{"NamesInOtherCase",
                 Tools("\"scancommno\"=dword:00000002\n\"LANGUAGEFLAG\"=\"ChineseGB\"\n"),
                 {2, "19200,e,8,1", 5, "ChineseGB"},
                 1},
        LoadCase{"ScanCommNoAsText",
                 Tools("\"ScanCommNo\"=\"3\"\n\"ScanBaudRate\"=\"9600,e,8,1\"\n"
                       "\"ScanBaudRateNo\"=dword:00000002\n\"LanguageFlag\"=\"ChineseGB\"\n"),
                 {0, "19200,e,8,1", 5, "English"},
                 0},
        LoadCase{"ScanCommNoAsBinary",
                 Tools("\"ScanCommNo\"=hex:03,00,00,00\n\"LanguageFlag\"=\"ChineseGB\"\n"),
                 {0, "19200,e,8,1", 5, "English"},
                 0},
        LoadCase{"ScanBaudRateAsDword",
                 Tools("\"ScanCommNo\"=dword:00000004\n\"ScanBaudRate\"=dword:00000001\n"
                       "\"ScanBaudRateNo\"=dword:00000002\n\"LanguageFlag\"=\"ChineseGB\"\n"),
                 {4, "19200,e,8,1", 5, "English"},
                 0},
        LoadCase{"ScanBaudRateNoAsText",
                 Tools("\"ScanCommNo\"=dword:00000004\n\"ScanBaudRate\"=\"9600,e,8,1\"\n"
                       "\"ScanBaudRateNo\"=\"2\"\n\"LanguageFlag\"=\"ChineseGB\"\n"),
                 {4, "9600,e,8,1", 5, "English"},
                 0},
        LoadCase{"LanguageFlagAsDword",
                 Tools(kAllStored + "\"LanguageFlag\"=dword:00000001\n"),
                 {3, "115200,e,8,1", 11, "English"},
                 0},
        LoadCase{"FlagInOtherCase",
                 Tools("\"LanguageFlag\"=\"chinesegb\"\n"),
                 {0, "19200,e,8,1", 5, "chinesegb"},
                 0},
        LoadCase{"EmptyFlag", Tools("\"LanguageFlag\"=\"\"\n"), {0, "19200,e,8,1", 5, ""}, 0},
        LoadCase{"ExpandTextsNotExpanded",
                 Tools("\"ScanBaudRate\"=hex(2):25,00,42,00,25,00,00,00\n"
                       "\"LanguageFlag\"=hex(2):43,00,68,00,69,00,6e,00,65,00,73,00,65,00,47,00,"
                       "42,00,00,00\n"),
                 {0, "%B%", 5, "ChineseGB"},
                 1},
        LoadCase{"BaudRateNoOutOfRangeKeptAsStored",
                 Tools("\"ScanBaudRateNo\"=dword:00000063\n"),
                 {0, "19200,e,8,1", 99, "English"},
                 0},
        LoadCase{"BaudRateNoNegative",
                 Tools("\"ScanBaudRateNo\"=dword:ffffffff\n"),
                 {0, "19200,e,8,1", -1, "English"},
                 0},
        LoadCase{"DamagedFile", kToolsSection + kAllStored, {0, "19200,e,8,1", 5, "English"}, 0}),
    [](const auto& info) { return info.param.label; });

TEST_F(SettingsTest, SavesTheScanFieldsWithTheirTypes) {
  SaveScanSettings(file_, {7, "57600,n,8,1", 9, "ChineseGB"});
  // A dword is stored as four bytes, lowest first. The explicit length is needed because a
  // std::string made from the literal alone would stop at the first zero byte.
  EXPECT_EQ(Stored("ScanCommNo"),
            (RegValue{"ScanCommNo", REG_DWORD, std::string("\x07\0\0\0", 4)}));
  EXPECT_EQ(Stored("ScanBaudRateNo"),
            (RegValue{"ScanBaudRateNo", REG_DWORD, std::string("\x09\0\0\0", 4)}));
  // A stored text includes its terminating zero: 11 characters and the zero make 12 bytes.
  EXPECT_EQ(Stored("ScanBaudRate"),
            (RegValue{"ScanBaudRate", REG_SZ, std::string("57600,n,8,1\0", 12)}));
  // The settings passed in do carry a flag, but a scan's save must not write it, as the language
  // has its own save.
  EXPECT_EQ(Stored("LanguageFlag"), std::nullopt);
}

TEST_F(SettingsTest, SavesTheLanguageFlagAlone) {
  SaveLanguageFlag(file_, {7, "57600,n,8,1", 9, "ChineseBIG5"});
  EXPECT_EQ(Stored("LanguageFlag"),
            (RegValue{"LanguageFlag", REG_SZ, std::string("ChineseBIG5\0", 12)}));
  EXPECT_EQ(Stored("ScanCommNo"), std::nullopt);
}

// Loading prefers the user's key, so once there is one, saving goes there too.
TEST_F(SettingsTest, OnceTheUserHasAKeySavesGoThere) {
  // The user's key starts with nothing but a flag, which shows that the key's presence alone
  // redirects saves, even for values that so far exist only under the machine's key.
  WriteBytes(file_, RegText(kToolsSection + kAllStored + kUserSection +
                            "\"LanguageFlag\"=\"ChineseGB\"\n"));
  SaveScanSettings(file_, {6, "4800,n,8,1", 0, "ChineseGB"});
  const std::optional<RegDocument> document = ParseRegFile(ReadBytes(file_));
  ASSERT_TRUE(document.has_value());
  const RegKey* user = document->FindKey("HKEY_CURRENT_USER\\Software\\VORDA\\KORVEL_Tools");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(FindValue(*user, "ScanCommNo")->data, std::string("\x06\0\0\0", 4));
  EXPECT_EQ(Stored("ScanCommNo")->data, std::string("\x03\0\0\0", 4));  // the machine's, kept
  // The machine's 3 is still in the file, yet loading gives 6 because the user's value comes
  // first.
  EXPECT_EQ(Load().first, (ToolSettings{6, "4800,n,8,1", 0, "ChineseGB"}));
}

// Both saves are needed for a full round trip, since each writes only its own part of the
// settings.
TEST_F(SettingsTest, WhatIsSavedLoadsBack) {
  const ToolSettings saved{12, "38400,e,8,1", 7, "ChineseGB"};
  SaveScanSettings(file_, saved);
  SaveLanguageFlag(file_, saved);
  const auto [settings, index] = Load();
  EXPECT_EQ(settings, saved);
  EXPECT_EQ(index, 1);
}

TEST_F(SettingsTest, SavingKeepsThePortMapAndUnknownValues) {
  // Holds what a save could easily lose: a value of an unknown type, a blank line, a subkey and a
  // port with an empty text.
  const std::string original =
      Tools("\"Extra\"=hex(1234):01,02\n\"ScanCommNo\"=dword:00000001\n\n") + kPortsSection +
      "\"COM3\"=\"/dev/serial/by-id/x\"\n\"COM4\"=\"\"\n";
  WriteBytes(file_, original);
  const ToolSettings saved{2, "4800,n,8,1", 0, "ChineseBIG5"};
  SaveScanSettings(file_, saved);
  SaveLanguageFlag(file_, saved);
  // The expectation is the original document with the same four values set in it, in the order the
  // saves write them. Parsed documents are compared, not bytes, so the layout of the text may
  // change but no key or value may get lost.
  std::optional<RegDocument> expected = ParseRegFile(original);
  ASSERT_TRUE(expected);
  RegKey& key = expected->AddKey(kToolsKey);
  SetValue(key, {"ScanCommNo", REG_DWORD, std::string("\x02\0\0\0", 4)});
  SetValue(key, {"ScanBaudRateNo", REG_DWORD, std::string("\0\0\0\0", 4)});
  SetValue(key, {"ScanBaudRate", REG_SZ, std::string("4800,n,8,1\0", 11)});
  SetValue(key, {"LanguageFlag", REG_SZ, std::string("ChineseBIG5\0", 12)});
  EXPECT_EQ(ParseRegFile(ReadBytes(file_)), expected);
}

TEST_F(SettingsTest, AFailedWriteSavesNoneOfTheThreeScanValues) {
  const std::string before = Tools("\"ScanBaudRate\"=\"9600,e,8,1\"\n");
  WriteBytes(file_, before);
  // ScanBaudRate, written last, is too large for the file: the two integers stay out too.
  SaveScanSettings(file_, {6, std::string(kMaxRegFileBytes, 'x'), 3, "English"});
  // Comparing bytes shows that the file was not touched at all, not merely that the old values can
  // still be read.
  EXPECT_EQ(ReadBytes(file_), before);
}

// How often `file` is replaced (a new file renamed onto its name) while `action` runs.
// Creations are watched too, because the kernel folds an event into an identical one
// still unread.
template <typename Action>
int ReplacementsOf(const fs::path& file, Action action) {
  // Non-blocking, so that the read loop below ends when the queue is empty instead of waiting for
  // further events.
  UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  // The watch is on the folder because a rename puts a new inode under the name, and a watch on
  // the file itself would stay with the old one. The folder must therefore exist before the action
  // runs, so callers write the file first.
  EXPECT_GE(::inotify_add_watch(watch.get(), file.parent_path().c_str(), IN_MOVED_TO | IN_CREATE),
            0);
  action();
  int replacements = 0;
  // The buffer is read through inotify_event pointers, so it needs that type's alignment.
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(watch.get(), buffer, sizeof buffer)) > 0;) {
    // One read can return several events of different lengths. Each is a fixed header followed by
    // `len` bytes of name, so the step at the end of the loop must add both.
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // An event without a name has `len` 0 and its name must not be read. Comparing names leaves
      // out other files in the folder, such as a temporary one.
      const bool onFile = event->len > 0 && file.filename() == event->name;
      // Only a rename onto the name counts. A save that wrote into the existing file would give 0,
      // and one that replaced it for each value would give 3.
      replacements += (event->mask & IN_MOVED_TO) != 0 && onFile ? 1 : 0;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return replacements;
}

TEST_F(SettingsTest, TheThreeScanValuesGoInWithOneReplacementOfTheFile) {
  WriteBytes(file_, Tools("\"LanguageFlag\"=\"ChineseGB\"\n"));
  const int replacements = ReplacementsOf(file_, [this] {
    SaveScanSettings(file_, {6, "38400,n,8,1", 6, "ChineseGB"});
  });
  EXPECT_EQ(replacements, 1);
  EXPECT_EQ(Load().first, (ToolSettings{6, "38400,n,8,1", 6, "ChineseGB"}));
}

TEST_F(SettingsTest, SavingWhereAFolderStandsChangesNothing) {
  // Puts a folder where the settings file belongs, so it can be neither read nor replaced. It must
  // still be empty afterwards, and loading falls back to the defaults.
  fs::create_directories(file_);
  SaveScanSettings(file_, {7, "57600,n,8,1", 9, "ChineseGB"});
  SaveLanguageFlag(file_, {7, "57600,n,8,1", 9, "ChineseGB"});
  EXPECT_TRUE(fs::is_empty(file_));
  EXPECT_EQ(Load().first, (ToolSettings{0, "19200,e,8,1", 5, "English"}));
}

// Child exit codes of the permission tests.
enum ChildResult { kOk = 0, kWrongSettings = 10, kNotSaid = 11 };

TEST_F(SettingsTest, LoadingNeedsOnlyReadAccess) {
  WriteBytes(file_, Tools(kAllStored + "\"LanguageFlag\"=\"ChineseGB\"\n"));
  // All owner rights go first and then read and search come back, which leaves the folder listable
  // but closed to new files, and so to a lock or temporary file that loading might try to create.
  fs::permissions(file_.parent_path(), fs::perms::owner_all, fs::perm_options::remove);
  fs::permissions(file_.parent_path(), fs::perms::owner_read | fs::perms::owner_exec,
                  fs::perm_options::add);
  fs::permissions(file_, fs::perms::owner_write, fs::perm_options::remove);
  const int code = RunUnprivileged([this] {
    // A process that can still write here, as root can, would prove nothing, so it reports that
    // instead of a result.
    if (::access(file_.parent_path().c_str(), W_OK) == 0 || ::access(file_.c_str(), W_OK) == 0) {
      return testing::kNotRestricted;
    }
    // This runs in a child process, where a failed EXPECT would not reach the parent's test, so
    // the outcome travels as the exit code.
    const auto [settings, index] = Load();
    const bool right = settings == ToolSettings{3, "115200,e,8,1", 11, "ChineseGB"} && index == 1;
    return right ? static_cast<int>(kOk) : static_cast<int>(kWrongSettings);
  });
  if (code == testing::kCannotDropPrivileges || code == testing::kNotRestricted) {
    GTEST_SKIP() << "file permissions do not bind here";
  }
  EXPECT_EQ(code, kOk);
}

TEST_F(SettingsTest, SavingIntoAFolderThatCannotBeWrittenWritesNothingAndSaysWhy) {
  const std::string original = Tools(kAllStored);
  WriteBytes(file_, original);
  const fs::path locked = folder_.path() / "locked";  // for a first save: no folder yet
  fs::create_directories(locked);
  for (const fs::path& folder : {file_.parent_path(), locked}) {
    // Write access is taken from owner, group and others alike, so it does not matter which of
    // them the child counts as.
    fs::permissions(folder,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  const int code = RunUnprivileged([this, &locked] {
    if (::access(file_.parent_path().c_str(), W_OK) == 0) {
      return testing::kNotRestricted;
    }
    const ToolSettings mine{7, "57600,n,8,1", 9, "ChineseBIG5"};
    // Saving gets the copy, and the comparison with `mine` at the end shows that a failed save
    // leaves the settings in memory as they were.
    ToolSettings copy = mine;
    // A raise would end the child with 99.
    const std::string scan = test::ProblemOf(SaveScanSettings(file_, copy));
    const std::string language = test::ProblemOf(SaveLanguageFlag(file_, copy));
    const std::string first =
        test::ProblemOf(SaveScanSettings(locked / "VORDA" / "KORVEL_Tools.reg", copy));
    const std::string denied = ": " + std::string(std::strerror(EACCES));
    // The path in the message depends on where the save stopped. With the folder in place it is
    // the settings file, while for a first save it is the VORDA folder that could not be created.
    const bool said = scan == file_.string() + denied && language == scan &&
                      first == (locked / "VORDA").string() + denied;
    if (!said) {
      return static_cast<int>(kNotSaid);
    }
    return copy == mine ? static_cast<int>(kOk) : static_cast<int>(kWrongSettings);
  });
  if (code == testing::kCannotDropPrivileges || code == testing::kNotRestricted) {
    GTEST_SKIP() << "file permissions do not bind here";
  }
  EXPECT_EQ(code, kOk);
  EXPECT_EQ(ReadBytes(file_), original);
  std::set<std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(file_.parent_path())) {
    entries.insert(entry.path().filename().string());
  }
  // The settings file must be the only entry, so a failed save leaves no lock or temporary file
  // beside it.
  EXPECT_EQ(entries, std::set<std::string>{"KORVEL_Tools.reg"});
  EXPECT_TRUE(fs::is_empty(locked));
}

struct IndexCase {
  std::int32_t stored;
  std::int32_t index;
};

void PrintTo(const IndexCase& c, std::ostream* os) {
  *os << c.stored;
}

class LineIndex : public ::testing::TestWithParam<IndexCase> {};

// Stored numbers 0 to 11 are used as they are. Anything else, negative or too large, becomes 5,
// the same number that loading gives when none is stored.
TEST_P(LineIndex, StaysInsideTheTable) {
  EXPECT_EQ(LineSettingIndex(GetParam().stored), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Stored, LineIndex,
                         ::testing::Values(IndexCase{0, 0}, IndexCase{5, 5}, IndexCase{11, 11},
                                           IndexCase{12, 5}, IndexCase{99, 5}, IndexCase{-1, 5},
                                           IndexCase{INT_MIN, 5}, IndexCase{INT_MAX, 5}),
                         [](const auto& info) {
                           // Test names may not contain a minus sign, so -1 becomes "Minus1". The
                           // number is widened before it is negated because -INT_MIN does not fit
                           // in 32 bits; in 64 bits it gives "Minus2147483648".
                           const std::int32_t n = info.param.stored;
                           return n < 0 ? "Minus" + std::to_string(-static_cast<std::int64_t>(n))
                                        : std::to_string(n);
                         });

}  // namespace
}  // namespace korvel
