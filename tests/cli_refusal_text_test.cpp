// How korvel-cli names a port that would not open: its number, and the device behind it
// unless that is the port's own name, as on Windows.
#include <gtest/gtest.h>

#include <string>

#include "core/port_watch.h"

namespace korvel::cli {
namespace {

struct RefusalTextCase {
  const char* name;
  std::int32_t port;
  const char* device;
  // Only this prefix is compared. Each value stops at the opening parenthesis, so the reason that
  // follows it can differ without failing a case.
  const char* start;  // the text up to the reason
};

// GoogleTest finds this overload by argument type and prints the case name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const RefusalTextCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusalTextTest : public testing::TestWithParam<RefusalTextCase> {};

TEST_P(RefusalTextTest, NamesThePortAndItsDevice) {
  const RefusalTextCase& c = GetParam();
  const PortRefusal refusal{.device = c.device,
                            .error = PortError{.kind = PortErrorKind::NoDevice}};
  const std::string text = RefusalText(c.port, refusal);
  // If the text is shorter than the expected start, substr returns what there is, so the
  // comparison fails instead of throwing, and the whole text is printed.
  EXPECT_EQ(text.substr(0, std::string(c.start).size()), c.start) << text;
}

// The device is left out only when it equals the name made from the same number: port 23 with
// "COM23" gives "COM23:", but port 3 with "COM23" keeps both. Port 0 drops the COM name and the
// parentheses and leaves the device alone.
INSTANTIATE_TEST_SUITE_P(
    Ports, RefusalTextTest,
    testing::Values(RefusalTextCase{.name = "DeviceFile",
                                    .port = 5,
                                    .device = "/dev/ttyUSB0",
                                    .start = "COM5 (/dev/ttyUSB0): no device ("},
                    RefusalTextCase{.name = "NoDeviceMapped",
                                    .port = 4,
                                    .device = "",
                                    .start = "COM4 (no device mapped): no device ("},
                    RefusalTextCase{.name = "ThePortsOwnName",
                                    .port = 23,
                                    .device = "COM23",
                                    .start = "COM23: no device ("},
                    RefusalTextCase{.name = "AnotherPortsName",
                                    .port = 3,
                                    .device = "COM23",
                                    .start = "COM3 (COM23): no device ("},
                    RefusalTextCase{.name = "DeviceAlone",
                                    .port = 0,
                                    .device = "/dev/pts/7",
                                    .start = "/dev/pts/7: no device ("}),
    [](const testing::TestParamInfo<RefusalTextCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvel::cli
