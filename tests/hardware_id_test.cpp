// Windows' hardware and instance ids of serial adapters, as SetupAPI gives them, read as the
// adapter's vendor, product and serial number; and the texts Linux gives of a device (a sysfs
// attribute, /proc/locks).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/serial_devices.h"

namespace korvel {
namespace {

// One id and what it must parse to; an identity of nullopt means the id must be refused.
struct HardwareIdCase {
  const char* name;
  const char* id;
  std::optional<UsbIdentity> identity;
};

// Shows the case by its name in GoogleTest's output instead of as raw bytes.
void PrintTo(const HardwareIdCase& c, std::ostream* os) {
  *os << c.name;
}

class HardwareIds : public testing::TestWithParam<HardwareIdCase> {};

TEST_P(HardwareIds, ParseIntoVendorProductAndSerial) {
  // Compares optionals, so a refused id and an identity with empty fields are different results.
  EXPECT_EQ(ParseHardwareId(GetParam().id), GetParam().identity);
}

// Builds the expected identity. Manufacturer and product are expected empty, as these cases take
// only the two ids and the serial from the text.
UsbIdentity Ids(const char* vendor, const char* product, const char* serial) {
  return UsbIdentity{.vendorId = vendor,
                     .productId = product,
                     .manufacturer = "",
                     .product = "",
                     .serial = serial};
}

// The rows fix these rules: the ids come out in lower case (1A86 becomes 1a86), the prefixes match
// in either case, and both & and + separate the parts. The last part counts as a serial in
// A50285BI but not in 5&2F3A1B2C&0&2, which contains &. A revision is no serial either, and in the
// FTDIBUS form the serial follows the product id, not the last backslash. VID_04 is refused
// because it has too few digits.
INSTANTIATE_TEST_SUITE_P(
    AsWindowsGivesThem, HardwareIds,
    testing::Values(
        HardwareIdCase{.name = "FtdiInstance",
                       .id = R"(USB\VID_0403&PID_6001\A50285BI)",
                       .identity = Ids("0403", "6001", "A50285BI")},
        HardwareIdCase{.name = "FtdiHardwareIdWithRevision",
                       .id = R"(USB\VID_0403&PID_6001&REV_0600)",
                       .identity = Ids("0403", "6001", "")},
        HardwareIdCase{.name = "FtdiVirtualComPort",
                       .id = R"(FTDIBUS\VID_0403+PID_6001+A50285BIA\0000)",
                       .identity = Ids("0403", "6001", "A50285BIA")},
        HardwareIdCase{.name = "Ch340WithoutSerial",
                       .id = R"(USB\VID_1A86&PID_7523\5&2F3A1B2C&0&2)",
                       .identity = Ids("1a86", "7523", "")},
        HardwareIdCase{.name = "CdcAcmInterface",
                       .id = R"(USB\VID_2341&PID_0043&MI_00\6&1B2C3D4E&0&0000)",
                       .identity = Ids("2341", "0043", "")},
        HardwareIdCase{.name = "Prolific",
                       .id = R"(USB\VID_067B&PID_2303\6&3A19B5F&0&1)",
                       .identity = Ids("067b", "2303", "")},
        HardwareIdCase{.name = "Cp210xLowerCase",
                       .id = R"(usb\vid_10c4&pid_ea60\0001)",
                       .identity = Ids("10c4", "ea60", "0001")},
        HardwareIdCase{.name = "BuiltInUart", .id = R"(ACPI\PNP0501\1)", .identity = std::nullopt},
        HardwareIdCase{.name = "BluetoothSerial",
                       .id = R"(BTHENUM\{00001101-0000-1000-8000-00805F9B34FB}_LOCALMFG&0002\7&1)",
                       .identity = std::nullopt},
        HardwareIdCase{.name = "CutShort", .id = R"(USB\VID_04)", .identity = std::nullopt}),
    [](const testing::TestParamInfo<HardwareIdCase>& info) {
      // Used as the test's suffix, so each case name must be unique and free of spaces and
      // punctuation.
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// What sysfs and /proc/locks say of a device, as the Linux side reads it.
TEST(SysfsText, AnAttributeIsItsFirstLineWithoutItsEndAndAtMostAPage) {
  EXPECT_EQ(AttributeText("0403\n"), "0403");
  // The text ends at the first newline, and the space and carriage return before it are dropped as
  // well.
  EXPECT_EQ(AttributeText("FT232R USB UART \r\nsecond line\n"), "FT232R USB UART");
  EXPECT_EQ(AttributeText(""), "");
  // Text without a newline is cut at the bound, so 10000 characters come back as
  // kSysfsAttributeBytes of them.
  EXPECT_EQ(AttributeText(std::string(10000, 'x')), std::string(kSysfsAttributeBytes, 'x'));
}

TEST(SysfsText, ProcLocksNamesTheHoldersOfOneFile) {
  // The rows after the first each vary one thing: a waiting lock, another device with the same
  // inode number, a device written without leading zeros, a pid that is no number, one too large
  // for an int, and a line that stops early.
  const std::string locks =
      "1: FLOCK  ADVISORY  WRITE 1234 00:05:86 0 EOF\n"
      "1: -> FLOCK  ADVISORY  WRITE 999 00:05:86 0 EOF\n"  // waiting, not holding
      "2: POSIX  ADVISORY  WRITE 77 08:02:86 0 EOF\n"      // another device
      "3: FLOCK  ADVISORY  WRITE 4321 0:5:86 0 EOF\n"
      "4: FLOCK  ADVISORY  WRITE x 00:05:86 0 EOF\n"
      "5: FLOCK  ADVISORY  WRITE 99999999999 00:05:86 0 EOF\n"
      "6: FLOCK\n";
  // Only 1234 and 4321 remain, in the order of the text. 00:05 and 0:5 name the same device, so
  // the numbers are compared and not their spelling; the malformed lines are passed over without
  // ending the search.
  EXPECT_EQ(LockingPidsIn(locks, {.deviceMajor = 0, .deviceMinor = 5, .inode = 86}),
            (std::vector<int>{1234, 4321}));
  EXPECT_EQ(LockingPidsIn("", {}), std::vector<int>{});
}

}  // namespace
}  // namespace korvel
