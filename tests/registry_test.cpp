// The registry accessor over a real file: value types, names, keys, access and
// the default file location.
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>

#include <climits>

#include "platform/detail/registry/reg_file.h"
#include "tests/registry_test_support.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RegText;
using testing::TempFolder;
using testing::WriteBytes;

// The leading backslash makes the path start at the root key; a path without one, such as "Ports",
// counts from the key that is open.
constexpr const char* kToolsPath = "\\Software\\VORDA\\KORVEL_Tools";
const std::string kToolsSection = "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools]\n";

class RegistryTest : public ::testing::Test {
 protected:
  // Declared before file_, which is built from its path.
  TempFolder folder_;
  fs::path file_ = folder_.path() / "VORDA" / "KORVEL_Tools.reg";

  // An accessor with the settings key open.
  std::unique_ptr<Registry> Open(RegistryAccess access, bool canCreate = false) {
    auto registry = std::make_unique<Registry>(file_, access);
    registry->SetRootKey(RootKey::LocalMachine);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so can't be used
    // in a function that returns one. A failed open is reported, and the test goes on with an
    // accessor that has no key open.
    EXPECT_TRUE(registry->OpenKey(kToolsPath, canCreate));
    return registry;
  }
};

TEST_F(RegistryTest, IntegersAndTextsRoundTripThroughTheFile) {
  // Covers both ends of the signed range and -1, since a dword in the file is written as unsigned
  // hex.
  const std::int32_t integers[] = {0, 5, -1, INT_MIN, INT_MAX};
  const std::string texts[] = {"", "19200,e,8,1", "C:\\dir \"quoted\"", "\xE4\xB8\xAD\xE6\x96\x87",
                               "\xBD\xE1\xCA\xF8" /* GB2312, not UTF-8 */};
  {
    // The inner block destroys the writer before the reader is opened, so the values can come from
    // nowhere but the file.
    auto writer = Open(RegistryAccess::ReadWrite, true);
    for (std::size_t i = 0; i < std::size(integers); ++i) {
      writer->WriteInteger("I" + std::to_string(i), integers[i]);
    }
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      writer->WriteString("T" + std::to_string(i), texts[i]);
    }
  }
  auto reader = Open(RegistryAccess::Read);
  for (std::size_t i = 0; i < std::size(integers); ++i) {
    EXPECT_EQ(reader->ReadInteger("I" + std::to_string(i)), integers[i]);
  }
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    // The bytes that are not UTF-8 must come back unchanged too, with no replacement characters.
    EXPECT_EQ(reader->ReadString("T" + std::to_string(i)), texts[i]);
  }
  // I2 is -1, which as 32-bit two's complement is ffffffff.
  EXPECT_NE(ReadBytes(file_).find("\"I2\"=dword:ffffffff\n"), std::string::npos);
  EXPECT_NE(ReadBytes(file_).find("\"T1\"=\"19200,e,8,1\"\n"), std::string::npos);
}

// A value of one type and what each read function makes of it. At most one of number and text is
// set, as no type reads both ways.
struct TypeCase {
  std::string label;
  std::string line;                    // the value "V" in the file
  std::optional<std::int32_t> number;  // what ReadInteger gives, or nullopt: it fails
  std::optional<std::string> text;     // what ReadString gives, or nullopt: it fails
};

void PrintTo(const TypeCase& c, std::ostream* os) {
  *os << c.label;
}

// Takes its parameter through WithParamInterface, as RegistryTest already supplies the Test base.
class ValueType : public RegistryTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(ValueType, ReadsOnlyAsItsOwnType) {
  const TypeCase& c = GetParam();
  WriteBytes(file_, RegText(kToolsSection + c.line + "\n"));
  auto registry = Open(RegistryAccess::Read);
  // Existence does not depend on the type: it holds even for values that neither read function
  // accepts.
  EXPECT_TRUE(registry->ValueExists("V"));
  if (c.number) {
    EXPECT_EQ(registry->ReadInteger("V"), *c.number);
  } else {
    EXPECT_FALSE(registry->ReadInteger("V"));
  }
  if (c.text) {
    EXPECT_EQ(registry->ReadString("V"), *c.text);
  } else {
    EXPECT_FALSE(registry->ReadString("V"));
  }
}

// No conversion takes place: Binary holds the same four bytes as a dword of 1 and still fails as
// an integer. TextWithZeroInside is 'A', zero, 'B', zero in UTF-16LE and reads as "A", ending at
// the first zero. Dword fffffffe reads as -2, and ExpandTextNotExpanded gives "%HOME%" as stored.
INSTANTIATE_TEST_SUITE_P(
    EveryType, ValueType,
    ::testing::Values(
        TypeCase{"Text", R"("V"="ChineseGB")", std::nullopt, "ChineseGB"},
        TypeCase{"TextWithZeroInside", R"("V"=hex(1):41,00,00,00,42,00,00,00)", std::nullopt, "A"},
        TypeCase{"TextOfSizeZero", R"("V"=hex(1):)", std::nullopt, ""},
        TypeCase{"ExpandTextNotExpanded", R"("V"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00)",
                 std::nullopt, "%HOME%"},
        TypeCase{"Dword", R"("V"=dword:fffffffe)", -2, std::nullopt},
        TypeCase{"DwordOfWrongSize", R"("V"=hex(4):01,00)", std::nullopt, std::nullopt},
        TypeCase{"Binary", R"("V"=hex:01,00,00,00)", std::nullopt, std::nullopt},
        TypeCase{"MultiText", R"("V"=hex(7):41,00,00,00,00,00)", std::nullopt, std::nullopt},
        TypeCase{"Qword", R"("V"=hex(b):01,00,00,00,00,00,00,00)", std::nullopt, std::nullopt},
        TypeCase{"NoneType", R"("V"=hex(0):)", std::nullopt, std::nullopt},
        TypeCase{"UnknownType", R"("V"=hex(99):01,00,00,00)", std::nullopt, std::nullopt}),
    [](const auto& info) { return info.param.label; });

TEST_F(RegistryTest, AMissingValueIsNotThereAndFailsOnReading) {
  // The key is present but empty, so the failures below come from the missing value and not from a
  // key that could not be opened.
  WriteBytes(file_, RegText(kToolsSection));
  auto registry = Open(RegistryAccess::Read);
  EXPECT_FALSE(registry->ValueExists("ScanCommNo"));
  EXPECT_FALSE(registry->ReadInteger("ScanCommNo"));
  EXPECT_FALSE(registry->ReadString("ScanCommNo"));
}

TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  WriteBytes(file_, RegText(kToolsSection + "\"ScanCommNo\"=dword:00000003\n"));
  Registry registry(file_, RegistryAccess::ReadWrite);
  registry.SetRootKey(RootKey::LocalMachine);
  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\vorda\\Korvel_Tools", false));
  EXPECT_TRUE(registry.ValueExists("scancommno"));
  EXPECT_EQ(registry.ReadInteger("SCANCOMMNO"), 3);
  // The third spelling must find the existing value and change it, not add a second one.
  registry.WriteInteger("SCANcommNO", 4);
  const std::string text = ReadBytes(file_);
  // The section line and the value line are searched as one piece, which shows that both the key
  // and the value kept the spelling from the file.
  EXPECT_NE(text.find(kToolsSection + "\"ScanCommNo\"=dword:00000004\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("SCANcommNO"), std::string::npos) << text;
}

TEST_F(RegistryTest, OpeningWithoutCreatingCreatesNothing) {
  Registry registry(file_, RegistryAccess::ReadWrite);
  registry.SetRootKey(RootKey::LocalMachine);
  EXPECT_FALSE(registry.OpenKey(kToolsPath, false));
  // Even the parent folder must be missing, so a failed open leaves no trace for a later run to
  // find.
  EXPECT_FALSE(fs::exists(file_.parent_path()));
}

TEST_F(RegistryTest, CreatingMakesTheFoldersAndTheKey) {
  auto registry = Open(RegistryAccess::ReadWrite, true);
  // Creating the key is enough to write the file: it holds the bare section followed by an empty
  // line, with no value set.
  EXPECT_EQ(ReadBytes(file_), RegText(kToolsSection + "\n"));
  // An empty path counts from the open key, so it names that key itself.
  EXPECT_TRUE(Open(RegistryAccess::Read)->OpenKey("", false));
}

TEST_F(RegistryTest, CreatingAKeyThatExistsLeavesTheFileAlone) {
  WriteBytes(file_,
             RegText("; by hand\n[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools\\Ports]\n"));
  struct stat before {};
  ASSERT_EQ(::stat(file_.c_str(), &before), 0);
  // The file has no section for this key, only for Ports below it. That is enough for the key to
  // exist, so being allowed to create must lead to no write.
  Open(RegistryAccess::ReadWrite, true);  // exists through its subkey
  struct stat after {};
  ASSERT_EQ(::stat(file_.c_str(), &after), 0);
  // A file renamed into place would have a new inode number. The comment line is checked as well,
  // for a rewrite in place that keeps the inode.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_NE(ReadBytes(file_).find("; by hand"), std::string::npos);
}

TEST_F(RegistryTest, ReadAccessNeverWrites) {
  const std::string original = RegText(kToolsSection + "\"ScanCommNo\"=dword:00000003\n");
  WriteBytes(file_, original);
  auto registry = Open(RegistryAccess::Read);
  EXPECT_FALSE(registry->WriteInteger("ScanCommNo", 4));
  EXPECT_FALSE(registry->WriteString("LanguageFlag", "English"));
  // Permission to create does not override read access, so opening a missing key still fails.
  EXPECT_FALSE(registry->OpenKey("\\Software\\VORDA\\Other", true));
  EXPECT_EQ(ReadBytes(file_), original);
  // A reader must not leave a lock file either, which matters in folders it may not write to.
  EXPECT_FALSE(fs::exists(file_.string() + ".lock"));
}

TEST_F(RegistryTest, RelativePathsCountFromTheOpenKey) {
  WriteBytes(file_,
             RegText(kToolsSection + "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools\\Ports]\n"
                                     "\"COM1\"=\"/dev/x\"\n"));
  auto registry = Open(RegistryAccess::Read);
  // "Ports" has no leading backslash and is found below the tools key. Once it is open it becomes
  // the new starting point, so the same call fails the second time.
  ASSERT_TRUE(registry->OpenKey("Ports", false));
  EXPECT_EQ(registry->ReadString("COM1"), "/dev/x");
  EXPECT_FALSE(registry->OpenKey("Ports", false));  // no Ports below Ports
}

TEST_F(RegistryTest, WithoutAnOpenKeyNothingIsReadOrWritten) {
  Registry registry(file_, RegistryAccess::ReadWrite);
  registry.SetRootKey(RootKey::LocalMachine);
  EXPECT_FALSE(registry.ValueExists("ScanCommNo"));
  EXPECT_FALSE(registry.ReadInteger("ScanCommNo"));
  EXPECT_FALSE(registry.WriteInteger("ScanCommNo", 1));
  ASSERT_TRUE(registry.OpenKey(kToolsPath, true));
  // Closing brings the accessor back to the state at the start of the test, where having a root
  // key alone is not enough to write.
  registry.CloseKey();
  EXPECT_FALSE(registry.WriteString("LanguageFlag", "English"));
}

TEST_F(RegistryTest, RootKeysAreApart) {
  auto machine = Open(RegistryAccess::ReadWrite, true);
  machine->WriteInteger("ScanCommNo", 3);
  Registry user(file_, RegistryAccess::Read);  // HKEY_CURRENT_USER until set
  // The path exists under HKEY_LOCAL_MACHINE only, so finding it here would mean the root key was
  // ignored.
  EXPECT_FALSE(user.OpenKey(kToolsPath, false));
}

// Sets or clears an environment variable for one test.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    // The old value is copied before the variable changes, because the pointer from getenv may not
    // stay valid after setenv or unsetenv.
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    // A null value removes the variable, while "" sets it to empty; the fallback test needs both.
    value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // Restores the earlier value, or removes the variable if there was none. Objects in one scope
  // are undone in reverse order.
  ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DefaultRegistryFile, FollowsXdgConfigHome) {
  EnvVar xdg("XDG_CONFIG_HOME", "/somewhere/config");
  EXPECT_EQ(DefaultRegistryFile(), fs::path("/somewhere/config/VORDA/KORVEL_Tools.reg"));
}

TEST(DefaultRegistryFile, FallsBackToHomeWhenXdgIsUnsetEmptyOrRelative) {
  EnvVar home("HOME", "/home/tech");
  // The cast gives the list one element type; a bare nullptr beside string literals would not
  // compile here. The variable is put back at the end of each pass, before the next value is set.
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    EnvVar config("XDG_CONFIG_HOME", xdg);
    EXPECT_EQ(DefaultRegistryFile(), fs::path("/home/tech/.config/VORDA/KORVEL_Tools.reg"));
  }
}

TEST(DefaultRegistryFile, AsksThePasswordDatabaseWithoutHome) {
  // With both variables gone, the home folder has to come from the user's password entry, which
  // the test looks up by the same user id.
  EnvVar config("XDG_CONFIG_HOME", nullptr);
  EnvVar home("HOME", nullptr);
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(DefaultRegistryFile(), fs::path(entry->pw_dir) / ".config/VORDA/KORVEL_Tools.reg");
}

}  // namespace
}  // namespace korvel
