// The settings on the system registry: the machine's key as the tool has always used it,
// the user's key where the machine's cannot be written, and the copy Windows kept of the
// machine's key for the 32-bit tool run without elevation.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "tests/support/system_settings.h"
#include "tests/windows/raw_registry.h"

namespace korvel {
namespace {

using test::Hive;

// Runs LoadSettings and the two save functions against the real keys. Tests plant values with
// SetRawValue, call Load or a save, then check either the loaded settings or the raw bytes in each
// hive.
class SettingsWin32Test : public testing::Test {
 protected:
  void SetUp() override { test::ForgetSystemSettings(); }
  void TearDown() override {
    // Permissions first, clearing last. The clearing needs a key it may remove, and
    // MakeMachineKeyWritable creates the machine's key when it is missing, so the other order
    // would leave an empty key for the next test. This runs after a skipped test too.
    test::MakeMachineKeyWritable();
    test::ForgetSystemSettings();
  }

  // A key that is not there is no trouble: every load here is done.
  ToolSettings Load() {
    // Starts from a fresh ToolSettings, so a setting found in no key shows its default. The check
    // on the result also holds for the tests with a wrong type: loading that stops early still
    // counts as done.
    ToolSettings settings;
    EXPECT_TRUE(LoadSettings({}, settings, languageIndex_).has_value());
    return settings;
  }

  // Set by LoadSettings to the place of the loaded language: 0 for English, 1 for ChineseGB, 2 for
  // ChineseBIG5. It starts at -1, which is none of these, so a load that left it alone would show.
  std::int32_t languageIndex_ = -1;
};

TEST_F(SettingsWin32Test, AFirstRunHasTheDefaultsAndCreatesNoKey) {
  const ToolSettings settings = Load();
  EXPECT_EQ(settings.ScanCommNo, 0);
  EXPECT_EQ(settings.ScanBaudRate, "19200,e,8,1");
  EXPECT_EQ(settings.ScanBaudRateNo, 5);
  EXPECT_EQ(settings.LanguageFlag, "English");
  EXPECT_EQ(languageIndex_, 0);
  // Loading must not create a key. A user's key made here would also draw later saves away from
  // the machine's key.
  EXPECT_FALSE(test::SettingsKeyExists(Hive::Machine));
  EXPECT_FALSE(test::SettingsKeyExists(Hive::User));
}

TEST_F(SettingsWin32Test, SavesGoToTheMachinesKeyWhereTheyMayAndComeBack) {
  // Each value differs from its default (0, "19200,e,8,1", 5, "English"), so the load below cannot
  // pass by falling back to defaults.
  const ToolSettings saved{.ScanCommNo = 7,
                           .ScanBaudRate = "57600,n,8,1",
                           .ScanBaudRateNo = 8,
                           .LanguageFlag = "ChineseBIG5"};
  // The scan settings and the language are saved by separate calls; the load below needs both to
  // have happened.
  EXPECT_TRUE(SaveScanSettings({}, saved).has_value());
  EXPECT_TRUE(SaveLanguageFlag({}, saved).has_value());
  EXPECT_EQ(test::RawValue(Hive::Machine, "ScanBaudRateNo"),
            std::make_pair(test::kRegDword, test::DwordBytes(8)));
  // The length 12 is the 11 characters of the name and the terminating zero.
  EXPECT_EQ(test::RawValue(Hive::Machine, "LanguageFlag"),
            std::make_pair(test::kRegSz, std::string("ChineseBIG5\0", 12)));
  EXPECT_FALSE(test::SettingsKeyExists(Hive::User));

  const ToolSettings loaded = Load();
  EXPECT_EQ(loaded.ScanCommNo, 7);
  EXPECT_EQ(loaded.ScanBaudRate, "57600,n,8,1");
  EXPECT_EQ(loaded.ScanBaudRateNo, 8);
  EXPECT_EQ(loaded.LanguageFlag, "ChineseBIG5");
  EXPECT_EQ(languageIndex_, 2);
}

// Settings are merged value by value, not key by key: the port 9 and ChineseGB come from the
// user's key, the baud text from the machine's.
TEST_F(SettingsWin32Test, TheUsersValuesWinAndTheMachinesFillTheRest) {
  test::SetRawValue(Hive::Machine, "ScanCommNo", test::kRegDword, test::DwordBytes(4));
  test::SetRawValue(Hive::Machine, "ScanBaudRate", test::kRegSz, std::string("9600,n,8,1\0", 11));
  test::SetRawValue(Hive::Machine, "LanguageFlag", test::kRegSz, std::string("English\0", 8));
  test::SetRawValue(Hive::User, "LanguageFlag", test::kRegSz, std::string("ChineseGB\0", 10));
  test::SetRawValue(Hive::User, "ScanCommNo", test::kRegDword, test::DwordBytes(9));
  const ToolSettings loaded = Load();
  EXPECT_EQ(loaded.ScanCommNo, 9);
  EXPECT_EQ(loaded.ScanBaudRate, "9600,n,8,1");
  // Stored in neither key, so it stays at the default 5; it is not worked out from the loaded text
  // "9600,n,8,1".
  EXPECT_EQ(loaded.ScanBaudRateNo, 5);
  EXPECT_EQ(loaded.LanguageFlag, "ChineseGB");
  EXPECT_EQ(languageIndex_, 1);
}

TEST_F(SettingsWin32Test, AWrongTypeInTheUsersKeyEndsLoadingThere) {
  test::SetRawValue(Hive::Machine, "ScanBaudRate", test::kRegSz, std::string("9600,n,8,1\0", 11));
  // A port number stored as text. It is not converted to 3, and loading stops at it.
  test::SetRawValue(Hive::User, "ScanCommNo", test::kRegSz, std::string("3\0", 2));
  const ToolSettings loaded = Load();
  // The default, not 3. The machine's "9600,n,8,1" is not reached either, so the baud text below
  // is the default as well.
  EXPECT_EQ(loaded.ScanCommNo, 0);
  EXPECT_EQ(loaded.ScanBaudRate, "19200,e,8,1");
}

TEST_F(SettingsWin32Test, OnceTheUserHasAKeySavesGoThere) {
  test::SetRawValue(Hive::Machine, "ScanCommNo", test::kRegDword, test::DwordBytes(4));
  // One value is enough to make the user's key exist, and it need not be one of those saved below.
  test::SetRawValue(Hive::User, "LanguageFlag", test::kRegSz, std::string("ChineseGB\0", 10));
  SaveScanSettings({}, {.ScanCommNo = 6, .ScanBaudRate = "4800,n,8,1", .ScanBaudRateNo = 0});
  EXPECT_EQ(test::RawValue(Hive::User, "ScanCommNo"),
            std::make_pair(test::kRegDword, test::DwordBytes(6)));
  // The machine's 4 stays as it was; the user's 6 hides it from the load that follows.
  EXPECT_EQ(test::RawValue(Hive::Machine, "ScanCommNo"),
            std::make_pair(test::kRegDword, test::DwordBytes(4)));
  EXPECT_EQ(Load().ScanCommNo, 6);
}

TEST_F(SettingsWin32Test, AMachineKeyTheUserMayNotWriteSendsSavesToTheUsersKey) {
  // The machine's values must be planted before the key is made read-only, since SetRawValue opens
  // it with full access.
  test::SetRawValue(Hive::Machine, "ScanCommNo", test::kRegDword, test::DwordBytes(4));
  test::SetRawValue(Hive::Machine, "LanguageFlag", test::kRegSz, std::string("ChineseGB\0", 10));
  // Without enforcement the save would succeed at the machine's key and the checks below would
  // test nothing about the fallback.
  if (!test::MakeMachineKeyReadOnly()) {
    GTEST_SKIP() << "this Wine does not enforce key permissions";
  }
  // Refused at the machine's key, done at the user's: the save as a whole is done.
  EXPECT_TRUE(
      SaveScanSettings({}, {.ScanCommNo = 11, .ScanBaudRate = "115200,e,8,1", .ScanBaudRateNo = 11})
          .has_value());
  EXPECT_EQ(test::RawValue(Hive::User, "ScanCommNo"),
            std::make_pair(test::kRegDword, test::DwordBytes(11)));
  // Still 4: the refused save left nothing behind in the machine's key.
  EXPECT_EQ(test::RawValue(Hive::Machine, "ScanCommNo"),
            std::make_pair(test::kRegDword, test::DwordBytes(4)));
  // The result is a mix: the port and baud number come from the user's key just made by the save,
  // the language from the machine's key, which can still be read.
  const ToolSettings loaded = Load();
  EXPECT_EQ(loaded.ScanCommNo, 11);
  EXPECT_EQ(loaded.ScanBaudRateNo, 11);
  EXPECT_EQ(loaded.LanguageFlag, "ChineseGB");  // the machine's, still read
}

// With no user's or machine's key at all, the VirtualStore copy alone must supply all four
// settings.
TEST_F(SettingsWin32Test, ValuesOnlyInTheVirtualStoreLoadAndCreateNoKey) {
  test::SetRawValue(Hive::VirtualStore, "ScanCommNo", test::kRegDword, test::DwordBytes(23));
  test::SetRawValue(Hive::VirtualStore, "ScanBaudRateNo", test::kRegDword, test::DwordBytes(3));
  test::SetRawValue(Hive::VirtualStore, "ScanBaudRate", test::kRegSz,
                    std::string("9600,e,8,1\0", 11));
  test::SetRawValue(Hive::VirtualStore, "LanguageFlag", test::kRegSz,
                    std::string("ChineseBIG5\0", 12));
  const ToolSettings loaded = Load();
  EXPECT_EQ(loaded.ScanCommNo, 23);
  EXPECT_EQ(loaded.ScanBaudRate, "9600,e,8,1");
  EXPECT_EQ(loaded.ScanBaudRateNo, 3);
  EXPECT_EQ(loaded.LanguageFlag, "ChineseBIG5");
  EXPECT_EQ(languageIndex_, 2);
  // The values are read where they lie; loading does not copy them into either of the other keys.
  EXPECT_FALSE(test::SettingsKeyExists(Hive::Machine));
  EXPECT_FALSE(test::SettingsKeyExists(Hive::User));
}

// Each value from the first that holds it: the user's key, the VirtualStore, the machine's.
TEST_F(SettingsWin32Test, EachValueComesFromTheUserThenTheVirtualStoreThenTheMachine) {
  // The port is in all three keys with different numbers, so the loaded 9 can only be the user's.
  // The baud text is missing from the user's key, so "38400,e,8,1" from the VirtualStore beats the
  // machine's "4800,n,8,1".
  test::SetRawValue(Hive::Machine, "ScanCommNo", test::kRegDword, test::DwordBytes(4));
  test::SetRawValue(Hive::VirtualStore, "ScanCommNo", test::kRegDword, test::DwordBytes(3));
  test::SetRawValue(Hive::User, "ScanCommNo", test::kRegDword, test::DwordBytes(9));
  test::SetRawValue(Hive::Machine, "ScanBaudRate", test::kRegSz, std::string("4800,n,8,1\0", 11));
  test::SetRawValue(Hive::VirtualStore, "ScanBaudRate", test::kRegSz,
                    std::string("38400,e,8,1\0", 12));
  // Only the machine's key has this one, and its 0 differs from the default 5: a stored zero
  // counts as a value, not as missing.
  test::SetRawValue(Hive::Machine, "ScanBaudRateNo", test::kRegDword, test::DwordBytes(0));
  test::SetRawValue(Hive::User, "LanguageFlag", test::kRegSz, std::string("ChineseGB\0", 10));
  test::SetRawValue(Hive::VirtualStore, "LanguageFlag", test::kRegSz,
                    std::string("ChineseBIG5\0", 12));
  const ToolSettings loaded = Load();
  EXPECT_EQ(loaded.ScanCommNo, 9);
  EXPECT_EQ(loaded.ScanBaudRate, "38400,e,8,1");
  EXPECT_EQ(loaded.ScanBaudRateNo, 0);
  EXPECT_EQ(loaded.LanguageFlag, "ChineseGB");
}

// Shows that the search through the keys is made for each setting in turn. The port is not in the
// VirtualStore, so the machine's 4 is taken; then the baud text has the wrong type there and
// loading ends.
TEST_F(SettingsWin32Test, AWrongTypeInTheVirtualStoreEndsLoadingThere) {
  test::SetRawValue(Hive::Machine, "ScanCommNo", test::kRegDword, test::DwordBytes(4));
  test::SetRawValue(Hive::Machine, "LanguageFlag", test::kRegSz, std::string("ChineseGB\0", 10));
  test::SetRawValue(Hive::VirtualStore, "ScanBaudRate", test::kRegDword, test::DwordBytes(9600));
  const ToolSettings loaded = Load();
  EXPECT_EQ(loaded.ScanCommNo, 4);
  EXPECT_EQ(loaded.ScanBaudRate, "19200,e,8,1");
  // The machine's ChineseGB is valid but comes after the baud text in the loading order, so the
  // default stays.
  EXPECT_EQ(loaded.LanguageFlag, "English");
}

TEST_F(SettingsWin32Test, SavesLeaveTheVirtualStoreAlone) {
  test::SetRawValue(Hive::VirtualStore, "ScanCommNo", test::kRegDword, test::DwordBytes(3));
  const ToolSettings saved{.ScanCommNo = 7, .ScanBaudRate = "57600,n,8,1", .ScanBaudRateNo = 8};
  EXPECT_TRUE(SaveScanSettings({}, saved).has_value());
  EXPECT_TRUE(SaveLanguageFlag({}, saved).has_value());
  // The machine's key did not exist before; the save created it, though a VirtualStore copy was
  // already there.
  EXPECT_EQ(test::RawValue(Hive::Machine, "ScanCommNo"),
            std::make_pair(test::kRegDword, test::DwordBytes(7)));
  EXPECT_EQ(test::RawValue(Hive::VirtualStore, "ScanCommNo"),
            std::make_pair(test::kRegDword, test::DwordBytes(3)));
  // The save wrote a baud text, so its absence here shows that nothing was added to the copy,
  // besides the old 3 being kept.
  EXPECT_EQ(test::RawValue(Hive::VirtualStore, "ScanBaudRate"), std::nullopt);
  // The copy also lies under HKEY_CURRENT_USER, but it does not count as the user's key, which
  // would have drawn the saves to itself.
  EXPECT_FALSE(test::SettingsKeyExists(Hive::User));
}

}  // namespace
}  // namespace korvel
