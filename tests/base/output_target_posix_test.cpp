// The output rule on POSIX: which links a write follows, and which targets it refuses untouched,
// for a whole-file replacement and an append alike.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/atomic_file.h"
#include "base/locked_append.h"
#include "base/output_target.h"
#include "tests/base/temp_folder.h"

namespace {

constexpr uid_t kNobody = 65534;

// Makes the link `link` -> `target` as user `uid` (a real process of that user when it is not
// this one). False when that user cannot be taken on here.
bool LinkAs(uid_t uid, const std::string& target, const std::string& link) {
  if (uid == geteuid()) return symlink(target.c_str(), link.c_str()) == 0;
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(uid) != 0) _exit(2);
    _exit(symlink(target.c_str(), link.c_str()) == 0 ? 0 : 1);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Both ways of writing through `path`: true when both went through, false when both were refused
// with a reason naming `named`.
bool WritesThrough(const std::string& path, const std::string& named) {
  const bool replaced = ReplaceFileAtomically(path, "new");
  std::string why;
  const bool appended = AppendToFile(path, "+", why);
  EXPECT_EQ(replaced, appended) << path;
  if (!appended) {
    EXPECT_NE(why.find(named), std::string::npos) << why;
  }
  return replaced && appended;
}

// The kernel's rule for links in shared folders, applied whatever the machine's
// fs.protected_symlinks says: in a sticky folder everyone may write, only the writer's own links
// and those of the folder's owner are followed. A link of another user there would let that user
// redirect a report written by root onto any file.
TEST(OutputTargetPosixTest, LinksInSharedFoldersAreFollowedOnlyAsTheKernelWould) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second, unprivileged user";
  TempFolder folder;
  const std::string victim = folder.File("victim.ini");
  struct Case {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner, linkOwner;
    bool followed;
  } cases[] = {
      {"another user's link in /tmp-like folder", 01777, 0, kNobody, false},
      {"own link there", 01777, 0, 0, true},
      {"the folder owner's link there", 01777, kNobody, kNobody, true},
      {"another user's link in a folder without the sticky bit", 0777, 0, kNobody, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(victim, "kept");
    const std::filesystem::path shared = folder.path() / "shared";
    std::filesystem::remove_all(shared);
    ASSERT_TRUE(std::filesystem::create_directory(shared));
    ASSERT_EQ(chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
    const std::string link = (shared / "report.csv").string();
    if (!LinkAs(c.linkOwner, victim, link)) GTEST_SKIP() << "cannot act as user 65534 here";
    EXPECT_EQ(WritesThrough(link, link), c.followed);
    EXPECT_EQ(ReadBytes(victim), c.followed ? "new+" : "kept");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
  }
}

// A link to nothing is never followed to create its target, wherever it is; nor is a chain that
// never ends. A link to a file (the user's own, in a private folder) is written through.
TEST(OutputTargetPosixTest, LinksToNothingAreRefused) {
  TempFolder folder;
  const std::string dangling = folder.File("dangling.csv");
  std::filesystem::create_symlink(folder.File("missing/x.csv"), dangling);
  std::filesystem::create_symlink(folder.File("nowhere.csv"), folder.File("also.csv"));
  std::filesystem::create_symlink("loop2.csv", folder.File("loop1.csv"));
  std::filesystem::create_symlink("loop1.csv", folder.File("loop2.csv"));
  EXPECT_FALSE(WritesThrough(dangling, dangling));
  EXPECT_FALSE(WritesThrough(folder.File("also.csv"), "a symbolic link to nothing"));
  EXPECT_FALSE(WritesThrough(folder.File("loop1.csv"), "does not end"));
  EXPECT_EQ(folder.Listing(), "also.csv;dangling.csv;loop1.csv;loop2.csv;");

  WriteBytes(folder.File("real.csv"), "old");
  std::filesystem::create_symlink("real.csv", folder.File("link.csv"));
  EXPECT_TRUE(WritesThrough(folder.File("link.csv"), ""));
  EXPECT_EQ(ReadBytes(folder.File("real.csv")), "new+");
}

// A FIFO, a device or a folder is refused before anything opens it (a FIFO with no reader would
// block the opener for good; in a child with an alarm, so that a block ends the child, not the
// tests), and so is a file nobody may write, for root too. None of them changes.
TEST(OutputTargetPosixTest, NonRegularAndReadOnlyTargetsAreRefusedUntouched) {
  TempFolder folder;
  const std::string fifo = folder.File("trace.log");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  const std::string readOnly = folder.File("ro.csv");
  WriteBytes(readOnly, "kept");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  std::filesystem::create_directory(folder.path() / "dir.csv");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(3);
    bool refused = true;
    const std::pair<std::string, const char*> targets[] = {{fifo, "(a FIFO)"},
                                                           {"/dev/null", "(a device)"},
                                                           {folder.File("dir.csv"), "(a folder)"},
                                                           {readOnly, "read-only"}};
    for (const auto& [path, kind] : targets) {
      std::string why;
      std::string target;
      refused = refused && !CheckOutputFile(path, target, why) &&
                why.find(kind) != std::string::npos && !AppendToFile(path, "x", why) &&
                !ReplaceFileAtomically(path, "x");
    }
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "an open blocked on the FIFO";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadBytes(readOnly), "kept");
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(folder.Listing(), "dir.csv;ro.csv;trace.log;");

  // An append creates a file that is not there and adds to one that is.
  std::string why;
  EXPECT_TRUE(AppendToFile(folder.File("new.log"), "a", why)) << why;
  EXPECT_TRUE(AppendToFile(folder.File("new.log"), "b", why)) << why;
  EXPECT_EQ(ReadBytes(folder.File("new.log")), "ab");
}

// A program that ends on a signal while a whole-file write is under way removes the writer's
// temporary file first (tagscope-cli on a second Ctrl-C): nothing but the old file stays.
TEST(OutputTargetPosixTest, AWriteCutShortByASignalLeavesNoTemporaryFile) {
  TempFolder folder;
  const std::string path = folder.File("report.csv");
  WriteBytes(path, "old");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGTERM, [](int s) {
      RemoveTemporaryFilesNow();
      signal(s, SIG_DFL);
      raise(s);
    });
    AtomicFileWriter writer(path);
    writer.Write(std::string(1 << 20, 'x'));  // past the buffer: the temporary file is there
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(folder.Listing(), "report.csv;");
  EXPECT_EQ(ReadBytes(path), "old");
}

}  // namespace
