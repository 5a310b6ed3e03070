#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/folder_check.h"
#include "base/product_version.h"
#include "link/port_by_id_linux.h"
#include "link/port_discovery.h"
#include "link/port_identity.h"
#include "link/port_registry.h"
#include "link/port_selection.h"
#include "link/serial_link.h"
#include "tests/link/pty_pair.h"

namespace {

namespace fs = std::filesystem;

fs::path FreshDir(const std::string& name) {
  const fs::path dir = fs::path(::testing::TempDir()) / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_.empty()) {
      ::unsetenv(name_);
    } else {
      ::setenv(name_, old_.c_str(), 1);
    }
  }

 private:
  const char* name_;
  std::string old_;
};

TEST(Version, RunningProgram) {
  EXPECT_EQ(VersionText(), "1.27");
  EXPECT_EQ(VersionNumber(), 127);
}

TEST(IsUsableFolder, RootDirectory) { EXPECT_TRUE(IsUsableFolder("/")); }

// A sysfs tree as Linux lays out USB serial adapters: the tty's "device" link points into the
// interface below the USB device, which carries the vendor and product IDs.
class FakeSysfs : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = FreshDir("sysfs");
    AddUsbTty("ttyUSB0", "1-1", "0403", "6001");  // some other USB-serial cable
    AddUsbTty("ttyUSB1", "1-2", "110a", "1130");  // the adapter
    AddUsbTty("ttyUSB2", "2-1", "110A", "1130");  // a second adapter, upper-case IDs
    AddUsbTty("ttyACM0", "2-2", "110a", "1131");  // same vendor, other product
    fs::create_directories(root_ / "devices/platform/serial8250/tty/ttyS0");
    fs::create_directories(root_ / "class/tty/ttyS0");
    fs::create_directory_symlink(root_ / "devices/platform/serial8250",
                                 root_ / "class/tty/ttyS0/device");
  }
  void TearDown() override { fs::remove_all(root_); }

  void AddUsbTty(const std::string& tty, const std::string& usb, const std::string& vendor,
                 const std::string& product) {
    const fs::path device = root_ / "devices/pci0000:00/usb1" / usb;
    WriteFile(device / "idVendor", vendor + "\n");
    WriteFile(device / "idProduct", product + "\n");
    const fs::path port = device / (usb + ":1.0") / tty;
    fs::create_directories(port / "tty" / tty);
    fs::create_directories(root_ / "class/tty" / tty);
    fs::create_directory_symlink(port, root_ / "class/tty" / tty / "device");
  }

  fs::path root_;
};

TEST_F(FakeSysfs, FindsFirstPresentAdapterInListOrder) {
  ScopedEnv env("CORVANE_SYSFS_ROOT", root_.string());
  EXPECT_EQ(FindAdapterPort({"ttyS0", "ttyUSB0", "ttyUSB1", "ttyUSB2"}), "ttyUSB1");
  EXPECT_EQ(FindAdapterPort({"ttyUSB2", "ttyUSB1"}), "ttyUSB2");
  EXPECT_EQ(FindAdapterPort({"/dev/ttyUSB1"}), "/dev/ttyUSB1");
}

// A stable name of /dev/serial/by-id leads to the adapter's tty: the name itself is preselected.
TEST_F(FakeSysfs, StableNameOfTheAdapterIsFoundThroughItsLink) {
  ScopedEnv env("CORVANE_SYSFS_ROOT", root_.string());
  const fs::path dev = root_ / "dev";
  WriteFile(dev / "ttyUSB1", "");
  fs::create_directories(dev / "serial/by-id");
  const fs::path stable = dev / "serial/by-id/usb-Corvane_RS485-if00-port0";
  fs::create_symlink("../../ttyUSB1", stable);
  EXPECT_EQ(FindAdapterPort({"/dev/ttyS0", stable.string()}), stable.string());
}

TEST_F(FakeSysfs, AdapterWhosePortIsNotListedIsSkipped) {
  ScopedEnv env("CORVANE_SYSFS_ROOT", root_.string());
  EXPECT_EQ(FindAdapterPort({"ttyS0", "ttyUSB0", "ttyACM0"}), "");
  EXPECT_EQ(FindAdapterPort({"ttyUSB7", "/dev/pts/3"}), "");
  EXPECT_EQ(FindAdapterPort({}), "");
}

// Names are shown without /dev/ so that they fit the box, and a name typed or read from a file
// stands for its device path.
TEST(PortNames, DisplayNameAndTheDevicePathOfATypedName) {
  const std::pair<std::string, std::string> shown[] = {
      {"/dev/ttyUSB0", "ttyUSB0"},
      {"/dev/pts/7", "pts/7"},
      {"/dev/serial/by-id/usb-FTDI-if00-port0", "serial/by-id/usb-FTDI-if00-port0"},
      {"/tmp/corvane-port", "/tmp/corvane-port"}};
  for (const auto& [port, display] : shown) {
    EXPECT_EQ(PortDisplayName(port), display);
    EXPECT_EQ(PortFromName(display), port);  // what the box shows is opened again
  }
  EXPECT_EQ(PortFromName("  ttyAMA0\t"), "/dev/ttyAMA0");
  EXPECT_EQ(PortFromName("   "), "");
  EXPECT_EQ(PortFromName(""), "");
}

// A file written before names were device paths still selects its port.
TEST(PortNames, SelectionFindsAPortInEitherSpelling) {
  const std::vector<std::string> ports = {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"};
  EXPECT_EQ(InitialPortSelection(ports, "ttyUSB1"), 2);
  EXPECT_EQ(InitialPortSelection(ports, "/dev/ttyUSB0"), 1);
  EXPECT_EQ(FirstPortWithPrefix(ports, "ttyusb"), 1);
  EXPECT_EQ(FirstPortWithPrefix(ports, "/dev/ttyUSB1"), 2);
  EXPECT_EQ(FirstPortWithPrefix(ports, "pts/3"), -1);
}

// Only links that lead to a listed port are offered; links to other devices and dangling ones
// are not.
TEST(StableNames, LinksToListedPortsOnly) {
  PtyPair listed;
  PtyPair other;
  ASSERT_TRUE(listed.ok() && other.ok());
  const fs::path folder = FreshDir("by-id");
  fs::create_symlink(listed.path(), folder / "usb-Corvane_RS485-if00-port0");
  fs::create_symlink(other.path(), folder / "usb-Other-if00-port0");
  fs::create_symlink("/dev/corvane-gone", folder / "usb-Gone-if00-port0");
  EXPECT_EQ(StableNamesOf(folder.string(), {listed.path()}),
            std::vector<std::string>{(folder / "usb-Corvane_RS485-if00-port0").string()});
  EXPECT_TRUE(StableNamesOf((folder / "missing").string(), {listed.path()}).empty());
  fs::remove_all(folder);
}

class PortRegistry : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = FreshDir("ports"); }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_F(PortRegistry, RegisteredPtyIsListedWhileFree) {
  ScopedEnv env("CORVANE_PORT_DIR", (folder_ / "registry").string());
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(RegisterSimulatorPort(pty.path()));
  EXPECT_EQ(RegisteredSimulatorPorts(), std::vector<std::string>{pty.path()});

  std::vector<std::string> ports = {"stale"};
  ListComPorts(ports);
  EXPECT_EQ(std::count(ports.begin(), ports.end(), pty.path()), 1);
  EXPECT_EQ(std::count(ports.begin(), ports.end(), "stale"), 0);

  // A port some link holds is not offered.
  SerialLink link;
  ASSERT_TRUE(link.Open(pty.path(), LineSettings{}, nullptr));
  ListComPorts(ports);
  EXPECT_EQ(std::count(ports.begin(), ports.end(), pty.path()), 0);
  link.Close();

  UnregisterSimulatorPort(pty.path());
  EXPECT_TRUE(RegisteredSimulatorPorts().empty());
  ListComPorts(ports);
  EXPECT_EQ(std::count(ports.begin(), ports.end(), pty.path()), 0);
}

TEST_F(PortRegistry, EntriesOfEndedProcessesAreDropped) {
  ScopedEnv env("CORVANE_PORT_DIR", folder_.string());
  PtyPair pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(RegisterSimulatorPort(pty.path()));

  // A simulator that has ended, one whose process id now belongs to another program, and one
  // whose terminal is gone.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  WriteFile(folder_ / "dead.port", "path=" + pty.path() + "\npid=" + std::to_string(child) + "\n");
  WriteFile(folder_ / "reused.port",
            "path=" + pty.path() + "\npid=" + std::to_string(::getpid()) + "\nstart=1\n");
  WriteFile(folder_ / "gone.port",
            "path=/dev/pts/corvane-missing\npid=" + std::to_string(::getpid()) + "\n");

  EXPECT_EQ(RegisteredSimulatorPorts(), std::vector<std::string>{pty.path()});
  EXPECT_FALSE(fs::exists(folder_ / "dead.port"));
  EXPECT_FALSE(fs::exists(folder_ / "reused.port"));
  EXPECT_FALSE(fs::exists(folder_ / "gone.port"));
  UnregisterSimulatorPort(pty.path());
}

// A port that came back: a simulator's pseudo-terminal by its adapter name, a USB port by its
// stable name, a port known by nothing else by its name. Another device that took the old name is
// not the port when more than the name is known.
TEST_F(PortRegistry, ReturnedPortFollowsWhatStaysTheSame) {
  ScopedEnv env("CORVANE_PORT_DIR", folder_.string());
  auto first = std::make_unique<PtyPair>();
  PtyPair second;
  ASSERT_TRUE(first->ok() && second.ok());
  const std::string firstPath = first->path();
  ASSERT_TRUE(RegisterSimulatorPort(firstPath, "soak-1"));
  const PortIdentity identity = IdentifyPort(firstPath);
  EXPECT_EQ(identity.adapter, "soak-1");
  EXPECT_EQ(ReturnedPort(identity), firstPath);

  // Unplugged: the old terminal is gone and nothing with that adapter name is registered.
  first.reset();
  EXPECT_EQ(ReturnedPort(identity), "");
  ASSERT_TRUE(RegisterSimulatorPort(second.path(), "soak-2"));
  EXPECT_EQ(ReturnedPort(identity), "");
  ASSERT_TRUE(RegisterSimulatorPort(second.path(), "soak-1"));
  EXPECT_EQ(ReturnedPort(identity), second.path());
  UnregisterSimulatorPort(second.path());

  // Known by a stable name only: the link's target while the link leads anywhere.
  const fs::path byId = FreshDir("by-id-return");
  PortIdentity usb;
  usb.port = "/dev/corvane-ttyUSB0-gone";
  usb.stableNames = {(byId / "usb-Corvane_RS485-if00-port0").string()};
  EXPECT_EQ(ReturnedPort(usb), "");
  fs::create_symlink(second.path(), usb.stableNames[0]);
  EXPECT_EQ(ReturnedPort(usb), fs::canonical(second.path()).string());
  fs::remove_all(byId);

  // Known by its name only: present again under it, or not.
  EXPECT_FALSE(IdentifyPort(second.path()).Known());
  EXPECT_EQ(ReturnedPort(IdentifyPort(second.path())), second.path());
  PortIdentity gone;
  gone.port = "/dev/corvane-missing";
  EXPECT_EQ(ReturnedPort(gone), "");
}

TEST(PortRegistryFolder, FromEnvironment) {
  ScopedEnv env("CORVANE_PORT_DIR", "/somewhere/ports");
  EXPECT_EQ(PortRegistryFolder(), "/somewhere/ports");
  ::unsetenv("CORVANE_PORT_DIR");
  ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/1234");
  EXPECT_EQ(PortRegistryFolder(), "/run/user/1234/corvane-ports");
}

}  // namespace
