#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "base/profile_file.h"
#include "tests/base/temp_folder.h"

namespace {

// Lowers the file-size limit of the process, so that writing a larger file fails part way as on
// a full disk. The limit binds a privileged user too, unlike file permissions.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);  // report EFBIG instead of ending the process
    rlimit lowered = saved_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(ProfileFilePosixTest, WriteFailureKeepsTheOldFile) {
  TempFolder folder;
  const std::string path = folder.File("TAGPREP.ini");
  const std::string old = "[BASE]\r\nINIT_VER=125\r\n";
  WriteBytes(path, old);

  ProfileDocument doc;
  ASSERT_TRUE(doc.Load(path));
  doc.Set("BASE", "BIG", std::string(64 * 1024, 'x'));
  {
    FileSizeLimit limit(4096);
    EXPECT_FALSE(doc.Save(path));
    EXPECT_FALSE(WriteProfileString("BASE", "BIG", std::string(64 * 1024, 'y'), path));
  }
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(folder.Listing(), "TAGPREP.ini;");
  // Once the disk has room again the same save goes through.
  EXPECT_TRUE(doc.Save(path));
  EXPECT_EQ(GetProfileString("BASE", "BIG", "", path), std::string(64 * 1024, 'x'));
}

}  // namespace
