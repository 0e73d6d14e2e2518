// What the system says of serial devices, read from trees laid out as Linux lays out /sys,
// /dev and /proc for the adapters technicians use; and Windows' ids as SetupAPI gives them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/serial_devices.h"
#include "tests/support/program_parts.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// What one adapter puts into the tree.
struct Adapter {
  const char* tty;         // "ttyUSB0"
  // Its depth below the USB folder varies: ttyUSB0 lies two levels under 1-2, but 1-4:1.0 only one
  // under 1-4. A reader that climbs a fixed number of levels would miss one of them.
  const char* devicePath;  // the tty's device folder below sys/devices
  const char* usbPath;     // the USB device folder, "" for a built-in port
  const char* driver;      // its driver's name
  UsbIdentity usb;         // written to the USB device folder
  const char* byId;        // the udev link's name, "" for none
  // The udev link's name below by-path, which follows the USB socket and not the adapter; "" for
  // none.
  const char* byPath;      //
  const char* type;        // the UART type attribute, "" for none
};

const Adapter kFtdi{.tty = "ttyUSB0",
                    .devicePath = "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0",
                    .usbPath = "pci0000:00/0000:00:14.0/usb1/1-2",
                    .driver = "ftdi_sio",
                    .usb = {.vendorId = "0403",
                            .productId = "6001",
                            .manufacturer = "FTDI",
                            .product = "FT232R USB UART",
                            .serial = "A50285BI"},
                    .byId = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                    .byPath = "pci-0000:00:14.0-usb-0:2:1.0-port0",
                    .type = ""};
// Has no manufacturer and no serial, so those attribute files are not written. Its by-id name
// starts with the vendor id instead and carries no serial, so a second adapter of this kind would
// claim the same name.
const Adapter kCh340{.tty = "ttyUSB1",
                     .devicePath = "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/ttyUSB1",
                     .usbPath = "pci0000:00/0000:00:14.0/usb1/1-3",
                     .driver = "ch341-uart",
                     .usb = {.vendorId = "1a86",
                             .productId = "7523",
                             .manufacturer = "",
                             .product = "USB2.0-Serial",
                             .serial = ""},
                     .byId = "usb-1a86_USB2.0-Serial-if00-port0",
                     .byPath = "pci-0000:00:14.0-usb-0:3:1.0-port0",
                     .type = ""};
// Here the tty's device is the USB interface folder itself, with no ttyACM0 folder in between. The
// product text is missing, and without a by-path link a single stable name is expected.
const Adapter kCdcAcm{.tty = "ttyACM0",
                      .devicePath = "pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0",
                      .usbPath = "pci0000:00/0000:00:14.0/usb1/1-4",
                      .driver = "cdc_acm",
                      .usb = {.vendorId = "2341",
                              .productId = "0043",
                              .manufacturer = "Arduino (www.arduino.cc)",
                              .product = "",
                              .serial = "85736323838351F0B1C1"},
                      .byId = "usb-Arduino__www.arduino.cc__0043_85736323838351F0B1C1-if00",
                      .byPath = "",
                      .type = ""};
// Without a USB folder the listed identity must be nullopt, not a UsbIdentity of empty texts.
const Adapter kBuiltIn{.tty = "ttyS0",
                       .devicePath = "pnp0/00:04",
                       .usbPath = "",
                       .driver = "serial",
                       .usb = {},
                       .byId = "",
                       .byPath = "",
                       .type = "4"};
// A UART slot the kernel keeps with no chip in it.
const Adapter kEmptySlot{.tty = "ttyS1",
                         .devicePath = "platform/serial8250",
                         .usbPath = "",
                         .driver = "serial8250",
                         .usb = {},
                         .byId = "",
                         .byPath = "",
                         .type = "0"};

// Builds a small /sys, /dev and /proc in a temporary folder and hands their places to the code
// under test through roots(). Add a device before calling Locks on it, because Locks needs the
// file's inode.
class SystemTree {
 public:
  SystemTree() : roots_{.sys = Under("sys"), .dev = Under("dev"), .proc = Under("proc")} {
    fs::create_directories(roots_.sys / "class" / "tty");
    // Made up front because create_symlink in Add does not create missing parent folders.
    fs::create_directories(roots_.dev / "serial" / "by-id");
    fs::create_directories(roots_.dev / "serial" / "by-path");
    fs::create_directories(roots_.proc);
    // Ttys without a device behind them.
    for (const char* name : {"console", "tty0", "ptmx"})
      fs::create_directories(roots_.sys / "class" / "tty" / name);
  }

  // Lays out one adapter. For kFtdi the real folder is
  // sys/devices/.../1-2:1.0/ttyUSB0/tty/ttyUSB0; sys/class/tty/ttyUSB0 links to it, and its
  // `device` link leads back to the adapter's device folder, where `driver` is found.
  void Add(const Adapter& a) {
    const fs::path device = roots_.sys / "devices" / a.devicePath;
    const fs::path classDevice = device / "tty" / a.tty;
    fs::create_directories(classDevice);
    fs::create_directories(roots_.sys / "bus" / "drivers" / a.driver);
    // The driver's name is the last part of this link's target.
    fs::create_symlink(roots_.sys / "bus" / "drivers" / a.driver, device / "driver");
    // Relative to the folder that holds the link: from 1-4:1.0/tty/ttyACM0 three steps up reach
    // 1-4, and the device's own name leads back down to 1-4:1.0.
    fs::create_symlink("../../../" + device.filename().string(), classDevice / "device");
    fs::create_symlink(classDevice, roots_.sys / "class" / "tty" / a.tty);
    // Turned into a std::string because comparing two char pointers would compare addresses, not
    // text.
    if (std::string(a.type) != "")
      Write(classDevice / "type", a.type);
    if (std::string(a.usbPath) != "") {
      const fs::path usb = roots_.sys / "devices" / a.usbPath;
      Write(usb / "idVendor", a.usb.vendorId);
      Write(usb / "idProduct", a.usb.productId);
      // Only the first element names std::pair; the list's type is deduced from it and the other
      // braces convert to it.
      for (const auto& [name, text] : {std::pair{"manufacturer", a.usb.manufacturer},
                                       {"product", a.usb.product},
                                       {"serial", a.usb.serial}}) {
        // An empty text leaves the file out altogether, so the reader has to cope with a missing
        // attribute, not a blank one.
        if (!text.empty())
          Write(usb / name, text);
      }
    }
    // A plain file instead of a device node, which can be made without privileges.
    Write(roots_.dev / a.tty, "");
    if (std::string(a.byId) != "")
      fs::create_symlink(std::string("../../") + a.tty, roots_.dev / "serial" / "by-id" / a.byId);
    if (std::string(a.byPath) != "")
      fs::create_symlink(std::string("../../") + a.tty,
                         roots_.dev / "serial" / "by-path" / a.byPath);
  }

  // Process `pid` called `name` with the device open as descriptor 5.
  void Opens(int pid, const char* name, const std::string& device) {
    const fs::path process = roots_.proc / std::to_string(pid);
    fs::create_directories(process / "fd");
    Write(process / "comm", name + std::string("\n"));
    // Holds the path of the tty itself, so a lookup by a stable name has to resolve that name
    // before the two can match.
    fs::create_symlink(device, process / "fd" / "5");
  }
  // Process `pid` holding a flock on the device, as /proc/locks lists it.
  void Locks(int pid, const char* name, const std::string& device) {
    // No fd folder is made, so this process can be found only through the locks file.
    const fs::path process = roots_.proc / std::to_string(pid);
    fs::create_directories(process);
    Write(process / "comm", name + std::string("\n"));
    struct stat info {};
    // A failed ASSERT returns from this function only; the calling test runs on without the lock
    // line.
    ASSERT_EQ(::stat(device.c_str(), &info), 0);
    char line[128];
    // The kernel's format: device numbers in hex, inode in decimal. A file with inode 1234 on
    // device 8:1, locked by 4444, gives "4444 08:01:1234". The numbers come from st_dev, the file
    // system holding the file, not from st_rdev.
    std::snprintf(line, sizeof line, "1: FLOCK  ADVISORY  WRITE %d %02x:%02x:%lu 0 EOF\n", pid,
                  major(info.st_dev), minor(info.st_dev), static_cast<unsigned long>(info.st_ino));
    // Appends, so several calls add up. The second line is a lock by process 99 on an unrelated
    // inode, which must not show up as a holder.
    std::ofstream(roots_.proc / "locks", std::ios::app) << line << "2: FLOCK  ADVISORY  WRITE 99 "
                                                        << "00:01:1 0 EOF\n";
  }

  const SystemRoots& roots() const { return roots_; }
  std::string Dev(const std::string& name) const { return (roots_.dev / name).string(); }

 private:
  fs::path Under(const char* name) const { return home_.path() / name; }
  // Ends the text with a newline, as sysfs attributes do. The tests expect texts without it, so
  // the reader must strip it.
  static void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
  }

  // Must stay above roots_: members are built in the order they are declared, and roots_ is filled
  // through Under(), which reads home_.
  test::TempDir home_;
  SystemRoots roots_;
};

TEST(SerialDevices, EachKindOfAdapterWithItsNamesIdentityAndDriver) {
  SystemTree tree;
  for (const Adapter& adapter : {kFtdi, kCh340, kCdcAcm, kBuiltIn, kEmptySlot})
    tree.Add(adapter);

  const std::vector<SerialDevice> devices = ListSerialDevices(tree.roots());

  // Five were added and the empty slot drops out. The checks below go by index and rely on the
  // list being sorted by path: ttyACM0, ttyS0, ttyUSB0, ttyUSB1, which is not the order of adding.
  ASSERT_EQ(devices.size(), 4u);  // no console, no virtual tty, no empty UART slot
  EXPECT_EQ(devices[0], (SerialDevice{.path = tree.Dev("ttyACM0"),
                                      .stableNames = {tree.Dev("serial/by-id/") + kCdcAcm.byId},
                                      .description = "",
                                      .driver = "cdc_acm",
                                      .usb = kCdcAcm.usb}));
  EXPECT_EQ(devices[1], (SerialDevice{.path = tree.Dev("ttyS0"),
                                      .stableNames = {},
                                      .description = "",
                                      .driver = "serial",
                                      .usb = std::nullopt}));
  // The stable names are compared in order, by-id before by-path.
  EXPECT_EQ(devices[2], (SerialDevice{.path = tree.Dev("ttyUSB0"),
                                      .stableNames = {tree.Dev("serial/by-id/") + kFtdi.byId,
                                                      tree.Dev("serial/by-path/") + kFtdi.byPath},
                                      .description = "",
                                      .driver = "ftdi_sio",
                                      .usb = kFtdi.usb}));
  EXPECT_EQ(devices[3].driver, "ch341-uart");
  // Missing manufacturer and serial files must come back as empty texts, with the rest of the
  // identity kept.
  EXPECT_EQ(devices[3].usb, kCh340.usb);
}

TEST(SerialDevices, FoundByTheirStableNameAndNotForAnythingElse) {
  SystemTree tree;
  tree.Add(kFtdi);
  const auto byId = FindSerialDevice(tree.Dev("serial/by-id/") + kFtdi.byId, tree.roots());

  ASSERT_TRUE(byId);
  // The result carries the tty's own path, not the link it was asked for.
  EXPECT_EQ(byId->path, tree.Dev("ttyUSB0"));
  EXPECT_EQ(byId->usb->serial, "A50285BI");
  // ttyUSB7 was never added, and /dev/null lies outside the tree.
  EXPECT_FALSE(FindSerialDevice(tree.Dev("ttyUSB7"), tree.roots()));
  EXPECT_FALSE(FindSerialDevice("/dev/null", tree.roots()));
}

TEST(SerialDevices, HoldersByOpenDescriptorAndByLock) {
  SystemTree tree;
  tree.Add(kFtdi);
  tree.Add(kCh340);
  tree.Opens(4242, "minicom", tree.Dev("ttyUSB0"));
  tree.Opens(4343, "screen", tree.Dev("ttyUSB1"));
  tree.Locks(4444, "ModemManager", tree.Dev("ttyUSB0"));

  // The order counts: 4242 first, then 4444. Process 4343 has the other adapter open and must be
  // absent, as must 99 from the unrelated lock line. The names come from comm without their
  // newline.
  EXPECT_EQ(DeviceHolders(tree.Dev("ttyUSB0"), tree.roots()),
            (std::vector<DeviceHolder>{{.pid = 4242, .program = "minicom", .locks = false},
                                       {.pid = 4444, .program = "ModemManager", .locks = true}}));
  // Asked by the udev link, both the open descriptor and the lock must still be found.
  EXPECT_EQ(DeviceHolders(tree.Dev("serial/by-id/") + kFtdi.byId, tree.roots()).size(), 2u);
}

TEST(SerialDevices, AccessNamesTheOwningGroup) {
  // A bare folder is enough, since DeviceAccessOf takes only a path and no roots.
  test::TempDir home;
  const fs::path device = home.path() / "ttyUSB0";
  std::ofstream(device) << "";
  ::chmod(device.c_str(), 0660);
  const auto access = DeviceAccessOf(device.string());

  ASSERT_TRUE(access);
  // The name depends on who runs the test, so it only has to be there.
  EXPECT_FALSE(access->group.empty());
  // Mode 0660 lets the group read and write.
  EXPECT_TRUE(access->groupOpens);
  EXPECT_TRUE(access->sessionInGroup);  // the file's group is this process's own
  // A path with nothing there gives no result at all.
  EXPECT_FALSE(DeviceAccessOf((home.path() / "none").string()));
}

}  // namespace
}  // namespace korvel
