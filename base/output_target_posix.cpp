// The output rule on POSIX systems: links are resolved here, one by one, with the kernel's rule for
// links in sticky world-writable folders applied whatever the system's fs.protected_symlinks says.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/output_target.h"

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string NotRegular(const std::string& path, mode_t mode) {
  return path + ": not a regular file (" + KindOf(mode) + ")";
}

// The kernel's may_follow_link: in a folder that is sticky and writable by everyone, a link is
// followed only for its owner or when it belongs to the folder's owner.
bool MayFollow(const std::filesystem::path& link, const struct stat& linkStat) {
  std::filesystem::path folder = link.parent_path();
  if (folder.empty()) folder = ".";
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return false;
  const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
  return !shared || linkStat.st_uid == ::geteuid() || linkStat.st_uid == st.st_uid;
}

}  // namespace

bool CheckOutputFile(const std::string& path, std::string& target, std::string& why) {
  std::filesystem::path p = path;
  for (int links = 0;; ++links) {
    if (links == 40) {
      why = path + ": a chain of symbolic links that does not end";
      return false;
    }
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) {
      if (links > 0) {
        why = path + ": a symbolic link to nothing (" + p.string() + "); it is not followed";
        return false;
      }
      // Not there (or not reachable): creating the file beside it decides.
      target = p.string();
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      if (!MayFollow(p, st)) {
        why = p.string() +
              ": a symbolic link of another user in a folder everyone may write; it is not "
              "followed";
        return false;
      }
      std::error_code ec;
      const std::filesystem::path next = std::filesystem::read_symlink(p, ec);
      if (ec) {
        why = p.string() + ": " + ec.message();
        return false;
      }
      p = p.parent_path() / next;  // a relative link is relative to its own folder
      continue;
    }
    target = p.string();
    if (!S_ISREG(st.st_mode)) {
      why = NotRegular(target, st.st_mode);
      return false;
    }
    // A rename needs only the folder's write permission and root may append to anything: the
    // file's own permissions decide, as the platform's profile functions have them decide.
    if ((st.st_mode & 0222) == 0) {
      why = target + ": read-only (nobody may write it)";
      return false;
    }
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
      why = target + ": this user may not write it";
      return false;
    }
    return true;
  }
}
