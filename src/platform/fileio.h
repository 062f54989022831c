// File services: opening, reading, writing and replacing files, the queries the file prompt needs
// (existence, directories, listing, free space, current directory), DOS text-mode line reading,
// and the critical-error hook.
//
// I/O failures that DOS would have raised as critical errors (read-only file system, device or
// medium gone, device errors) are put to the installed handler first, with the DOS error code and
// the allowed responses; its answer decides whether the operation is repeated (retry), fails
// (fail) or goes on as if it had worked (ignore, offered only where that is harmless). Ordinary
// failures (no such file, no permission, disk full) go straight back to the caller with errno set.
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---- critical-error hook -------------------------------------------------------------------

// DOS critical-error codes used here.
constexpr int fio_write_protect = 0;     // "Write Protect": read-only file system
constexpr int fio_not_ready = 2;         // "Drive Not Ready": device or medium gone
constexpr int fio_write_fault = 10;      // "Write Fault": I/O error while writing
constexpr int fio_read_fault = 11;       // "Read Fault": I/O error while reading
constexpr int fio_general_failure = 12;  // "General Failure": other device-level errors

// Responses, as the handler returns them and as bits of the allowed set. The allowed set is
// passed in the high byte of the second argument, as DOS hands it over in AX, so the
// critical-error panel installs as it is.
constexpr int fio_ignore = 0, fio_retry = 1, fio_fail = 3;
constexpr unsigned fio_allow_fail = 0x08, fio_allow_retry = 0x10, fio_allow_ignore = 0x20;

using critical_error_handler = int (*)(int code, unsigned ax);
// Null (the default) answers fail to every critical error.
void set_critical_error_handler(critical_error_handler handler);
critical_error_handler get_critical_error_handler();

// ---- fault injection (tests) ---------------------------------------------------------------

enum class fio_op { open, read, write, flush, close, rename, remove, stat, list, free_space, count_ };
// After `skip` operations of kind `op` have run normally, the next `count` fail with `error`
// before touching the file system (critical errors still reach the handler).
void fio_inject_failure(fio_op op, int error, int count = 1, int skip = 0);
void fio_clear_failures();

// ---- open files ----------------------------------------------------------------------------

struct fio_file {
  int fd = -1;
  std::string path;
  bool writing = false;
  ~fio_file();  // closes quietly if fio_close was not called
};
using fio_handle = std::unique_ptr<fio_file>;

// Opens an existing regular file for reading, without ever blocking in the open; a directory
// (errno EISDIR) or a FIFO, device or socket (errno EINVAL) counts as not openable.
fio_handle fio_open_read(const char* path);
// The writers below reach files through the safe rules of platform/safe_open.h: a symbolic
// link another user planted in a shared directory is not followed, another user's file or one
// with other links there is not written, a FIFO or device is never opened. When one of them
// fails, fio_last_error() names the path refused and says why.

// Creates the file or empties it, for writing.
fio_handle fio_open_write(const char* path);
// Opens the file for adding to its end, creating it when missing with the bits `new_mode`
// (whatever the umask).
fio_handle fio_open_append(const char* path, unsigned new_mode);
// Creates a new, randomly named file in the directory of `target`, for writing, with the bits
// `mode`, or when it is -1 the permissions `target` has (or would get if it were created).
fio_handle fio_create_temp(const char* target, int mode = -1);
// "PATH: why" for the last open for writing (or replace) that failed; raw, as the path is.
const std::string& fio_last_error();

// Bytes read (0 at the end of the file), or -1 on failure.
long fio_read(fio_file& file, void* buffer, size_t size);
// 1 when all bytes were written, else 0.
int fio_write(fio_file& file, const void* data, size_t size);
// Pushes the written data to the medium; 1 or 0.
int fio_flush(fio_file& file);
// Closes and releases the file; 1 or 0 (a close can report a deferred write error).
int fio_close(fio_handle& file);

// The whole file into `out`; 0 when it cannot be opened or read, or is larger than `limit`.
int fio_read_file(const char* path, std::string& out, size_t limit = 16u << 20);

// Replaces the content of the file at `path` with `data` so that a failed save never destroys
// the old content. Symbolic links are followed, a dangling one to the file it names. A new file,
// or one that is alone in a directory the user may write, is replaced by a temporary file
// written beside it and renamed over it, which keeps its owner, group and permission bits. One
// with other links, in a closed directory or whose owner could not be kept is written in place
// instead, and its old content is put back when that fails. Only regular files are written:
// anything else gives cannot_create and is left alone.
enum class fio_replace_result {
  ok,
  cannot_create,  // not written at all; the old file is as it was
  write_failed,   // not saved; the old file is as it was
  damaged,        // not saved, and the old content could not be put back
};
fio_replace_result fio_replace_file(const char* path, std::string_view data);

// The file a write to a name would reach: symbolic links followed, a dangling one to the name
// it points at.
struct fio_target {
  std::string path;        // that file's path
  bool exists = false;     // there is something of that name
  bool regular = false;    // and it is a regular file
  bool directory = false;  // or a directory
};
// 0 when the links cannot be followed (a loop, an unreadable link, or one the safe rules do
// not follow), with errno set.
int fio_resolve_target(const char* path, fio_target& out);
// 1 when the file at `path` may be written by the writers above; else 0 and "PATH: why" in
// `error` (a link or file refused, a directory, FIFO or device, a missing directory).
int fio_check_output(const char* path, std::string& error);

// ---- names and directories -----------------------------------------------------------------

int fio_rename(const char* from, const char* to);
// Gives the file `from` the further name `to`, which must not exist yet: 0 with errno EEXIST when
// it does. Nothing else of that name is ever replaced, so a name no one else holds is claimed
// with the file already complete under it. Counts as a rename for fault injection.
int fio_link_new(const char* from, const char* to);
int fio_remove(const char* path);

struct fio_stat_info {
  bool is_directory = false;
  bool is_special = false;  // a device, FIFO or socket rather than a regular file
  uint64_t size = 0;
  int64_t mtime = 0;  // seconds since the epoch
  unsigned mode = 0;  // permission bits
};
int fio_stat(const char* path, fio_stat_info& info);
int fio_exists(const char* path);        // 1 when anything of that name exists
int fio_is_directory(const char* path);  // 1 when it is a directory (symbolic links followed)
// true when the stream is a terminal (progress is then redrawn in place).
bool fio_is_terminal(std::FILE* stream);
// 1 when the file may be written without first emptying it: an existing file the user may write,
// or a new name in a directory the user may create files in (symbolic links followed).
int fio_writable(const char* path);

struct fio_entry {
  std::string name;
  bool is_directory = false;
  bool is_special = false;  // a device, FIFO or socket rather than a regular file
  uint64_t size = 0;
  int64_t mtime = 0;
  unsigned mode = 0;  // permission bits
};
// The entries of a directory, "." and ".." left out, in no particular order; 0 when it cannot
// be read, with errno ENOENT or ENOTDIR when there is no such directory.
int fio_list_directory(const char* path, std::vector<fio_entry>& entries);
// Bytes free for an ordinary user on the file system holding `path`; 0 on failure.
int fio_free_space(const char* path, uint64_t& bytes);
// The current directory, or "" when it cannot be determined.
std::string fio_current_directory();
// The user's home directory ($HOME, else the password database), or "" when there is none.
std::string fio_home_directory();

// ---- DOS text mode -------------------------------------------------------------------------

// Reads lines as a DOS text-mode stream does: every CR is dropped, LF ends a line, a 0x1A byte
// ends the file. Works on an open file (buffered) or on bytes in memory.
struct dos_text_reader {
  explicit dos_text_reader(fio_file& file) : file_(&file) {}
  explicit dos_text_reader(std::string_view bytes) : memory_(bytes) {}

  // The next line into `line`, as fgets does with a buffer of `size` bytes: at most size - 1
  // characters, ending after the first LF when it comes before that. The rest of a longer line
  // is the next line. false at the end of the text or after a read error.
  bool gets(std::string& line, size_t size);
  // true when a read error (not the end of the file) stopped the text.
  bool failed() const { return failed_; }

 private:
  int next_byte();  // the next raw byte, or -1 at the end

  fio_file* file_ = nullptr;
  std::string_view memory_;
  std::string buffer_;
  size_t position_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};
