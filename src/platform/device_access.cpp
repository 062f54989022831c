#include "platform/device_access.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/message.h"

namespace device_access_messages {
constexpr const char* permission_denied = "%s: Permission Denied (Group %s: adduser %s %s)";
}  // namespace device_access_messages

std::string file_kind(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISBLK(mode)) return "a block device";
  return "another kind of device";
}

std::string permission_denied(const std::string& path, const struct stat& st,
                              const std::string& usual_group) {
  std::string group = usual_group;
  if (st.st_gid != 0 && (st.st_mode & S_IRWXG) == (S_IRGRP | S_IWGRP)) {
    if (const struct group* g = getgrgid(st.st_gid)) group = g->gr_name;
  }
  auto message = [&](const std::string& user) {
    return message_fill(device_access_messages::permission_denied, {path, group, user, group});
  };
  // The user's own name, whatever the path's length, so that the advice can be typed as it
  // stands; "USER" only for an account without a name.
  const struct passwd* p = getpwuid(getuid());
  return message(p && *p->pw_name ? p->pw_name : "USER");
}
