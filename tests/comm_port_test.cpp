// The serial port on real pseudo-terminals: port lookup, exclusivity, time-outs
// and the line setting as the peer sees them.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "link/module_link.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "tests/support/pty_peer.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using PathTable = std::map<std::int32_t, std::string>;

// Runs the serial backend and ModuleLink against pseudo-terminals, with the test holding the far
// end through PtyPeer. Most tests build a LinkUnderTest whose map leads a port number to the
// peer's path, open it, then look at the bytes the peer got, the terminal's termios or the link's
// last error. Failed opens are bracketed by two descriptor counts to show that nothing stays open.
// Other tests hold the port from a second descriptor, hang up the peer or replace stdin, so the
// order of set-up, open and clean-up matters in them.
std::size_t OpenDescriptorCount() {
  std::size_t count = 0;
  // The iterator's own descriptor is counted as well, the same in each call, so only the
  // difference between two counts means anything.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

termios TermiosOf(int fd) {
  termios tio{};
  // ASSERT_EQ can't be used in a function that returns a value; on failure the caller gets the
  // zeroed struct and the test is marked failed.
  EXPECT_EQ(::tcgetattr(fd, &tio), 0);
  return tio;
}

// A link over the POSIX backend and the machine's clock, with its own port map.
struct LinkUnderTest {
  // Members are built in the order they are declared, so `link` comes last, once the three objects
  // it is given exist, and is destroyed first.
  explicit LinkUnderTest(PathTable paths)
      : map(std::move(paths)),
        backend(MakeSerialPortBackend()),
        clock(MakeSystemClock()),
        link(*backend, map, *clock, Trace(false)) {}
  // Frees the port even when an ASSERT leaves the test early. Closing a link that isn't open has
  // to be harmless for this to work.
  ~LinkUnderTest() { link.CloseCommPort(); }

  test::FixedPortMap map;
  std::unique_ptr<SerialPortBackend> backend;
  std::unique_ptr<Clock> clock;
  ModuleLink link;
};

class PortNumberTest : public testing::TestWithParam<std::int32_t> {};

TEST_P(PortNumberTest, OpensTheMappedDevice) {
  test::PtyPeer peer;
  LinkUnderTest ut({{GetParam(), peer.path()}});
  ASSERT_TRUE(ut.link.OpenCommPort(GetParam(), "19200,e,8,1"));
  // The map is asked once, and for the number as given.
  EXPECT_EQ(ut.map.asked(), std::vector<std::int32_t>{GetParam()});
  ut.link.SendByte(0x100 | 'X');  // only the low 8 bits go out
  // The comparison covers all that arrives within the 200 ms, so a stray extra byte fails it too.
  EXPECT_EQ(peer.ReadFor(200ms), "X");
}

INSTANTIATE_TEST_SUITE_P(Ports, PortNumberTest, testing::Values(1, 7, 12, 16),
                         [](const auto& info) { return "com" + std::to_string(info.param); });

struct PortIdCase {
  const char* name;
  std::int32_t number;
  // A device path wins over the number: OwnDeviceAsPort opens with number 3, which the map doesn't
  // have.
  const char* device;  // "": the map's; "peer": the peer's own path
  bool opens;
};

class PortIdOpenTest : public testing::TestWithParam<PortIdCase> {};

TEST_P(PortIdOpenTest, OnlyTheMappedPortOrItsOwnDeviceOpens) {
  const PortIdCase& c = GetParam();
  test::PtyPeer peer;
  test::FixedPortMap map({{12, peer.path()}});
  const auto backend = MakeSerialPortBackend();
  // One side has to be a std::string, since == on two char pointers would compare addresses.
  const std::string device = c.device == std::string("peer") ? peer.path() : c.device;
  const auto result = backend->Open(
      map.Resolve(device.empty() ? PortId::Com(c.number) : PortId::Device(device, c.number)));
  EXPECT_EQ(result.handle != kInvalidPortHandle, c.opens);
  // Reached after a failed open as well, with kInvalidPortHandle.
  backend->Close(result.handle);
}

// The map holds just 12. "Longer" asks for 120 to show that a number which merely begins with 12
// isn't taken for it.
INSTANTIATE_TEST_SUITE_P(
    Ports, PortIdOpenTest,
    testing::Values(
        PortIdCase{.name = "Mapped", .number = 12, .device = "", .opens = true},
        PortIdCase{.name = "Unmapped", .number = 1, .device = "", .opens = false},
        PortIdCase{.name = "Longer", .number = 120, .device = "", .opens = false},
        PortIdCase{.name = "NoNumber", .number = 0, .device = "", .opens = false},
        PortIdCase{.name = "OwnDevice", .number = 0, .device = "peer", .opens = true},
        PortIdCase{.name = "OwnDeviceAsPort", .number = 3, .device = "peer", .opens = true},
        PortIdCase{
            .name = "MissingDevice", .number = 0, .device = "/dev/korvel-none", .opens = false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommPortTest, UnmappedOrEmptyEntryCannotOpen) {
  // Three ways to have no device: an entry with an empty path, a number without an entry, and a
  // negative number.
  LinkUnderTest ut({{3, ""}});
  EXPECT_FALSE(ut.link.OpenCommPort(3, "19200,e,8,1"));
  EXPECT_FALSE(ut.link.OpenCommPort(4, "19200,e,8,1"));
  EXPECT_FALSE(ut.link.OpenCommPort(-1, "19200,e,8,1"));
  EXPECT_FALSE(ut.link.IsOpen());
  // Read after the last attempt, so this is the error of port -1.
  EXPECT_EQ(ut.link.LastOpenError(), PortError{PortErrorKind::NoDevice});
}

TEST(CommPortTest, HeldPortGivesFalseAndLeavesNothingOpen) {
  test::PtyPeer peer;
  LinkUnderTest first({{12, peer.path()}});
  LinkUnderTest second({{12, peer.path()}});
  ASSERT_TRUE(first.link.OpenCommPort(12, "19200,e,8,1"));
  // Counted while the first link holds the port, so that its descriptor is in both counts.
  const std::size_t before = OpenDescriptorCount();
  EXPECT_FALSE(second.link.OpenCommPort(12, "19200,e,8,1"));
  EXPECT_EQ(second.link.LastOpenError()->kind, PortErrorKind::Busy);
  EXPECT_EQ(OpenDescriptorCount(), before);
  second.link.CloseCommPort();  // no close follows a failed open; this one must do nothing
  // Shows that neither the refused open nor the extra close disturbed the link that holds the
  // port.
  first.link.SendByte('A');
  EXPECT_EQ(peer.ReadFor(200ms), "A");

  first.link.CloseCommPort();
  EXPECT_TRUE(second.link.OpenCommPort(12, "19200,e,8,1"));  // released: can be had again
  // A successful open clears the Busy left by the earlier attempt.
  EXPECT_FALSE(second.link.LastOpenError().has_value());
}

TEST(CommPortTest, PortLockedByAnotherProgramGivesFalse) {
  test::PtyPeer peer;
  const int other = ::open(peer.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // A flock belongs to the open file description, not the process, so this separate open conflicts
  // with the link's just as another program's would. LOCK_NB makes it fail instead of waiting.
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  LinkUnderTest ut({{12, peer.path()}});
  EXPECT_FALSE(ut.link.OpenCommPort(12, "19200,e,8,1"));
  ::close(other);
  // Closing the only descriptor of that description dropped the lock.
  EXPECT_TRUE(ut.link.OpenCommPort(12, "19200,e,8,1"));
}

// The kernel lets root past exclusive mode; the port is still another program's.
TEST(CommPortTest, PortInExclusiveModeOfAnotherProgramGivesFalse) {
  test::PtyPeer peer;
  const int other = ::open(peer.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  // Exclusive mode makes later opens fail with EBUSY for ordinary users. Busy is expected
  // whichever user runs the test.
  ASSERT_EQ(::ioctl(other, TIOCEXCL), 0);
  LinkUnderTest ut({{12, peer.path()}});
  EXPECT_FALSE(ut.link.OpenCommPort(12, "19200,e,8,1"));
  EXPECT_EQ(ut.link.LastOpenError()->kind, PortErrorKind::Busy);
  ::ioctl(other, TIOCNXCL);
  ::close(other);
  // The mode is a property of the terminal, not of the descriptor, which is why it is taken off
  // with TIOCNXCL before the close.
  EXPECT_TRUE(ut.link.OpenCommPort(12, "19200,e,8,1"));
}

// A pty keeps no error counts, before or after bytes crossed it; nor does a closed link.
TEST(CommPortTest, APtysLineErrorsAreNotCounted) {
  test::PtyPeer peer;
  LinkUnderTest ut({{12, peer.path()}});
  // nullopt means that there is no count, which is not the same as a count of zero errors.
  EXPECT_EQ(ut.link.ReadLineErrors(), std::nullopt);
  ASSERT_TRUE(ut.link.OpenCommPort(12, "19200,e,8,1"));
  EXPECT_EQ(ut.link.ReadLineErrors(), std::nullopt);
  ut.link.SendByte('A');
  peer.Write("B");
  EXPECT_EQ(ut.link.ReadLineErrors(), std::nullopt);
}

struct NotATtyCase {
  const char* name;
  PortErrorKind kind;
};

void PrintTo(const NotATtyCase& c, std::ostream* os) {
  *os << c.name;
}

class NotATtyTest : public testing::TestWithParam<NotATtyCase> {};

TEST_P(NotATtyTest, GivesFalseAndWritesNothing) {
  // The process ID in the name keeps test processes running at the same time out of each other's
  // folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("korvel_port_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string kind = GetParam().name;
  // For "missing" the path is formed like the others, but nothing is created there.
  std::string path = kind == "dev_null" ? "/dev/null" : (dir / "port").string();
  if (kind == "regular_file") {
    std::ofstream(path) << "keep";
  } else if (kind == "directory") {
    std::filesystem::create_directories(path);
  }
  {
    // The inner block ends the link before the file is read back and the folder removed.
    LinkUnderTest ut({{12, path}});
    const std::size_t before = OpenDescriptorCount();
    EXPECT_FALSE(ut.link.OpenCommPort(12, "19200,e,8,1"));
    // A device may have to be opened before it turns out not to be a terminal; that descriptor
    // must be closed again.
    EXPECT_EQ(OpenDescriptorCount(), before);
    EXPECT_FALSE(ut.link.IsOpen());
    ASSERT_TRUE(ut.link.LastOpenError().has_value());
    EXPECT_EQ(ut.link.LastOpenError()->kind, GetParam().kind);
  }
  if (kind == "regular_file") {
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An open that truncated the file, or a line setting written to it, would show here.
    EXPECT_EQ(content, "keep");
  }
  std::filesystem::remove_all(dir);
}

// /dev/null is a character device and opens without trouble, so it has to be refused for not being
// a terminal.
INSTANTIATE_TEST_SUITE_P(
    Paths, NotATtyTest,
    testing::Values(NotATtyCase{.name = "regular_file", .kind = PortErrorKind::NotATerminal},
                    NotATtyCase{.name = "dev_null", .kind = PortErrorKind::NotATerminal},
                    NotATtyCase{.name = "directory",  // EISDIR
                                .kind = PortErrorKind::Other},
                    NotATtyCase{.name = "missing", .kind = PortErrorKind::NoDevice}),
    [](const auto& info) { return std::string(info.param.name); });

struct SeenCase {
  const char* name;
  const char* text;
  speed_t speed;
  bool parity;      // INPCK: a pty drops PARENB itself
  tcflag_t cflags;  // of PARODD, CMSPAR, CSTOPB: exactly these set
};

void PrintTo(const SeenCase& c, std::ostream* os) {
  *os << c.name;
}

class LineSeenByPeerTest : public testing::TestWithParam<SeenCase> {};

TEST_P(LineSeenByPeerTest, RawLineWithTheFourValues) {
  const auto& c = GetParam();
  test::PtyPeer peer;
  // The line starts with the flags the link must clear, so the zero checks below can't pass merely
  // because a fresh pty had them off.
  termios cooked = TermiosOf(peer.slave());
  cooked.c_iflag |= ICRNL | IXON | IXOFF;
  cooked.c_lflag |= ECHO | ICANON | ISIG;
  cooked.c_oflag |= OPOST;
  cooked.c_cflag |= CRTSCTS | PARODD | CSTOPB;
  ASSERT_EQ(::tcsetattr(peer.slave(), TCSANOW, &cooked), 0);

  LinkUnderTest ut({{12, peer.path()}});
  ASSERT_TRUE(ut.link.OpenCommPort(12, c.text));
  const termios tio = TermiosOf(peer.slave());
  EXPECT_EQ(cfgetispeed(&tio), c.speed);
  EXPECT_EQ(cfgetospeed(&tio), c.speed);
  EXPECT_EQ((tio.c_iflag & INPCK) != 0, c.parity);
  // PARODD and CSTOPB were set beforehand, so the cases expecting 0 prove that they are cleared.
  // Mark parity is PARODD with CMSPAR, space is CMSPAR alone.
  EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR | CSTOPB), c.cflags);
  // CS8 is a plain int while the flags are unsigned; the cast avoids a comparison of mixed signs.
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  // Hardware flow control was on in `cooked`.
  EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
  EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LineSeenByPeerTest,
    testing::Values(SeenCase{"default_19200_even", "19200,e,8,1", B19200, true, 0},
                    SeenCase{"none_115200", "115200,n,8,1", B115200, false, 0},
                    SeenCase{"none_4800", "4800,n,8,1", B4800, false, 0},
                    SeenCase{"odd_two_stop", "9600,o,8,2", B9600, true, PARODD | CSTOPB},
                    SeenCase{"mark", "38400,m,8,1", B38400, true, PARODD | CMSPAR},
                    SeenCase{"space", "57600,s,8,1", B57600, true, CMSPAR}),
    [](const auto& info) { return info.param.name; });

TEST(CommPortTest, RejectedTextChangesNothingButOpens) {
  test::PtyPeer peer;
  termios before = TermiosOf(peer.slave());
  // 9600 differs from the 19200 in the rejected text, so a speed applied in spite of the bad
  // parity letter would be noticed.
  cfsetspeed(&before, B9600);
  ASSERT_EQ(::tcsetattr(peer.slave(), TCSANOW, &before), 0);
  // Read back because the kernel may not keep all the flags it is given; the comparison needs what
  // it kept.
  before = TermiosOf(peer.slave());

  LinkUnderTest ut({{12, peer.path()}});
  // The open itself succeeds: an unreadable setting doesn't count as a failed open.
  ASSERT_TRUE(ut.link.OpenCommPort(12, "19200,x,8,1"));
  const termios after = TermiosOf(peer.slave());
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), B9600);
}

TEST(CommPortTest, EveryByteValuePassesUnchangedBothWays) {
  test::PtyPeer peer;
  test::FixedPortMap map({{12, peer.path()}});
  const auto backend = MakeSerialPortBackend();
  const PortHandle handle = backend->Open(map.Resolve(PortId::Com(12))).handle;
  ASSERT_NE(handle, kInvalidPortHandle);
  // Works on the backend directly, so the time-outs and the line setting, which the link otherwise
  // sees to, are set by hand.
  backend->SetWorkingTimeouts(handle);
  backend->ApplyLineSetting(handle, "19200,e,8,1");

  std::string all;
  // The 256 values include CR, XON, XOFF and the interrupt character, which a line that isn't raw
  // would change or swallow.
  for (int i = 0; i < 256; ++i) {
    all += static_cast<char>(i);
  }
  backend->Write(handle, reinterpret_cast<const std::uint8_t*>(all.data()), all.size());
  EXPECT_EQ(peer.ReadFor(300ms), all);

  peer.Write(all);
  std::string received;
  std::uint8_t byte = 0;
  // Only empty reads count towards the 200, so a slow transfer goes on while bytes come and a lost
  // byte can't hang the test.
  for (int idle = 0; idle < 200 && received.size() < all.size();) {
    if (backend->ReadByte(handle, byte)) {
      received += static_cast<char>(byte);
    } else {
      ++idle;
    }
  }
  EXPECT_EQ(received, all);
  backend->Close(handle);
}

TEST(CommPortTest, UnpluggedPeerNeverSpins) {
  test::PtyPeer peer;
  LinkUnderTest ut({{12, peer.path()}});
  ASSERT_TRUE(ut.link.OpenCommPort(12, "19200,e,8,1"));
  // With the master closed, reads on the slave return at once instead of waiting, which would turn
  // a plain read loop into a busy one.
  peer.CloseMaster();
  int pumps = 0;
  ut.link.SetMessagePump([&pumps] { ++pumps; });

  const auto cpuBefore = test::ProcessCpuTime();
  const auto wallBefore = std::chrono::steady_clock::now();
  EXPECT_FALSE(ut.link.ModuleTransact("S01"));
  const auto wall = std::chrono::steady_clock::now() - wallBefore;
  const auto cpu = test::ProcessCpuTime() - cpuBefore;

  // The transaction still waits out its reply time rather than giving up at once.
  EXPECT_GE(wall, 250ms);
  EXPECT_LT(wall, 2000ms);
  EXPECT_LT(pumps, 600);  // about one idle read per millisecond, not a hot loop
  // Both counts are in nanoseconds. At 300 ms of wall time the process may use less than 75 ms of
  // CPU.
  EXPECT_LT(cpu.count(), wall.count() / 4) << "cpu " << cpu.count() << " ns of " << wall.count();
  EXPECT_EQ(ut.link.ReplyCount(), 0);
}

// Handle 0 is where the link starts, and on this platform it is stdin.
class StdinGuard {
 public:
  StdinGuard() {
    // The real stdin is kept under another number, then the pipe's write end takes its place, so
    // that whatever is written to handle 0 turns up at pipe_[0].
    saved_ = ::dup(0);
    EXPECT_EQ(::pipe(pipe_), 0);
    ::dup2(pipe_[1], 0);
    ::fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
  }
  // Puts stdin back before closing the saved copy and both pipe ends.
  ~StdinGuard() {
    ::dup2(saved_, 0);
    ::close(saved_);
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }
  bool written() const {
    char byte = 0;
    // The read end is non-blocking: an empty pipe gives -1 at once instead of a hang.
    return ::read(pipe_[0], &byte, 1) == 1;
  }

 private:
  int saved_ = -1;
  int pipe_[2] = {-1, -1};
};

TEST(CommPortTest, NeverOpenedLinkTouchesNoDescriptor) {
  // Declared before the link, so the link is destroyed while descriptor 0 is still the pipe.
  StdinGuard guard;
  LinkUnderTest ut({});
  ut.link.CloseCommPort();
  // F_GETFD fails on a closed descriptor, so this shows that the close left 0 alone.
  EXPECT_NE(::fcntl(0, F_GETFD), -1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ut.link.ModuleTransact("S01"));
  // Without a port the transaction still takes its full reply time.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
  EXPECT_FALSE(guard.written());
  EXPECT_NE(::fcntl(0, F_GETFD), -1);
}

TEST(CommPortTest, SecondOpenReleasesTheFirstPort) {
  test::PtyPeer peer;
  // Both numbers lead to the same terminal, so the second open succeeds only if the first port is
  // let go beforehand.
  LinkUnderTest ut({{12, peer.path()}, {13, peer.path()}});
  ASSERT_TRUE(ut.link.OpenCommPort(12, "19200,e,8,1"));
  EXPECT_TRUE(ut.link.OpenCommPort(13, "19200,e,8,1"));  // would be held by ourselves otherwise
}

}  // namespace
}  // namespace korvel
