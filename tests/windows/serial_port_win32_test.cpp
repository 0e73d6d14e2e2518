// The Windows serial backend without a device: the one mapping of GetLastError to a port
// error, and what opening a port that is not there gives.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/detail/port_error_win32.h"
#include "platform/port_map.h"
#include "platform/serial_port.h"
#include "platform/system_error.h"

namespace korvel {
namespace {

struct LastErrorCase {
  const char* name;
  DWORD error;
  PortErrorKind kind;
};

void PrintTo(const LastErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class PortErrorFromLastErrorTest : public testing::TestWithParam<LastErrorCase> {};

TEST_P(PortErrorFromLastErrorTest, GivesTheKindAndKeepsTheCode) {
  const PortError error = PortErrorFromLastError(GetParam().error);
  EXPECT_EQ(error.kind, GetParam().kind);
  EXPECT_EQ(error.systemError, static_cast<int>(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(
    Errors, PortErrorFromLastErrorTest,
    testing::Values(
        LastErrorCase{"no_such_port", ERROR_FILE_NOT_FOUND, PortErrorKind::NoDevice},
        LastErrorCase{"no_such_path", ERROR_PATH_NOT_FOUND, PortErrorKind::NoDevice},
        LastErrorCase{"unplugged", ERROR_DEVICE_NOT_CONNECTED, PortErrorKind::NoDevice},
        // Share mode 0: a port another program holds refuses with "access denied".
        LastErrorCase{"held", ERROR_ACCESS_DENIED, PortErrorKind::Busy},
        LastErrorCase{"shared", ERROR_SHARING_VIOLATION, PortErrorKind::Busy},
        LastErrorCase{"busy", ERROR_BUSY, PortErrorKind::Busy},
        LastErrorCase{"no_privilege", ERROR_PRIVILEGE_NOT_HELD, PortErrorKind::Permission},
        LastErrorCase{"not_a_port", ERROR_INVALID_FUNCTION, PortErrorKind::NotATerminal},
        LastErrorCase{"out_of_memory", ERROR_NOT_ENOUGH_MEMORY, PortErrorKind::Other}),
    [](const auto& info) { return info.param.name; });

TEST(PortErrorTextTest, ACodeGivesTheSystemsOwnWords) {
  const std::string text = PortErrorText(PortErrorFromLastError(ERROR_ACCESS_DENIED));
  EXPECT_EQ(text, SystemErrorMessage(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
}

TEST(Win32SerialPortTest, APortThatIsNotThereIsNoDeviceAndGivesNoHandle) {
  const RegistryPortMap map({});
  const auto backend = MakeSerialPortBackend();
  // Wine and Windows both name only the ports that exist; none has 250.
  const ResolvedPort port = map.Resolve(PortId::Com(250));
  const PortOpenResult result = backend->Open(port);
  EXPECT_EQ(result.handle, kInvalidPortHandle);
  ASSERT_TRUE(result.error.has_value());
  EXPECT_EQ(result.error->kind, PortErrorKind::NoDevice);
  EXPECT_EQ(port.device, "COM250");
}

// No open port, no counts: an unknown handle never reaches ClearCommError.
TEST(Win32SerialPortTest, APortNeverOpenedHasNoLineErrorCounts) {
  const auto backend = MakeSerialPortBackend();
  EXPECT_EQ(backend->ReadLineErrors(kInvalidPortHandle), std::nullopt);
  EXPECT_EQ(backend->ReadLineErrors(PortHandle{0x1234}), std::nullopt);
}

// Up to COM255: USB adapters often get numbers beyond 16 on Windows.
TEST(Win32PortMapTest, EveryPortIsItsOwnName) {
  const RegistryPortMap map({});
  EXPECT_EQ(HighestNamedPort(), 255);
  EXPECT_EQ(map.DevicePath(kFirstPort), "COM1");
  EXPECT_EQ(map.DevicePath(12), "COM12");
  EXPECT_EQ(map.DevicePath(kLastPort), "COM16");
  EXPECT_EQ(map.DevicePath(23), "COM23");
  EXPECT_EQ(map.DevicePath(255), "COM255");
  EXPECT_EQ(map.DevicePath(0), "");
  EXPECT_EQ(map.DevicePath(256), "");
}

}  // namespace
}  // namespace korvel
