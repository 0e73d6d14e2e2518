// Whatever stands at the settings file, its lock or its temporary file: a FIFO, a folder,
// a socket, a device, a symbolic link. A save refuses at once and says why, never hangs,
// and leaves every path as it found it; a linked settings file is followed only to a
// regular file of this user. Also a disk that is really full.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "core/settings.h"
#include "tests/registry_test_support.h"
#include "tests/support/problem_of.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RegText;
using testing::StartChild;
using testing::TempFolder;
using testing::WaitChild;
using testing::WriteBytes;

const std::string kGoodFile = RegText(
    "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools]\n\"ScanCommNo\"=dword:00000003\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\VORDA\\KORVEL_Tools\\Ports]\n\"COM3\"=\"/dev/pts/4\"\n");
const ToolSettings kMine{7, "57600,n,8,1", 9, "ChineseBIG5"};
// A save that has not refused after this long is taken for hung; it ends the child.
constexpr unsigned kHangSeconds = 10;

enum class Thing { Fifo, Folder, Socket, Device, Link };

const char* WordsFor(Thing thing) {
  switch (thing) {
    case Thing::Fifo:
      return "a FIFO";
    case Thing::Folder:
      return "a folder";
    case Thing::Socket:
      return "a socket";
    case Thing::Device:
      return "a device";
    case Thing::Link:
      return "a symbolic link";
  }
  return "";
}

// Puts `thing` at `path`; false with `why` when this system does not let us.
bool Make(Thing thing, const fs::path& path, const fs::path& spare, std::string& why) {
  fs::create_directories(path.parent_path());
  int made = -1;
  switch (thing) {
    case Thing::Fifo:
      made = ::mkfifo(path.c_str(), 0666);
      break;
    case Thing::Folder:
      made = ::mkdir(path.c_str(), 0777);
      break;
    case Thing::Socket: {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
      made = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      ::close(fd);  // the socket's node stays
      break;
    }
    case Thing::Device:
      made = ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3));  // as /dev/null
      break;
    case Thing::Link:
      WriteBytes(spare, "spare");
      made = ::symlink(spare.c_str(), path.c_str());
      break;
  }
  if (made != 0) {
    why = std::strerror(errno);
  }
  return made == 0;
}

// The file type at `path`, not following a link; 0 when nothing is there.
mode_t TypeAt(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// The problem of one save in a child that a hang would end; "hung" when it did.
std::string SaveInChild(const fs::path& file) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    return "no pipe";
  }
  const pid_t child = StartChild([&] {
    ::alarm(kHangSeconds);
    const std::string problem = test::ProblemOf(SaveScanSettings(file, kMine));
    return ::write(pipeFds[1], problem.data(), problem.size()) ==
                   static_cast<ssize_t>(problem.size())
               ? 0
               : 1;
  });
  ::close(pipeFds[1]);
  std::string problem;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    problem.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  return WaitChild(child) == 0 ? problem : "hung";
}

enum class Where { File, Lock, Temp };

struct PathCase {
  const char* label;
  Where where;
  Thing thing;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << c.label;
}

class SomethingInPlace : public ::testing::TestWithParam<PathCase> {
 protected:
  fs::path PathOf(Where where) const {
    switch (where) {
      case Where::Lock:
        return file_.string() + ".lock";
      case Where::Temp:
        return file_.string() + ".tmp";
      case Where::File:
        break;
    }
    return file_;
  }

  TempFolder folder_;
  fs::path file_ = folder_.path() / "VORDA" / "KORVEL_Tools.reg";
};

TEST_P(SomethingInPlace, RefusesAtOnceSaysWhatAndLeavesEverythingAsItWas) {
  const PathCase& c = GetParam();
  const fs::path spare = folder_.path() / "spare";
  const fs::path path = PathOf(c.where);
  if (c.where != Where::File) {
    WriteBytes(file_, kGoodFile);
  }
  std::string why;
  if (!Make(c.thing, path, spare, why)) {
    GTEST_SKIP() << "cannot make " << WordsFor(c.thing) << " here: " << why;
  }
  const mode_t type = TypeAt(path);

  const std::string problem = SaveInChild(file_);

  EXPECT_EQ(problem, path.string() + ": " + WordsFor(c.thing) + ", not a regular file");
  EXPECT_EQ(TypeAt(path), type);
  if (c.where != Where::File) {
    EXPECT_EQ(ReadBytes(file_), kGoodFile);
  }
  if (c.thing == Thing::Link) {
    EXPECT_EQ(ReadBytes(spare), "spare");
  }
  if (c.where != Where::Temp) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(file_.string() + ".tmp")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SomethingInPlace,
    ::testing::Values(PathCase{"FifoAsTheFile", Where::File, Thing::Fifo},
                      PathCase{"FolderAsTheFile", Where::File, Thing::Folder},
                      PathCase{"SocketAsTheFile", Where::File, Thing::Socket},
                      PathCase{"DeviceAsTheFile", Where::File, Thing::Device},
                      PathCase{"FifoAsTheLock", Where::Lock, Thing::Fifo},
                      PathCase{"FolderAsTheLock", Where::Lock, Thing::Folder},
                      PathCase{"SocketAsTheLock", Where::Lock, Thing::Socket},
                      PathCase{"DeviceAsTheLock", Where::Lock, Thing::Device},
                      PathCase{"LinkAsTheLock", Where::Lock, Thing::Link},
                      PathCase{"FifoAsTheTemporaryFile", Where::Temp, Thing::Fifo},
                      PathCase{"FolderAsTheTemporaryFile", Where::Temp, Thing::Folder},
                      PathCase{"SocketAsTheTemporaryFile", Where::Temp, Thing::Socket},
                      PathCase{"DeviceAsTheTemporaryFile", Where::Temp, Thing::Device},
                      PathCase{"LinkAsTheTemporaryFile", Where::Temp, Thing::Link}),
    [](const auto& info) { return std::string(info.param.label); });

// What a symbolic link at the settings file leads to.
enum class Target { OwnFile, Fifo, Folder, Device, Nothing, AnotherUsersFile };

struct LinkCase {
  const char* label;
  Target target;
  // After "<file>: a symbolic link to ", with {target} for the target's path; unused for the
  // one the save goes through.
  const char* problem;
};

void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.label;
}

class LinkedFile : public ::testing::TestWithParam<LinkCase> {
 protected:
  // Puts the target in place; false with `why` when this system does not let us.
  bool MakeTarget(Target target, std::string& why) {
    fs::create_directories(target_.parent_path());
    switch (target) {
      case Target::OwnFile:
        WriteBytes(target_, kGoodFile);
        return true;
      case Target::Fifo:
        return Make(Thing::Fifo, target_, {}, why);
      case Target::Folder:
        return Make(Thing::Folder, target_, {}, why);
      case Target::Device:
        return Make(Thing::Device, target_, {}, why);
      case Target::Nothing:
        return true;
      case Target::AnotherUsersFile:
        WriteBytes(target_, kGoodFile);
        if (::chown(target_.c_str(), 65534, 65534) != 0) {
          why = std::strerror(errno);
          return false;
        }
        return true;
    }
    return false;
  }

  std::set<std::string> Entries(const fs::path& folder) const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  TempFolder folder_;
  fs::path file_ = folder_.path() / "VORDA" / "KORVEL_Tools.reg";
  fs::path target_ = folder_.path() / "dotfiles" / "korvel.reg";
};

TEST_P(LinkedFile, IsFollowedOnlyToARegularFileOfThisUser) {
  const LinkCase& c = GetParam();
  std::string why;
  if (!MakeTarget(c.target, why)) {
    GTEST_SKIP() << "cannot make the link's target here: " << why;
  }
  fs::create_directories(file_.parent_path());
  fs::create_symlink(target_, file_);
  const mode_t type = TypeAt(target_);
  // Only a regular file is read: a read would wait on a FIFO for good.
  const auto bytes = [this, type] { return type == S_IFREG ? ReadBytes(target_) : ""; };
  const std::string before = bytes();

  const std::string problem = SaveInChild(file_);

  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_EQ(fs::read_symlink(file_), target_);
  EXPECT_EQ(Entries(file_.parent_path()), std::set<std::string>{"KORVEL_Tools.reg"});
  if (c.target == Target::OwnFile) {
    EXPECT_EQ(problem, "");
    ToolSettings loaded;
    std::int32_t index = 0;
    EXPECT_TRUE(LoadSettings(file_, loaded, index));
    EXPECT_EQ(loaded.ScanCommNo, kMine.ScanCommNo);
    // The lock went beside the file the link leads to.
    EXPECT_EQ(Entries(target_.parent_path()),
              (std::set<std::string>{"korvel.reg", "korvel.reg.lock"}));
    return;
  }
  std::string expected = c.problem;
  expected.replace(expected.find("{target}"), 8, target_.string());
  EXPECT_EQ(problem, file_.string() + ": a symbolic link to " + expected);
  EXPECT_EQ(TypeAt(target_), type);
  EXPECT_TRUE(bytes() == before);
  EXPECT_FALSE(fs::exists(fs::symlink_status(target_.string() + ".lock")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target_.string() + ".tmp")));
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedFile,
    ::testing::Values(
        LinkCase{"ToARegularFileOfThisUser", Target::OwnFile, ""},
        LinkCase{"ToAFifo", Target::Fifo, "{target}, a FIFO, not a regular file"},
        LinkCase{"ToAFolder", Target::Folder, "{target}, a folder, not a regular file"},
        LinkCase{"ToADevice", Target::Device, "{target}, a device, not a regular file"},
        LinkCase{"ToNothing", Target::Nothing, "nothing ({target})"},
        LinkCase{"ToAFileOfAnotherUser", Target::AnotherUsersFile,
                 "{target}, a file of another user"}),
    [](const auto& info) { return std::string(info.param.label); });

// Exit codes of the full disk's child.
enum DiskResult {
  kSaidAndKept = 0,
  kNoSmallDisk = 77,
  kNotFull = 10,
  kNotSaid = 11,
  kChanged = 12
};

// Fills the disk under `folder` to the last block.
bool Fill(const fs::path& folder) {
  const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const std::string block(4096, 'f');
  while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
  }
  const bool full = errno == ENOSPC;
  ::close(fd);
  return full;
}

// A save on a small disk of its own that another file has filled: it fails with the disk's
// own words, and the file and its folder are as they were.
TEST(FullDisk, ASaveFailsSaysSoAndLeavesTheFileAsItWas) {
  TempFolder folder;
  const fs::path disk = folder.path() / "disk";
  fs::create_directories(disk);
  const int code = WaitChild(StartChild([&disk] {
    // A mount namespace of the child's own: the small disk goes away with the child.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
      return static_cast<int>(kNoSmallDisk);
    }
    const fs::path file = disk / "VORDA" / "KORVEL_Tools.reg";
    WriteBytes(file, kGoodFile);
    if (!SaveScanSettings(file, {1, "4800,n,8,1", 0, "English"})) {
      return static_cast<int>(kNotSaid);  // the lock is made while there is room
    }
    const std::string before = ReadBytes(file);
    if (!Fill(disk)) {
      return static_cast<int>(kNotFull);
    }
    const std::string problem = test::ProblemOf(SaveScanSettings(file, kMine));
    if (problem != file.string() + ".tmp: " + std::strerror(ENOSPC)) {
      return static_cast<int>(kNotSaid);
    }
    const bool kept = ReadBytes(file) == before && !fs::exists(file.string() + ".tmp");
    return static_cast<int>(kept ? kSaidAndKept : kChanged);
  }));
  if (code == kNoSmallDisk) {
    GTEST_SKIP() << "no small disk can be mounted here; the file size limit stands in for it in "
                    "the settings' damage tests";
  }
  EXPECT_EQ(code, kSaidAndKept);
}

}  // namespace
}  // namespace korvel
