// The one mapping from the system's errno to a port error, and the words shown for it.
#include "platform/port_error.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/system_error.h"

namespace korvel {
namespace {

// Checks how a system errno becomes a PortError and which words are shown for it. Each row gives
// an errno and the kind it must map to, and the same test also requires the errno to be kept in
// the error. The text tests then show why it is kept: with an errno the words are the system's
// own, without one they come from the kind.
struct ErrnoCase {
  const char* name;
  int error;
  PortErrorKind kind;
};

void PrintTo(const ErrnoCase& c, std::ostream* os) {
  *os << c.name;
}

class PortErrorFromErrnoTest : public testing::TestWithParam<ErrnoCase> {};

// The errno must survive even where several share one kind, since the kind alone could not tell
// ENOENT from ETIMEDOUT.
TEST_P(PortErrorFromErrnoTest, GivesTheKindAndKeepsTheErrno) {
  const PortError error = PortErrorFromErrno(GetParam().error);
  EXPECT_EQ(error.kind, GetParam().kind);
  EXPECT_EQ(error.systemError, GetParam().error);
}

// A network port that refuses or times out counts as no device, just like a missing file, and
// errnos without a kind of their own, such as EISDIR and EIO, end as Other.
INSTANTIATE_TEST_SUITE_P(
    Errors, PortErrorFromErrnoTest,
    testing::Values(
        ErrnoCase{.name = "missing", .error = ENOENT, .kind = PortErrorKind::NoDevice},
        ErrnoCase{.name = "unplugged", .error = ENXIO, .kind = PortErrorKind::NoDevice},
        ErrnoCase{.name = "no_driver", .error = ENODEV, .kind = PortErrorKind::NoDevice},
        ErrnoCase{.name = "server_refused", .error = ECONNREFUSED, .kind = PortErrorKind::NoDevice},
        ErrnoCase{.name = "server_silent", .error = ETIMEDOUT, .kind = PortErrorKind::NoDevice},
        ErrnoCase{.name = "held", .error = EBUSY, .kind = PortErrorKind::Busy},
        ErrnoCase{.name = "locked", .error = EWOULDBLOCK, .kind = PortErrorKind::Busy},
        ErrnoCase{.name = "no_access", .error = EACCES, .kind = PortErrorKind::Permission},
        ErrnoCase{.name = "not_allowed", .error = EPERM, .kind = PortErrorKind::Permission},
        ErrnoCase{.name = "plain_file", .error = ENOTTY, .kind = PortErrorKind::NotATerminal},
        ErrnoCase{.name = "folder", .error = EISDIR, .kind = PortErrorKind::Other},
        ErrnoCase{.name = "io", .error = EIO, .kind = PortErrorKind::Other}),
    [](const auto& info) { return info.param.name; });

// Only the kind is given here, so there is no errno to take words from.
TEST(PortErrorTextTest, ANameWithoutADeviceSaysSo) {
  EXPECT_EQ(PortErrorText({.kind = PortErrorKind::NoDevice}), "no device for this port");
}

TEST(PortErrorTextTest, AnErrnoGivesTheSystemsOwnWords) {
  // Compared with the system's message, not with words that follow the C library's language.
  EXPECT_EQ(PortErrorText(PortErrorFromErrno(EBUSY)), SystemErrorMessage(EBUSY));
  // EIO has no kind of its own, yet its message is as exact as that of EBUSY.
  EXPECT_EQ(PortErrorText(PortErrorFromErrno(EIO)), SystemErrorMessage(EIO));
}

}  // namespace
}  // namespace korvel
