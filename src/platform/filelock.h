// Exclusive claims on a file shared with other programs: the simulated radio's image is claimed
// for a command as the real parallel port is, so that two programs never drive one radio at once.
// A claim is an advisory lock on the file itself, held open for reading and writing, which the
// holder then reads and writes in place through the claim: nothing is ever made beside the file,
// and the file keeps its inode, owner, mode and other names. A claim never waits, and it ends
// with the claim object or with the program, however the program ends.
//
// The file is reached as every writer of the program reaches one (platform/safe_open), also when
// it is only read, as it will be written: a symbolic link at its name is followed only where the
// kernel's protected_symlinks would follow it; in a shared directory (as /tmp) another user's
// file or one with other hard links is refused; a FIFO, a device or a directory is refused
// without being opened, and the descriptor opened must be the regular file that was looked at.
// Every refusal says which path and why, as "PATH: why".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct file_claim {
  int fd = -1;       // the claimed file, open for reading and writing and locked; -1 when none
  std::string path;  // the path claimed, for messages
  file_claim() = default;
  file_claim(const file_claim&) = delete;
  file_claim& operator=(const file_claim&) = delete;
  ~file_claim() { release(); }
  bool held() const { return fd >= 0; }
  void release();
};

// What stopped a claim.
enum class claim_result {
  claimed,
  in_use,   // another program holds it
  missing,  // there is no file of that name (a permitted dangling link counts as none)
  failed,   // refused or not openable: the error says why
};

// Claims the existing regular file at `path` without waiting.
claim_result claim_file(const std::string& path, file_claim& claim, std::string& error);

// Makes the file `path` holding `bytes` and claims it, so that programs started together make it
// once and whole: written and locked under a random temporary name in its directory, then given
// the name without replacing anything there. `missing` when another program made it first: that
// one is then to be claimed. A permitted dangling link gets its file where it points.
claim_result claim_new_file(const std::string& path, std::string_view bytes, file_claim& claim,
                            std::string& error);

// Reads the file at `path`, of at most `limit` bytes, without claiming it, reached as a claim
// reaches it. false with errno ENOENT (and no error) when there is none, else with the reason;
// errno EFBIG when it is longer than `limit`.
bool read_unclaimed(const std::string& path, std::string& bytes, size_t limit,
                    std::string& error);

// The claimed file's whole content, of at most `limit` bytes; false with the reason (errno EFBIG
// when it is longer).
bool claimed_read(const file_claim& claim, std::string& bytes, size_t limit, std::string& error);
// Writes `size` bytes at `offset` in place; false with errno when not all of them were written.
bool claimed_write(const file_claim& claim, uint64_t offset, const void* data, size_t size);
// Pushes what was written to the medium; false with errno.
bool claimed_sync(const file_claim& claim);
