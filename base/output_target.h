#pragma once

#include <string>

// One rule for every file the programs write, whether they replace it whole or append to it:
// - A symbolic link is followed only where the kernel's protection of links in shared folders
//   would follow it: the link belongs to the writing user or to its folder's owner, or its folder
//   is not both sticky and writable by everyone (/tmp). A link planted there by another user would
//   otherwise redirect the write onto any file the writer may write. A link that ends at nothing
//   is never followed: it would create a file wherever the link's owner chose.
// - What the path ends at, when it exists, must be a regular file: a folder, a FIFO or a device is
//   refused before anything opens it (a FIFO blocks the opener, a device never fills).
// - An existing file its user may not write is refused, and so is one that nobody may write (no
//   write permission at all, the read-only attribute on Windows), even for a privileged user:
//   replacing it by a rename, or appending as root, would get round what its owner set.
// True with `target` the file to write (where the links end; `path` itself when it is none);
// false with `why` a sentence that names the path or the link.
bool CheckOutputFile(const std::string& path, std::string& target, std::string& why);
