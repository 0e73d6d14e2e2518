// The registry accessor on the system registry (Wine's under test): keys opened and
// created, values typed as the tool needs them, and a wrong type raising.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include "tests/support/system_settings.h"
#include "tests/windows/raw_registry.h"

namespace korvel {
namespace {

using test::Hive;

// Starts with a backslash, unlike the path in raw_registry.cpp; OpenKey must still reach the same
// key, or the raw checks below would not see its writes.
constexpr const char* kKey = "\\Software\\VORDA\\KORVEL_Tools";

// Works on the real registry, so the settings are cleared before each test, in case an earlier run
// was cut short, and again after it.
class RegistryWin32Test : public testing::Test {
 protected:
  void SetUp() override { test::ForgetSystemSettings(); }
  void TearDown() override { test::ForgetSystemSettings(); }
};

TEST_F(RegistryWin32Test, AMissingKeyOpensOnlyWhenItMayBeCreated) {
  Registry reader({}, RegistryAccess::Read);
  reader.SetRootKey(RootKey::LocalMachine);
  // The raw check after this matters as much as the result: a refused open must not leave an empty
  // key behind.
  EXPECT_FALSE(reader.OpenKey(kKey, false));
  EXPECT_FALSE(test::SettingsKeyExists(Hive::Machine));

  Registry writer({}, RegistryAccess::ReadWrite);
  writer.SetRootKey(RootKey::LocalMachine);
  EXPECT_TRUE(writer.OpenKey(kKey, true));
  EXPECT_TRUE(test::SettingsKeyExists(Hive::Machine));
  // Shows that SetRootKey took effect and the key was not made under the user's root.
  EXPECT_FALSE(test::SettingsKeyExists(Hive::User));
}

TEST_F(RegistryWin32Test, ValuesGoInWithTheirTypesAndComeBack) {
  {
    // The block ends the writer's life before the values are checked, so what is read below does
    // not depend on its open key.
    Registry registry({}, RegistryAccess::ReadWrite);
    registry.SetRootKey(RootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey(kKey, true));
    registry.WriteValues({{"ScanCommNo", 12}, {"ScanBaudRate", std::string("38400,e,8,1")}});
    // A DWORD has no sign, so this checks that -2 comes back as -2 and not as 4294967294.
    registry.WriteInteger("Negative", -2);
  }
  // Looks past the accessor, so that matching mistakes in its writing and reading cannot cancel
  // out.
  EXPECT_EQ(test::RawValue(Hive::Machine, "ScanCommNo"),
            std::make_pair(test::kRegDword, test::DwordBytes(12)));
  // REG_SZ with its terminating zero byte.
  EXPECT_EQ(test::RawValue(Hive::Machine, "ScanBaudRate"),
            std::make_pair(test::kRegSz, std::string("38400,e,8,1\0", 12)));

  Registry registry({}, RegistryAccess::Read);
  registry.SetRootKey(RootKey::LocalMachine);
  ASSERT_TRUE(registry.OpenKey(kKey, false));
  EXPECT_TRUE(registry.ValueExists("ScanCommNo"));
  EXPECT_FALSE(registry.ValueExists("LanguageFlag"));
  EXPECT_EQ(registry.ReadInteger("ScanCommNo"), 12);
  EXPECT_EQ(registry.ReadInteger("Negative"), -2);
  EXPECT_EQ(registry.ReadString("ScanBaudRate"), "38400,e,8,1");
}

TEST_F(RegistryWin32Test, TextsAreReadUpToTheirFirstZeroAndNeverExpanded) {
  test::SetRawValue(Hive::Machine, "Expand", test::kRegExpandSz, std::string("%PATH%\0", 7));
  // Stored with no bytes at all, not even a terminating zero, and must still read as an empty text
  // rather than fail.
  test::SetRawValue(Hive::Machine, "Empty", test::kRegSz, "");
  // The explicit length 6 keeps the inner zero in the stored bytes; reading must stop there and
  // give "ab", not "cd" as well.
  test::SetRawValue(Hive::Machine, "Cut", test::kRegSz, std::string("ab\0cd\0", 6));
  Registry registry({}, RegistryAccess::Read);
  registry.SetRootKey(RootKey::LocalMachine);
  ASSERT_TRUE(registry.OpenKey(kKey, false));
  EXPECT_EQ(registry.ReadString("Expand"), "%PATH%");
  EXPECT_EQ(registry.ReadString("Empty"), "");
  EXPECT_EQ(registry.ReadString("Cut"), "ab");
}

// No conversion between types: the text "5" is not read as the number 5, nor the number 5 as the
// text "5". A missing value fails the same way, so the failed result alone does not tell the two
// apart here.
TEST_F(RegistryWin32Test, AWrongTypeOrAMissingValueFails) {
  test::SetRawValue(Hive::Machine, "Text", test::kRegSz, std::string("5\0", 2));
  test::SetRawValue(Hive::Machine, "Number", test::kRegDword, test::DwordBytes(5));
  test::SetRawValue(Hive::Machine, "Bytes", test::kRegBinary, "\x01\x02");
  Registry registry({}, RegistryAccess::Read);
  registry.SetRootKey(RootKey::LocalMachine);
  ASSERT_TRUE(registry.OpenKey(kKey, false));
  EXPECT_FALSE(registry.ReadInteger("Text"));
  EXPECT_FALSE(registry.ReadString("Number"));
  EXPECT_FALSE(registry.ReadString("Bytes"));
  EXPECT_FALSE(registry.ReadInteger("Missing"));
}

TEST_F(RegistryWin32Test, AnAccessorForReadingCannotWrite) {
  test::SetRawValue(Hive::Machine, "ScanCommNo", test::kRegDword, test::DwordBytes(3));
  Registry registry({}, RegistryAccess::Read);
  registry.SetRootKey(RootKey::LocalMachine);
  ASSERT_TRUE(registry.OpenKey(kKey, false));
  EXPECT_FALSE(registry.WriteInteger("ScanCommNo", 4));
  // The stored 3 must survive the refused write of 4.
  EXPECT_EQ(registry.ReadInteger("ScanCommNo"), 3);
}

TEST_F(RegistryWin32Test, NothingIsReadOrWrittenWithoutAnOpenKey) {
  // ReadWrite access, so the refusals below come from the key not being open and not from the
  // access mode.
  Registry registry({}, RegistryAccess::ReadWrite);
  EXPECT_FALSE(registry.ValueExists("ScanCommNo"));
  EXPECT_FALSE(registry.WriteInteger("ScanCommNo", 1));
  EXPECT_FALSE(registry.ReadString("ScanBaudRate"));
}

TEST_F(RegistryWin32Test, ReadRegistryStringGivesTextOnly) {
  test::SetRawValue(Hive::Machine, "Text", test::kRegSz, std::string("COM3\0", 5));
  test::SetRawValue(Hive::Machine, "Number", test::kRegDword, test::DwordBytes(3));
  EXPECT_EQ(ReadRegistryString({}, RootKey::LocalMachine, kKey, "Text"), "COM3");
  EXPECT_EQ(ReadRegistryString({}, RootKey::LocalMachine, kKey, "Number"), std::nullopt);
  // The text exists under the machine's root only; asking under the user's root must not fall back
  // to it.
  EXPECT_EQ(ReadRegistryString({}, RootKey::CurrentUser, kKey, "Text"), std::nullopt);
}

}  // namespace
}  // namespace korvel
