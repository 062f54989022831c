// Exclusive claims on a file shared with other programs: the simulated radio's image is claimed
// for a command as the real parallel port is, so that two programs never drive one radio at once.
// A claim is an advisory lock on a lock file beside the file; it never waits, and it ends with
// the claim object or with the program, however the program ends.
#pragma once
#include <string>

struct file_claim {
  int fd = -1;  // the locked lock file; -1 when nothing is claimed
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
  in_use,  // another program holds it
  failed,  // the lock file cannot be opened or locked (errno says why)
};

// Claims `path` (its lock file is path + ".lock", created when missing) without waiting.
claim_result claim_file(const std::string& path, file_claim& claim);
