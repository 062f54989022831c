// The one way every writer of the program reaches a file, so that no name another user can plant
// in a shared directory (a symbolic link, a hard link, a FIFO) makes it write where that user
// chose. A new file is created only where nothing of its name exists, never through a link; an
// existing file is opened without following a link at its name and checked on the opened
// descriptor, so swapping the name between a look and the open gains nothing. A symbolic link at
// the last component is followed only where the kernel's protected_symlinks would follow it: the
// link belongs to the caller or to the directory's owner, or the directory is not both sticky
// and writable by everyone. The user's own links in their own directories work as ever.
//
// Every call gives -1 (or false) with errno set on failure, and `error` then says which path was
// refused and why, as "PATH: why". The path is as given or as the links led to, raw: whoever
// prints it shows its control characters visibly.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// A file descriptor closed when it goes out of scope.
struct unique_fd {
  int fd = -1;
  unique_fd() = default;
  explicit unique_fd(int f) : fd(f) {}
  ~unique_fd();
  unique_fd(unique_fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  unique_fd& operator=(unique_fd&& o) noexcept;
  unique_fd(const unique_fd&) = delete;
  unique_fd& operator=(const unique_fd&) = delete;
  int release() {
    const int f = fd;
    fd = -1;
    return f;
  }
  explicit operator bool() const { return fd >= 0; }
};

// Where a name leads: the directory that holds the file (an O_PATH descriptor) and the file's
// name in it, after following a symbolic link at the last component as far as allowed.
struct safe_place {
  unique_fd dir;           // the directory holding the file
  std::string name;        // the file's name in `dir`
  std::string path;        // the file's path, for messages
  bool exists = false;     // something of that name is there (never a symbolic link)
  struct stat st {};       // what is there, when it exists (not followed)
  struct stat dir_st {};   // the directory
  bool shared = false;     // the directory is sticky and writable by everyone (as /tmp)
};

// Follows `path` to the place a write would reach. Refused: a symbolic link the rules above do
// not follow (EACCES), more than 40 links (ELOOP), a directory that is not there (ENOENT).
bool safe_locate(const std::string& path, safe_place& out, std::string& error);

// Opens the existing regular file at `path`, a permitted link at its last component followed.
// `flags` are the access mode and O_APPEND, O_TRUNC (applied only once the file is known to be
// a regular file), O_CLOEXEC is always added; O_CREAT is not allowed. The open never waits on a
// FIFO or a device: anything but a regular file is refused (EINVAL, EISDIR). When writing, a
// file in a shared directory that belongs to neither the caller nor the directory's owner, or
// that has other hard links, is refused too (EACCES), as the kernel's protected_regular refuses
// to create into another's file there.
int safe_open_existing(const std::string& path, int flags, std::string& error);
// The same on a place already located; the file opened must be the one `place` looked at (the
// same device and inode), else it has been swapped since (EAGAIN).
int safe_open_at(const safe_place& place, int flags, std::string& error);

// false, with the reason, when the existing file at `place` is not to be written or replaced: not
// a regular file, or (in a shared directory) another user's or one with other hard links. As
// safe_open_at judges the opened file, on what was looked at.
bool safe_may_write(const safe_place& place, std::string& error);

// Creates the file `path`, which must not exist in any form (EEXIST for a file, a FIFO, or a
// symbolic link even a dangling one), with exactly the permission bits `mode` whatever the
// umask. `flags` are the access mode and O_APPEND; O_CREAT, O_EXCL, O_NOFOLLOW and O_CLOEXEC
// are always added.
int safe_create_new(const std::string& path, int flags, mode_t mode, std::string& error);
// The same in a directory already open (`dir_fd`, which may be an O_PATH descriptor).
int safe_create_new_at(int dir_fd, const std::string& name, const std::string& shown, int flags,
                       mode_t mode, std::string& error);

// Creates a new file of a random name beginning ".STEM." in `dir_fd`, for writing, with exactly
// the bits `mode`; its name goes to `name`. Never opens anything that was there before.
int safe_create_temp(int dir_fd, const std::string& stem, mode_t mode, std::string& name,
                     std::string& error);

// Moves `from` over `to` in the same directory; whatever `to` was (a link included) is replaced,
// never followed. 0 or -1 with errno.
int safe_rename_at(int dir_fd, const std::string& from, const std::string& to);
// Gives `from` the further name `to`, which must not exist (EEXIST): nothing is replaced.
int safe_link_new_at(int dir_fd, const std::string& from, const std::string& to);

// The directory part and the last component of a path, as the functions above split it.
std::string safe_directory_of(const std::string& path);
std::string safe_base_of(const std::string& path);
