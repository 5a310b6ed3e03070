#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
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

// A save through a symbolic link replaces the file the link ends at and keeps the link, whether
// the link is absolute or relative or goes through another link. (A link to a file not there yet
// is refused: tests/base/output_target_posix_test.cpp.)
TEST(ProfileFilePosixTest, SaveWritesThroughSymbolicLinks) {
  struct Case {
    const char* name;
    bool relative, chained, dangling;
  } cases[] = {{"absolute", false, false, false},
               {"relative", true, false, false},
               {"chain", true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    std::filesystem::create_directory(folder.path() / "real");
    const std::string target = folder.File("real/shared.ini");
    if (!c.dangling) WriteBytes(target, "[BASE]\r\nA=1\r\n");
    const std::string link = folder.File("link.ini");
    std::filesystem::create_symlink(c.relative ? "real/shared.ini" : target,
                                    c.chained ? folder.File("first.ini") : link);
    if (c.chained) std::filesystem::create_symlink("first.ini", link);

    ASSERT_TRUE(WriteProfileString("BASE", "B", "2", link));
    ProfileDocument doc;
    ASSERT_TRUE(doc.Load(link));
    doc.Set("BASE", "C", "3");
    ASSERT_TRUE(doc.Save(link));

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(target),
              c.dangling ? "[BASE]\r\nB=2\r\nC=3\r\n" : "[BASE]\r\nA=1\r\nB=2\r\nC=3\r\n");
    EXPECT_EQ(folder.Listing(), c.chained ? "first.ini;link.ini;real;" : "link.ini;real;");
  }
}

// A FIFO or a device is no settings file: reading one would block or never end, and a save would
// put a regular file in its place. Each is refused at once and stays as it was. In a child process
// of its own, so that a read that blocks ends with the alarm instead of hanging the tests.
TEST(ProfileFilePosixTest, NonRegularFilesAreRefusedAtOnce) {
  TempFolder folder;
  const std::string fifo = folder.File("x.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const std::string link = folder.File("link.ini");
  std::filesystem::create_symlink(fifo, link);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(3);
    bool refused = true;
    for (const std::string& path : {fifo, link, std::string("/dev/zero")}) {
      ProfileDocument doc;
      refused = refused && !doc.Load(path) && GetProfileInt("BASE", "A", 7, path) == 7;
    }
    for (const std::string& path : {fifo, link, folder.path().string()}) {
      ProfileDocument doc;
      doc.Set("BASE", "A", "1");
      refused = refused && !doc.Save(path) && !WriteProfileString("BASE", "A", "1", path);
    }
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "a read blocked on the FIFO";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(folder.Listing(), "link.ini;x.ini;");
}

// A rename needs only the folder's write permission. A file its user may not write is refused
// all the same, and stays as it was: one without any write bit (for every user, a privileged one
// too, like a read-only file on Windows), and one that only its owner may write, saved by another
// user in a folder everyone may write (a real unprivileged user where the tests run as root).
TEST(ProfileFilePosixTest, ReadOnlyFilesAreNotReplaced) {
  TempFolder folder;
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  const std::string old = "[BASE]\r\nINIT_VER=125\r\n";
  const std::string readOnly = folder.File("ro.ini");
  WriteBytes(readOnly, old);
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  ProfileDocument doc = ProfileDocument::Parse(old);
  doc.Set("BASE", "ID", "1");
  EXPECT_FALSE(doc.Save(readOnly));
  EXPECT_FALSE(WriteProfileString("BASE", "ID", "1", readOnly));
  EXPECT_EQ(ReadBytes(readOnly), old);

  // Through a link the file it ends at decides.
  const std::string link = folder.File("link.ini");
  std::filesystem::create_symlink(readOnly, link);
  EXPECT_FALSE(doc.Save(link));
  EXPECT_EQ(ReadBytes(readOnly), old);
  EXPECT_EQ(folder.Listing(), "link.ini;ro.ini;");

  // Once it may be written again, the same save goes through.
  ASSERT_EQ(chmod(readOnly.c_str(), 0644), 0);
  EXPECT_TRUE(doc.Save(readOnly));
  EXPECT_EQ(GetProfileInt("BASE", "ID", 0, readOnly), 1);
}

TEST(ProfileFilePosixTest, AnotherUsersFileIsNotReplacedByAnUnprivilegedUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user and drop to it";
  TempFolder folder;
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  const std::string old = "[BASE]\r\nINIT_VER=125\r\n";
  const std::string owned = folder.File("root.ini");
  WriteBytes(owned, old);
  ASSERT_EQ(chmod(owned.c_str(), 0644), 0);
  const uid_t nobody = 65534;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
    // The folder lets this user create a file, so a rename over the other one would work.
    const bool folderWritable = WriteProfileString("BASE", "A", "1", folder.File("new.ini"));
    ProfileDocument doc = ProfileDocument::Parse(old);
    doc.Set("BASE", "ID", "1");
    const bool refused = !doc.Save(owned) && !WriteProfileString("BASE", "ID", "1", owned);
    _exit(!folderWritable ? 3 : refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot drop to an unprivileged user here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the folder refused the user";
  EXPECT_EQ(ReadBytes(owned), old);
  EXPECT_EQ(folder.Listing(), "new.ini;root.ini;");
}

// A file saved as "ANSI" on a Japanese Windows is Shift_JIS (CP932): without a mark and no UTF-8,
// it is read in that code page, so a Japanese folder in it works, and written back in it. Its
// trail bytes may be "\\" (0x5C, as in 表) or "[" and must not be taken for ASCII.
TEST(ProfileFilePosixTest, AnsiFilesAreReadAndWrittenInTheirCodePage) {
  TempFolder folder;
  const std::string path = folder.File("debug.ini");
  // [DEBUG] PATH=C:\ログ\出力, 表示=ｶﾅ in CP932.
  const std::string cp932 =
      "[DEBUG]\r\nLOG=1\r\nPATH=C:\\\x83\x8d\x83\x4f\\\x8f\x6f\x97\xcd\r\n"
      "\x95\x5c\x8e\xa6=\xb6\xc5\r\n";
  WriteBytes(path, cp932);
  ProfileDocument doc;
  ASSERT_TRUE(doc.Load(path));
  EXPECT_EQ(doc.FileEncoding(), ProfileDocument::Encoding::kAnsi);
  EXPECT_EQ(doc.GetString("DEBUG", "PATH", ""), "C:\\ログ\\出力");
  EXPECT_EQ(doc.GetString("DEBUG", "表示", ""), "ｶﾅ");
  EXPECT_EQ(GetProfileInt("DEBUG", "LOG", 0, path), 1);

  // Written back as it came, a new Japanese value in the same code page.
  ASSERT_TRUE(WriteProfileString("DEBUG", "CSV_AUTO_SAVE", "D:\\出力", path));
  EXPECT_EQ(ReadBytes(path), cp932 + "CSV_AUTO_SAVE=D:\\\x8f\x6f\x97\xcd\r\n");
  // A character the code page lacks fails the save and changes nothing.
  const std::string before = ReadBytes(path);
  EXPECT_FALSE(WriteProfileString("DEBUG", "NAME", "한국", path));
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(folder.Listing(), "debug.ini;");

  // UTF-8 stays UTF-8, and bytes that are no text of either are taken as they are.
  EXPECT_EQ(ProfileDocument::Parse("[A]\r\nK=出力\r\n").FileEncoding(),
            ProfileDocument::Encoding::kUtf8);
  const ProfileDocument binary = ProfileDocument::Parse("[A]\r\nK=\x80\xff\r\n");
  EXPECT_EQ(binary.FileEncoding(), ProfileDocument::Encoding::kUtf8);
  EXPECT_EQ(binary.Serialize(), "[A]\r\nK=\x80\xff\r\n");
}

}  // namespace
