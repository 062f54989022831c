// File services: which failures reach the critical-error handler with which code and choices,
// what each answer makes the operation do, DOS text-mode lines, and the file-system queries.
#include "platform/fileio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "ordinary_user.h"
#include "stdpanel/panels.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The critical-error panel plugs straight into the hook.
static_assert(fio_ignore == cerror_ignore && fio_retry == cerror_retry && fio_fail == cerror_fail);
// The offer bits must agree as well as the answers, since the handler receives them in ax without
// any translation.
static_assert(fio_allow_fail == cerror_allow_fail && fio_allow_retry == cerror_allow_retry &&
              fio_allow_ignore == cerror_allow_ignore);
// An exact match of the function type lets cerror_panel be registered without a cast or a wrapper.
static_assert(std::is_same_v<decltype(&cerror_panel), critical_error_handler>);

// What the handler was asked, and what it answers.
struct call {
  int code;
  // The answers on offer, fio_allow_ and so on, sit in the high byte, which is why the expected
  // values are shifted left by 8.
  unsigned ax;
};
// These are globals because the handler is a plain function with no context argument; SetUp
// empties both.
std::vector<call> calls;
std::deque<int> answers;
// Hands out the queued answers in order. With the queue empty it answers Fail, so an operation
// that keeps failing cannot be retried for ever.
int recording_handler(int code, unsigned ax) {
  calls.push_back({code, ax});
  if (answers.empty()) return fio_fail;
  const int a = answers.front();
  answers.pop_front();
  return a;
}

// Installs the recording handler and starts with no injected failures, calls or answers. Injected
// failures and the handler outlive a single call, so TearDown clears them too, even after a test
// that stopped early.
class FileServices : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    answers.clear();
    fio_clear_failures();
    set_critical_error_handler(recording_handler);
  }
  void TearDown() override {
    fio_clear_failures();
    set_critical_error_handler(nullptr);
  }
  std::string path(const char* name) const { return (dir / name).string(); }
  // Must stay declared before dir, which is initialised from it.
  temp_dir tmp{"rmp-fileio"};
  fs::path dir = tmp.path;
};

// One operation of each kind, run on a real file; 1 when it reported success.
int run_op(fio_op op, const std::string& file, const std::string& dir) {
  switch (op) {
    case fio_op::open:
      return fio_open_read(file.c_str()) != nullptr;
    // The open that comes first is a different kind of operation from the read, so a failure
    // injected for reads passes it by and strikes fio_read. The write, flush and close cases rely
    // on the same thing.
    case fio_op::read: {
      fio_handle f = fio_open_read(file.c_str());
      char b[4];
      return f && fio_read(*f, b, sizeof b) == 4;
    }
    case fio_op::write: {
      fio_handle f = fio_open_write(file.c_str());
      return f && fio_write(*f, "abcd", 4);
    }
    case fio_op::flush: {
      fio_handle f = fio_open_write(file.c_str());
      return f && fio_flush(*f);
    }
    // The handle is one opened for writing, which decides the outcome: a failed close then reports
    // a write fault and offers Fail alone. IgnoreIsHonouredOnlyWhereItWasOffered covers the close
    // of a file opened for reading.
    case fio_op::close: {
      fio_handle f = fio_open_write(file.c_str());
      return fio_close(f);
    }
    case fio_op::stat: {
      fio_stat_info info;
      return fio_stat(file.c_str(), info);
    }
    case fio_op::list: {
      std::vector<fio_entry> e;
      return fio_list_directory(dir.c_str(), e);
    }
    case fio_op::free_space: {
      uint64_t bytes;
      return fio_free_space(dir.c_str(), bytes);
    }
    default:
      return 0;
  }
}

// Drives run_op through a table of injected errors. With no answers queued the handler says Fail,
// so all rows end in failure with errno intact; they differ in whether the handler was asked, and
// with what.
TEST_F(FileServices, WhichFailuresAreCriticalAndWithWhichCode) {
  const unsigned retry_or_fail = (fio_allow_retry | fio_allow_fail) << 8;
  struct row {
    fio_op op;
    int error;
    int code;  // -1: an ordinary failure, the handler is not asked
    unsigned ax;
  } rows[] = {
      {fio_op::open, EROFS, fio_write_protect, retry_or_fail},
      {fio_op::write, EROFS, fio_write_protect, retry_or_fail},
      {fio_op::open, ENOMEDIUM, fio_not_ready, retry_or_fail},
      {fio_op::open, ENXIO, fio_not_ready, retry_or_fail},
      {fio_op::read, ENODEV, fio_not_ready, retry_or_fail},
      {fio_op::read, EIO, fio_read_fault, retry_or_fail},
      {fio_op::write, EIO, fio_write_fault, retry_or_fail},
      {fio_op::flush, EIO, fio_write_fault, retry_or_fail},
      {fio_op::stat, ESTALE, fio_general_failure, retry_or_fail},
      {fio_op::list, EIO, fio_read_fault, retry_or_fail},
      {fio_op::free_space, ETIMEDOUT, fio_general_failure, retry_or_fail},
      // A write-only close cannot be repeated, and going on as if it worked would lose data.
      {fio_op::close, EIO, fio_write_fault, fio_allow_fail << 8},
      {fio_op::open, ENOENT, -1, 0},
      {fio_op::open, EACCES, -1, 0},
      {fio_op::write, ENOSPC, -1, 0},
      {fio_op::flush, EDQUOT, -1, 0},
      {fio_op::stat, ENOTDIR, -1, 0},
  };
  for (const row& r : rows) {
    // Written afresh for each row, because the write, flush and close rows open this same file for
    // writing.
    write_file(path("F"), "abcdefgh");
    calls.clear();
    fio_inject_failure(r.op, r.error);
    // Cleared so that the errno seen afterwards must come from the operation itself. It also has
    // to survive the call to the handler.
    errno = 0;
    EXPECT_EQ(run_op(r.op, path("F"), dir.string()), 0) << static_cast<int>(r.op) << " " << r.error;
    EXPECT_EQ(errno, r.error) << static_cast<int>(r.op);
    if (r.code < 0) {
      EXPECT_TRUE(calls.empty()) << static_cast<int>(r.op) << " " << r.error;
    } else {
      // This one is an ASSERT because the next lines index calls[0].
      ASSERT_EQ(calls.size(), 1u) << static_cast<int>(r.op) << " " << r.error;
      EXPECT_EQ(calls[0].code, r.code) << static_cast<int>(r.op) << " " << r.error;
      EXPECT_EQ(calls[0].ax, r.ax) << static_cast<int>(r.op) << " " << r.error;
    }
    // Drops a failure the operation did not use up, which would otherwise strike in the next row.
    fio_clear_failures();
  }
}

TEST_F(FileServices, RetryRepeatsTheOperationUntilItWorks) {
  write_file(path("F"), "abcdefgh");
  answers = {fio_retry, fio_retry};
  // Two failures and two Retry answers: the first and second attempts fail, the third reads all 8
  // bytes, and the handler has been asked twice.
  fio_inject_failure(fio_op::read, EIO, 2);
  fio_handle f = fio_open_read(path("F").c_str());
  ASSERT_TRUE(f);
  char buffer[8];
  EXPECT_EQ(fio_read(*f, buffer, sizeof buffer), 8);
  EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(FileServices, RetriedWriteLeavesEveryByteOnce) {
  answers = {fio_retry};
  fio_inject_failure(fio_op::write, EIO);
  fio_handle f = fio_open_write(path("W").c_str());
  ASSERT_TRUE(f);
  // The failed attempt must leave nothing behind and the retry must send the whole range again;
  // otherwise the file would hold more or fewer than these 10 bytes.
  ASSERT_TRUE(fio_write(*f, "0123456789", 10));
  ASSERT_TRUE(fio_close(f));
  EXPECT_EQ(read_file(path("W")), "0123456789");
}

// ENOMEDIUM is one of the errors the table above treats as critical. With no handler set it acts
// as if the answer were Fail, and errno still tells the caller why.
TEST_F(FileServices, WithoutAHandlerEveryCriticalErrorFails) {
  set_critical_error_handler(nullptr);
  write_file(path("F"), "x");
  fio_inject_failure(fio_op::open, ENOMEDIUM);
  EXPECT_EQ(fio_open_read(path("F").c_str()), nullptr);
  EXPECT_EQ(errno, ENOMEDIUM);
  EXPECT_NE(fio_open_read(path("F").c_str()), nullptr);  // only the one injected
}

TEST_F(FileServices, IgnoreIsHonouredOnlyWhereItWasOffered) {
  write_file(path("F"), "x");
  // Closing a file that was only read: Ignore is offered and makes the close a success.
  answers = {fio_ignore};
  fio_handle r = fio_open_read(path("F").c_str());
  fio_inject_failure(fio_op::close, EIO);
  EXPECT_EQ(fio_close(r), 1);
  ASSERT_EQ(calls.size(), 1u);
  // A close after reading offers Ignore, as no written data is at stake, but not Retry. Its code
  // is a read fault, where the close of a written file gives a write fault.
  EXPECT_EQ(calls[0].ax, (fio_allow_ignore | fio_allow_fail) << 8);
  EXPECT_EQ(calls[0].code, fio_read_fault);
  // A handler answering Ignore where it was not offered gets a failure.
  answers = {fio_ignore};
  // A failed write offers Retry and Fail only, so the Ignore answered here counts as Fail and the
  // write returns 0.
  fio_inject_failure(fio_op::write, EIO);
  fio_handle w = fio_open_write(path("G").c_str());
  EXPECT_EQ(fio_write(*w, "abc", 3), 0);
}

TEST_F(FileServices, InjectionSkipsThenFails) {
  write_file(path("F"), "x");
  // The third argument is how many calls fail and the fourth how many pass first: with 2 and 1,
  // the four calls below give 1, 0, 0, 1. ENOENT is an ordinary failure, so no answer is needed.
  fio_inject_failure(fio_op::stat, ENOENT, 2, 1);
  fio_stat_info info;
  EXPECT_EQ(fio_stat(path("F").c_str(), info), 1);
  EXPECT_EQ(fio_stat(path("F").c_str(), info), 0);
  EXPECT_EQ(fio_stat(path("F").c_str(), info), 0);
  EXPECT_EQ(fio_stat(path("F").c_str(), info), 1);
}

TEST_F(FileServices, ReplaceFileKeepsTheOldContentUntilTheNewIsComplete) {
  write_file(path("T"), "old");
  ::chmod(path("T").c_str(), 0604);
  // ENOSPC is not critical, so the replacement fails at once without asking the handler.
  fio_inject_failure(fio_op::write, ENOSPC);
  EXPECT_EQ(fio_replace_file(path("T").c_str(), "new content"), fio_replace_result::write_failed);
  EXPECT_EQ(read_file(path("T")), "old");
  // The directory holds T and nothing else, so the failed save left no partial file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  EXPECT_EQ(fio_replace_file(path("T").c_str(), "new content"), fio_replace_result::ok);
  EXPECT_EQ(read_file(path("T")), "new content");
  struct stat st;
  ASSERT_EQ(::stat(path("T").c_str(), &st), 0);
  // The new content carries the unusual mode 0604 set at the start, not the default mode of a new
  // file.
  EXPECT_EQ(st.st_mode & 07777, 0604u);

  // With no parent directory there is nowhere to put a new file, which is reported apart from a
  // write that fails.
  EXPECT_EQ(fio_replace_file(path("NO/SUCH/DIR").c_str(), "x"), fio_replace_result::cannot_create);
}

// A save keeps every mode bit of the file it replaces, set-user-ID, set-group-ID and sticky
// included, for an ordinary user (who may set them on a file of their own).
TEST_F(FileServices, ReplaceFileKeepsEveryModeBit) {
  const unsigned modes[] = {0644, 0600, 0640, 0755, 04755, 02755, 06755, 01644, 07777};
  // The names carry the mode in decimal, as std::to_string gives it: 0644 becomes M420.
  for (unsigned mode : modes) write_file(dir / ("M" + std::to_string(mode)), "old");
  // One with another link, which is written in place.
  write_file(dir / "LINKED", "old");
  fs::create_hard_link(dir / "LINKED", dir / "LINKED2");
  hand_over(dir);
  // The modes go on after hand_over and after the content is written, because changing the owner
  // of a file or writing to it can clear the set-user-ID and set-group-ID bits.
  for (unsigned mode : modes) ::chmod((dir / ("M" + std::to_string(mode))).c_str(), mode);
  ::chmod((dir / "LINKED").c_str(), 06755);
  // The lambda reports by returning text, which is compared here in the test's own process. A mode
  // that was not kept shows up in that text, and a save that failed names its file.
  const std::string got = in_child(true, [&] {
    std::string out;
    for (unsigned mode : modes) {
      const std::string p = (dir / ("M" + std::to_string(mode))).string();
      if (fio_replace_file(p.c_str(), "new") != fio_replace_result::ok) return "not saved: " + p;
      struct stat st;
      if (::stat(p.c_str(), &st) != 0) return "gone: " + p;
      char text[16];
      std::snprintf(text, sizeof text, "%04o ", unsigned(st.st_mode & 07777));
      out += text;
    }
    const std::string linked = (dir / "LINKED").string();
    struct stat st;
    // Writing in place as an ordinary user makes the kernel drop the set-ID bits, so 6755 can only
    // come back if the save restores the mode after the write.
    if (fio_replace_file(linked.c_str(), "new") != fio_replace_result::ok ||
        ::stat(linked.c_str(), &st) != 0)
      return "not saved: " + linked;
    char text[16];
    std::snprintf(text, sizeof text, "linked %04o", unsigned(st.st_mode & 07777));
    return out + text;
  });
  EXPECT_EQ(got, "0644 0600 0640 0755 4755 2755 6755 1644 7777 linked 6755");
  // Reading the new content through the other name shows that both names still lead to the same
  // file.
  EXPECT_EQ(read_file(dir / "LINKED2"), "new");
  for (unsigned mode : modes) EXPECT_EQ(read_file(dir / ("M" + std::to_string(mode))), "new");
}

TEST_F(FileServices, ReplaceFileWithAVeryLongName) {
  // File names are commonly limited to 255 bytes, so 250 leaves room for only 5 more. A temporary
  // name made by adding a longer suffix to the target's would be refused.
  const std::string name(250, 'n');
  EXPECT_EQ(fio_replace_file(path(name.c_str()).c_str(), "x"), fio_replace_result::ok);
  EXPECT_EQ(read_file(path(name.c_str())), "x");
}

TEST_F(FileServices, QueriesOnNamesAndDirectories) {
  write_file(path("FILE.RMP"), "12345");
  fs::create_directory(dir / "SUB");
  fs::create_symlink("nowhere", dir / "DANGLING");

  EXPECT_EQ(fio_exists(path("FILE.RMP").c_str()), 1);
  EXPECT_EQ(fio_exists(path("SUB").c_str()), 1);
  // A link counts as existing even though its target does not: the name itself is taken.
  EXPECT_EQ(fio_exists(path("DANGLING").c_str()), 1);
  EXPECT_EQ(fio_exists(path("MISSING").c_str()), 0);
  EXPECT_EQ(fio_is_directory(path("SUB").c_str()), 1);
  EXPECT_EQ(fio_is_directory(path("FILE.RMP").c_str()), 0);
  EXPECT_EQ(fio_is_directory(path("MISSING").c_str()), 0);
  EXPECT_EQ(fio_writable(path("FILE.RMP").c_str()), 1);
  // A missing file is writable when it could be created in its directory. Where the directory is
  // missing too, the answer is 0 and errno says ENOENT.
  EXPECT_EQ(fio_writable(path("MISSING").c_str()), 1);
  EXPECT_EQ(fio_writable(path("NO/SUCH").c_str()), 0);
  EXPECT_EQ(errno, ENOENT);

  fio_stat_info info;
  ASSERT_EQ(fio_stat(path("FILE.RMP").c_str(), info), 1);
  EXPECT_EQ(info.size, 5u);
  EXPECT_FALSE(info.is_directory);

  std::vector<fio_entry> entries;
  ASSERT_EQ(fio_list_directory(dir.c_str(), entries), 1);
  // Directory order is not specified, so the entries are sorted before they are checked by
  // position. The dangling link must be listed as well, not make the listing fail.
  std::sort(entries.begin(), entries.end(),
            [](const fio_entry& a, const fio_entry& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "DANGLING");
  EXPECT_EQ(entries[1].name, "FILE.RMP");
  EXPECT_EQ(entries[1].size, 5u);
  EXPECT_FALSE(entries[1].is_directory);
  EXPECT_EQ(entries[2].name, "SUB");
  EXPECT_TRUE(entries[2].is_directory);
  EXPECT_EQ(fio_list_directory(path("MISSING").c_str(), entries), 0);

  uint64_t free_bytes = 0;
  EXPECT_EQ(fio_free_space(dir.c_str(), free_bytes), 1);
  EXPECT_GT(free_bytes, 0u);
  EXPECT_EQ(fio_current_directory(), fs::current_path().string());
}

TEST_F(FileServices, NothingIsWritableInAReadOnlyDirectory) {
  write_file(path("FILE.RMP"), "x");
  ::chmod(path("FILE.RMP").c_str(), 0444);
  fs::create_directory(dir / "RO");
  // The file has to be made before RO loses its write permission below.
  write_file(path("RO/OPEN.RMP"), "x");
  hand_over(dir);
  ::chmod((dir / "RO").c_str(), 0555);
  // Permissions bind only an ordinary user.
  const std::string got = in_child(true, [&] {
    std::string out = std::to_string(fio_writable(path("FILE.RMP").c_str()));
    out += " " + std::to_string(fio_writable(path("RO/NEW.RMP").c_str()));
    out += errno == EACCES ? " EACCES" : " " + std::to_string(errno);
    // A file that is writable itself stays writable in place.
    return out + " " + std::to_string(fio_writable(path("RO/OPEN.RMP").c_str()));
  });
  // In order: a read-only file, a new name in a read-only directory with its errno, and an
  // existing writable file in that same directory, which needs no permission on the directory to
  // be written.
  EXPECT_EQ(got, "0 0 EACCES 1");
  ::chmod((dir / "RO").c_str(), 0755);
}

// Only regular files open for reading; nothing else is even opened, so a FIFO cannot block.
TEST_F(FileServices, OnlyRegularFilesOpenForReading) {
  write_file(path("FILE"), "bytes");
  fs::create_symlink("FILE", dir / "LINK");
  fs::create_symlink("GONE", dir / "DANGLING");
  fs::create_directory(dir / "SUB");
  ASSERT_EQ(::mkfifo(path("FIFO").c_str(), 0644), 0);
  struct {
    std::string name;
    int error;  // 0: opens
  } const cases[] = {
      {path("FILE"), 0},      {path("LINK"), 0},      {path("DANGLING"), ENOENT},
      {path("SUB"), EISDIR},  {path("FIFO"), EINVAL}, {"/dev/null", EINVAL},
      {path("MISSING"), ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Opening a FIFO for reading normally waits for a writer, so the attempt is made through
    // in_child and not directly in the test. The outcome comes back as text, either "opened" or
    // the message for errno.
    const std::string got = in_child(false, [&] {
      fio_handle f = fio_open_read(c.name.c_str());
      if (f) return std::string("opened");
      return std::string(std::strerror(errno));
    }, 5);
    EXPECT_EQ(got, c.error ? std::strerror(c.error) : "opened");
  }
}

TEST_F(FileServices, ATargetIsFoundThroughLinks) {
  write_file(path("FILE"), "x");
  fs::create_directory(dir / "SUB");
  // A relative target counts from the directory holding the link, not from the current one. TWICE
  // therefore leads to SUB/UP and then to SUB/../FILE, and the expected path keeps the ".."
  // unsimplified.
  fs::create_symlink("../FILE", dir / "SUB" / "UP");
  fs::create_symlink("SUB/UP", dir / "TWICE");
  // A dangling link still resolves: the path is where the file would be created, with exists
  // false.
  fs::create_symlink("NEW", dir / "DANGLING");
  fs::create_symlink("LOOP", dir / "LOOP");
  ASSERT_EQ(::mkfifo(path("FIFO").c_str(), 0644), 0);
  struct {
    const char* name;
    int resolved;
    std::string path;  // the target's path
    bool exists, regular, directory;
  } const cases[] = {
      {"FILE", 1, path("FILE"), true, true, false},
      {"TWICE", 1, path("SUB") + "/../FILE", true, true, false},
      {"DANGLING", 1, path("NEW"), false, false, false},
      {"SUB", 1, path("SUB"), true, false, true},
      {"FIFO", 1, path("FIFO"), true, false, false},
      {"MISSING", 1, path("MISSING"), false, false, false},
      {"LOOP", 0, "", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fio_target t;
    ASSERT_EQ(fio_resolve_target(path(c.name).c_str(), t), c.resolved);
    // Only the link to itself fails to resolve. The target is not examined then, and errno must be
    // ELOOP.
    if (!c.resolved) {
      EXPECT_EQ(errno, ELOOP);
      continue;
    }
    EXPECT_EQ(t.path, c.path);
    EXPECT_EQ(t.exists, c.exists);
    EXPECT_EQ(t.regular, c.regular);
    EXPECT_EQ(t.directory, c.directory);
  }
}

// A file with other links is written in place; when that write fails the old content is put
// back from what was read, and when even that fails the result says so.
TEST_F(FileServices, AFailedWriteInPlacePutsTheOldContentBack) {
  struct {
    int failures;  // writes that fail
    fio_replace_result want;
    const char* content;
  } const cases[] = {
      {0, fio_replace_result::ok, "the new content"},
      {1, fio_replace_result::write_failed, "old"},
      {2, fio_replace_result::damaged, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failures);
    // Removing a name that does not exist is no error for fs::remove, so the first case needs no
    // special treatment.
    fs::remove(dir / "A");
    fs::remove(dir / "B");
    write_file(path("A"), "old");
    // The second name is what forces writing in place: putting a new file under the name A would
    // leave B with the old content.
    fs::create_hard_link(dir / "A", dir / "B");
    struct stat before;
    ASSERT_EQ(::stat(path("A").c_str(), &before), 0);
    fio_clear_failures();
    // The first failure hits the new content and the second the attempt to restore the old. With 1
    // the restore succeeds and "old" is back; with 2 both fail and the result is damaged. Zero is
    // skipped, so nothing is injected.
    if (c.failures) fio_inject_failure(fio_op::write, ENOSPC, c.failures);
    EXPECT_EQ(fio_replace_file(path("A").c_str(), "the new content"), c.want);
    struct stat after;
    ASSERT_EQ(::stat(path("B").c_str(), &after), 0);
    // The same inode with two links, looked up through B, shows that A was neither replaced nor
    // detached from it.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    // After damaged nothing is promised about the content, so it is not checked.
    if (c.content) {
      EXPECT_EQ(read_file(dir / "B"), c.content);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2)
        << "nothing left beside the file";
  }
}

TEST_F(FileServices, OpeningADirectoryForReadingFails) {
  EXPECT_EQ(fio_open_read(dir.c_str()), nullptr);
  EXPECT_EQ(errno, EISDIR);
}

TEST_F(FileServices, ReadFileHonoursItsLimit) {
  write_file(path("F"), std::string(10000, 'z'));
  std::string out;
  EXPECT_EQ(fio_read_file(path("F").c_str(), out), 1);
  EXPECT_EQ(out.size(), 10000u);
  // The limit is the largest size accepted, and a file one byte over it is an error with EFBIG,
  // not a shortened result.
  EXPECT_EQ(fio_read_file(path("F").c_str(), out, 9999), 0);
  EXPECT_EQ(errno, EFBIG);
}

// ---- DOS text mode -------------------------------------------------------------------------

std::vector<std::string> lines_of(dos_text_reader& reader, size_t size) {
  // Collects what gets returns until it reports no more, which may be the end of the text or a
  // read error; callers tell the two apart with failed().
  std::vector<std::string> lines;
  std::string line;
  while (reader.gets(line, size)) lines.push_back(line);
  return lines;
}

// Carriage returns are dropped wherever they stand, and byte 0x1A ends the text. The size counts a
// terminator as fgets does, so 4 gives pieces of at most 3 characters: "abcdef\n" comes as "abc",
// "def", "\n". Dropped carriage returns take no room: 78 characters with \r\n fit into 80 as one
// line, while 79 characters push the newline into a piece of its own. A zero byte is kept as
// ordinary text.
TEST(DosText, LinesAsATextModeStreamGivesThem) {
  struct row {
    std::string bytes;
    size_t size;
    std::vector<std::string> lines;
  } rows[] = {
      {"", 80, {}},
      {"a\r\nb\r\n", 80, {"a\n", "b\n"}},
      {"a\nb", 80, {"a\n", "b"}},
      {"a\r\r\nb\rc\n", 80, {"a\n", "bc\n"}},
      {"a\r\n\x1A", 80, {"a\n"}},
      {"a\x1A" "b\nc\n", 80, {"a"}},
      {"\x1A" "abc", 80, {}},
      {"\n\n", 80, {"\n", "\n"}},
      {"abcdef\n", 4, {"abc", "def", "\n"}},
      {"abc\n", 5, {"abc\n"}},
      {std::string(79, 'x') + "\n", 80, {std::string(79, 'x'), "\n"}},
      {std::string(78, 'x') + "\r\n", 80, {std::string(78, 'x') + "\n"}},
      {std::string("a\0b\n", 4), 80, {std::string("a\0b\n", 4)}},
  };
  for (const row& r : rows) {
    dos_text_reader reader(r.bytes);
    EXPECT_EQ(lines_of(reader, r.size), r.lines) << ::testing::PrintToString(r.bytes);
    // Stopping at 0x1A or at the end of the bytes is a normal end, not a failure.
    EXPECT_FALSE(reader.failed());
  }
}

TEST_F(FileServices, TextFromAFileReadsAcrossBufferBoundsAndReportsReadErrors) {
  std::string bytes;
  // The text comes to 9890 bytes, so the reader has to refill its buffer and some lines lie across
  // the joins.
  for (int i = 0; i < 1000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  write_file(path("T"), bytes);
  {
    fio_handle f = fio_open_read(path("T").c_str());
    dos_text_reader reader(*f);
    const std::vector<std::string> lines = lines_of(reader, 80);
    ASSERT_EQ(lines.size(), 1000u);
    EXPECT_EQ(lines[999], "line 999\n");
    EXPECT_FALSE(reader.failed());
  }
  fio_handle f = fio_open_read(path("T").c_str());
  dos_text_reader reader(*f);
  // One call passes and the next fails. EIO on a read is critical, so the handler is asked once
  // and, having no answer queued, says Fail.
  fio_inject_failure(fio_op::read, EIO, 1, 1);  // the second buffer-full
  const std::vector<std::string> lines = lines_of(reader, 80);
  EXPECT_TRUE(reader.failed());
  // The lines from the first buffer are still delivered, so a caller that does not check failed()
  // would take the cut text for the whole file.
  EXPECT_LT(lines.size(), 1000u);
  EXPECT_EQ(calls.size(), 1u);
}

}  // namespace
