// Which device stands behind COMn: the built-in table and the map in the registry file.
#include "platform/port_map.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fds/unique_fd.h"
#include "platform/serial_port.h"

#include "tests/registry_test_support.h"

namespace korvel {
namespace {

using testing::RegText;
using testing::TempFolder;
using testing::WriteBytes;

// An empty device means that the port has no default.
struct DefaultCase {
  std::int32_t port;
  std::string device;
};

void PrintTo(const DefaultCase& c, std::ostream* os) {
  *os << "COM" << c.port;
}

class DefaultDevice : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultDevice, FollowsTheTable) {
  EXPECT_EQ(DefaultDevicePath(GetParam().port), GetParam().device);
}

// The rows take both ends of each block: COM1 to COM4 map to ttyS0 to ttyS3, COM5 to COM12 to
// ttyUSB0 to ttyUSB7, and COM13 to COM16 to ttyACM0 to ttyACM3. So COM12 is 12 - 5 = 7. Numbers
// outside 1 to 16 have no device.
INSTANTIATE_TEST_SUITE_P(
    Ports, DefaultDevice,
    ::testing::Values(DefaultCase{-1, ""}, DefaultCase{0, ""}, DefaultCase{1, "/dev/ttyS0"},
                      DefaultCase{4, "/dev/ttyS3"}, DefaultCase{5, "/dev/ttyUSB0"},
                      DefaultCase{12, "/dev/ttyUSB7"}, DefaultCase{13, "/dev/ttyACM0"},
                      DefaultCase{16, "/dev/ttyACM3"}, DefaultCase{17, ""}, DefaultCase{256, ""}),
    [](const auto& info) {
      const std::int32_t port = info.param.port;
      // A minus sign is not allowed in a GoogleTest name, so -1 is spelled out.
      return port < 0 ? std::string("Minus1") : "COM" + std::to_string(port);
    });

class RegistryPorts : public ::testing::Test {
 protected:
  // Replaces the whole file, so a port written earlier and not repeated falls back to its default.
  void WritePorts(const std::string& lines) {
    WriteBytes(file_,
               RegText("[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools\\Ports]\n" + lines));
  }

  // The order matters: file_ is built from folder_ and map_ from file_. The registry file does not
  // exist until a test writes it.
  TempFolder folder_;
  std::filesystem::path file_ = folder_.path() / "VORDA" / "KORVEL_Tools.reg";
  RegistryPortMap map_{file_};
};

TEST_F(RegistryPorts, WithoutAFileEveryPortHasItsDefault) {
  for (std::int32_t n = 0; n <= 17; ++n) {
    EXPECT_EQ(map_.DevicePath(n), DefaultDevicePath(n)) << "COM" << n;
  }
  // Looking up ports must not create the folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(file_.parent_path()));
}

// An entry with empty text takes the device away, while a port without an entry, such as COM2,
// keeps its default. The lower-case key shows that names match in either case.
TEST_F(RegistryPorts, AMappedPortNamesItsDeviceAndAnEmptyOneHasNone) {
  WritePorts(
      "\"COM12\"=\"/dev/pts/7\"\n\"com3\"=\"/dev/serial/by-id/usb-FTDI-if00\"\n\"COM1\"=\"\"\n");
  EXPECT_EQ(map_.DevicePath(12), "/dev/pts/7");
  EXPECT_EQ(map_.DevicePath(3), "/dev/serial/by-id/usb-FTDI-if00");
  EXPECT_EQ(map_.DevicePath(1), "");
  EXPECT_EQ(map_.DevicePath(2), "/dev/ttyS1");
}

TEST_F(RegistryPorts, AnEntryThatIsNotTextCountsAsNoEntry) {
  // Only the type decides: the dword and the plain binary value are passed over although they
  // exist. The hex(2) value holds UTF-16 little-endian text, two bytes per character with a
  // closing zero.
  WritePorts("\"COM5\"=dword:00000001\n\"COM6\"=hex:2f,64\n\"COM7\"=hex(2):2f,00,78,00,00,00\n");
  EXPECT_EQ(map_.DevicePath(5), "/dev/ttyUSB0");
  EXPECT_EQ(map_.DevicePath(6), "/dev/ttyUSB1");
  EXPECT_EQ(map_.DevicePath(7), "/x");  // REG_EXPAND_SZ is text
}

TEST_F(RegistryPorts, OnlyComOneToSixteenAreLookedUp) {
  WritePorts("\"COM0\"=\"/dev/zero-port\"\n\"COM17\"=\"/dev/seventeen\"\n");
  EXPECT_EQ(map_.DevicePath(0), "");
  EXPECT_EQ(map_.DevicePath(17), "");
}

TEST_F(RegistryPorts, ADamagedFileGivesTheDefaults) {
  // Written without RegText, so the content is not in the form the other tests use. Its COM1 entry
  // must not be taken over.
  WriteBytes(file_, "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools\\Ports]\n\"COM1\"=\"x\"\n");
  EXPECT_EQ(map_.DevicePath(1), "/dev/ttyS0");
}

TEST_F(RegistryPorts, EachLookupReadsTheFileAfresh) {
  EXPECT_EQ(map_.DevicePath(12), "/dev/ttyUSB7");
  WritePorts("\"COM12\"=\"/dev/pts/9\"\n");
  EXPECT_EQ(map_.DevicePath(12), "/dev/pts/9");
}

// How often `file` is opened while `action` runs, as the kernel saw it. Closes are
// watched too, because the kernel folds an event into an identical one still unread.
template <typename Action>
int OpensOf(const std::filesystem::path& file, Action action) {
  // Non-blocking, so that the read loop below ends with an error once the queue is empty instead
  // of waiting for more events.
  UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  // The watch needs an existing file, so callers write it first; that write also stays out of the
  // count.
  EXPECT_GE(::inotify_add_watch(watch.get(), file.c_str(), IN_OPEN | IN_CLOSE), 0);
  action();
  int opens = 0;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = ::read(watch.get(), buffer, sizeof buffer)) > 0;) {
    // One read can return several events of different lengths, so each step adds the header and
    // the name length that follows it.
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return opens;
}

TEST_F(RegistryPorts, OpeningAPortReadsTheFileOnce) {
  WritePorts("\"COM12\"=\"/dev/korvel-no-such-port\"\n");
  const auto backend = MakeSerialPortBackend();
  const int opens = OpensOf(file_, [&] {
    // The resolved port carries its device along, so the backend can open it without a second
    // lookup. The device does not exist, hence the invalid handle.
    const ResolvedPort port = map_.Resolve(PortId::Com(12));
    const PortOpenResult result = backend->Open(port);
    EXPECT_EQ(result.handle, kInvalidPortHandle);
    EXPECT_EQ(port.device, "/dev/korvel-no-such-port");
  });
  EXPECT_EQ(opens, 1);
}

// An operation opens many ports: under one snapshot the file is read once for all of them,
// lower- or upper-case names alike, and the next snapshot sees a port registered since.
TEST_F(RegistryPorts, ASnapshotReadsTheFileOnceForEveryPortItOpens) {
  WritePorts("\"COM12\"=\"/dev/korvel-no-such-port\"\n\"com3\"=\"/dev/korvel-three\"\n");
  const auto backend = MakeSerialPortBackend();
  const int opens = OpensOf(file_, [&] {
    // Created inside the counted action, so the snapshot's own read is the one open expected. The
    // direct lookups below must be served from it too.
    const PortMapSnapshot snapshot(map_);
    for (const std::int32_t n : {12, 3, 4})
      backend->Open(map_.Resolve(PortId::Com(n)));
    EXPECT_EQ(map_.DevicePath(12), "/dev/korvel-no-such-port");
    EXPECT_EQ(map_.DevicePath(3), "/dev/korvel-three");
    EXPECT_EQ(map_.DevicePath(4), "/dev/ttyS3");
  });
  EXPECT_EQ(opens, 1);

  WritePorts("\"COM4\"=\"/dev/pts/9\"\n");
  // The first snapshot ended with the lambda, so this one reads the new file. COM12 is no longer
  // in it and gets its default back.
  const PortMapSnapshot next(map_);
  EXPECT_EQ(map_.DevicePath(4), "/dev/pts/9");
  EXPECT_EQ(map_.DevicePath(12), "/dev/ttyUSB7");
}

TEST_F(RegistryPorts, AnInnerSnapshotKeepsTheOuterOnesRead) {
  WritePorts("\"COM2\"=\"/dev/first\"\n");
  const PortMapSnapshot outer(map_);
  WritePorts("\"COM2\"=\"/dev/second\"\n");
  { const PortMapSnapshot inner(map_); }
  // The file already says /dev/second, but neither the start nor the end of the inner snapshot may
  // replace or drop what the outer one read.
  EXPECT_EQ(map_.DevicePath(2), "/dev/first");
}

TEST_F(RegistryPorts, WithoutASnapshotEachLookupReadsAgain) {
  WritePorts("\"COM2\"=\"/dev/first\"\n");
  { const PortMapSnapshot done(map_); }
  // The snapshot has ended before this write, so its content must not outlive it and the next
  // lookup has to see the new device.
  WritePorts("\"COM2\"=\"/dev/second\"\n");
  EXPECT_EQ(map_.DevicePath(2), "/dev/second");
}

}  // namespace
}  // namespace korvel
