// The backups of the radio and the history of writes: where they go, what the backups are named,
// how many are kept, what a history line says, and which image files are refused.
#include "radio/backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) names.insert(e.path().filename().string());
  return names;
}

// Local time of a date, so that the names do not depend on the machine's zone.
std::time_t local(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

eeprom_image filled(uint8_t v) {
  eeprom_image m;
  m.fill(v);
  return m;
}

struct backup_store : ::testing::Test {
  temp_state_home state;
  void TearDown() override { fio_clear_failures(); }
  std::string store(std::time_t when, uint8_t v = 0) {
    std::string path, error;
    EXPECT_TRUE(store_backup(filled(v), when, path, error)) << error;
    return fs::path(path).filename().string();
  }
};

TEST_F(backup_store, NamedAfterTheTimeOneFilePerBackup) {
  const std::time_t t = local(2026, 3, 7, 9, 5, 2);
  EXPECT_EQ(store(t, 1), "20260307-090502.img");
  // Two within one second must not share a file: the second would replace the first radio's.
  EXPECT_EQ(store(t, 2), "20260307-090502-2.img");
  EXPECT_EQ(store(t, 3), "20260307-090502-3.img");
  EXPECT_EQ(read_file(state.backups() / "20260307-090502.img"), std::string(2048, '\x01'));
  EXPECT_EQ(read_file(state.backups() / "20260307-090502-2.img"), std::string(2048, '\x02'));
}

TEST_F(backup_store, TheNewestFiftyAreKept) {
  const std::time_t t = local(2026, 1, 1, 0, 0, 0);
  fs::create_directories(state.backups());
  // Files that are not backups are never removed.
  write_file(state.backups() / "notes.txt", "mine");
  write_file(state.backups() / "2026-old.img", "mine");
  for (int i = 0; i < 53; ++i) store(t + i * 60);
  // Three in one second, where the sequence number orders them.
  store(t + 53 * 60);
  store(t + 53 * 60);
  const std::set<std::string> names = names_in(state.backups());
  EXPECT_EQ(names.size(), 52u);
  EXPECT_TRUE(names.count("notes.txt"));
  EXPECT_TRUE(names.count("2026-old.img"));
  // 55 made: the oldest five are gone.
  EXPECT_FALSE(names.count("20260101-000000.img"));
  EXPECT_FALSE(names.count("20260101-000400.img"));
  EXPECT_TRUE(names.count("20260101-000500.img"));
  EXPECT_TRUE(names.count("20260101-005300.img"));
  EXPECT_TRUE(names.count("20260101-005300-2.img"));
}

// More than the backups kept within one second: each new one is the newest, and it is the
// oldest that goes, never the one just stored.
TEST_F(backup_store, ManyWithinOneSecondEachNewOneIsKept) {
  const std::time_t t = local(2026, 5, 1, 12, 0, 0);
  std::string last;
  for (int i = 0; i < backups_kept + 5; ++i) {
    SCOPED_TRACE(i);
    last = store(t, uint8_t(i));
    ASSERT_EQ(read_file(state.backups() / last), std::string(2048, char(i)));
  }
  const std::set<std::string> names = names_in(state.backups());
  EXPECT_EQ(names.size(), size_t(backups_kept));
  EXPECT_EQ(last, "20260501-120000-" + std::to_string(backups_kept + 5) + ".img");
  EXPECT_FALSE(names.count("20260501-120000.img"));
  EXPECT_FALSE(names.count("20260501-120000-5.img"));
  EXPECT_TRUE(names.count("20260501-120000-6.img"));
}

// More backups in one second than are kept: each gets a name of its own, never one pruned a
// moment ago (the new backup would sort as the oldest and go at once), and the oldest of that
// second go first.
TEST_F(backup_store, ManyWithinOneSecondKeepTheNewestUnderNamesOfTheirOwn) {
  const std::time_t t = local(2026, 6, 1, 12, 0, 0);
  std::set<std::string> made;
  for (int i = 0; i < 150; ++i) {
    const std::string name = store(t, uint8_t(i));
    EXPECT_TRUE(made.insert(name).second) << name << " given twice";
    // The one just made is always there, with its own bytes.
    EXPECT_EQ(read_file(state.backups() / name), std::string(2048, char(i))) << name;
  }
  std::set<std::string> expected;
  for (int n = 101; n <= 150; ++n) expected.insert("20260601-120000-" + std::to_string(n) + ".img");
  EXPECT_EQ(names_in(state.backups()), expected);
  // Numbers past a gap (a backup removed by hand) go on from the highest.
  fs::remove(state.backups() / "20260601-120000-150.img");
  EXPECT_EQ(store(t), "20260601-120000-150.img");
  fs::remove(state.backups() / "20260601-120000-120.img");
  EXPECT_EQ(store(t), "20260601-120000-151.img");
}

// A backup whose time sorts before the others (the clock was set back) is still kept: pruning
// takes the oldest of the others.
TEST_F(backup_store, TheBackupJustMadeIsNeverPruned) {
  const std::time_t t = local(2026, 6, 1, 12, 0, 0);
  for (int i = 0; i < backups_kept; ++i) store(t + 60 + i);
  EXPECT_EQ(store(t), "20260601-120000.img");
  const auto names = names_in(state.backups());
  EXPECT_EQ(names.size(), size_t(backups_kept));
  EXPECT_TRUE(names.count("20260601-120000.img"));
  EXPECT_FALSE(names.count("20260601-120100.img"));  // the oldest of the others
  EXPECT_TRUE(names.count("20260601-120101.img"));
}

// A name another program has taken (here: a file put there) is never replaced; the backup goes
// under the next one.
TEST_F(backup_store, ANameAlreadyTakenIsNeverReplaced) {
  const std::time_t t = local(2026, 6, 1, 12, 0, 0);
  fs::create_directories(state.backups());
  write_file(state.backups() / "20260601-120000.img", "someone else's");
  EXPECT_EQ(store(t, 5), "20260601-120000-2.img");
  EXPECT_EQ(read_file(state.backups() / "20260601-120000.img"), "someone else's");
  // No temporary file is left beside them.
  EXPECT_EQ(names_in(state.backups()).size(), 2u);
}

// Programs storing backups at the same moment each keep their own image under a name of their
// own.
TEST_F(backup_store, ConcurrentProgramsKeepDistinctBackups) {
  const std::time_t t = local(2026, 6, 1, 12, 0, 0);
  fs::create_directories(state.backups());
  constexpr int programs = 30;
  std::vector<int> pipes;
  std::vector<pid_t> children;
  for (int i = 0; i < programs; ++i) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      std::string path, error;
      const bool ok = store_backup(filled(uint8_t(i + 1)), t, path, error);
      const std::string said = ok ? fs::path(path).filename().string() : "failed: " + error;
      (void)!::write(fds[1], said.data(), said.size());
      ::_exit(0);
    }
    ::close(fds[1]);
    pipes.push_back(fds[0]);
    children.push_back(pid);
  }
  std::set<std::string> names;
  for (int i = 0; i < programs; ++i) {
    char buf[256];
    const ssize_t n = ::read(pipes[size_t(i)], buf, sizeof buf);
    ::close(pipes[size_t(i)]);
    int status = 0;
    ::waitpid(children[size_t(i)], &status, 0);
    ASSERT_GT(n, 0);
    const std::string name(buf, size_t(n));
    EXPECT_TRUE(names.insert(name).second) << name << " told to two programs";
    EXPECT_EQ(read_file(state.backups() / name), std::string(2048, char(i + 1))) << name;
  }
  EXPECT_EQ(names_in(state.backups()), names);
}

TEST_F(backup_store, NothingIsLeftWhenTheBackupCannotBeStored) {
  struct {
    fio_op op;
    int error;
    const char* reason;
  } const cases[] = {
      {fio_op::write, ENOSPC, "No space left on device"},
      {fio_op::flush, EIO, "Input/output error"},
      {fio_op::open, EACCES, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    fs::create_directories(state.backups());
    const auto before = names_in(state.backups());
    fio_inject_failure(c.op, c.error);
    std::string path, error;
    EXPECT_FALSE(store_backup(filled(7), local(2026, 5, 5, 5, 5, 5), path, error));
    fio_clear_failures();
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(names_in(state.backups()), before);
  }
}

TEST_F(backup_store, WithoutXdgStateHomeBackupsGoUnderTheHome) {
  const std::string home = ::getenv("HOME") ? ::getenv("HOME") : "";
  ::unsetenv("XDG_STATE_HOME");
  ::setenv("HOME", state.dir.path.c_str(), 1);
  EXPECT_EQ(backup_dir(), state.dir.path.string() + "/.local/state/rmp/backups/");
  EXPECT_EQ(history_path(), state.dir.path.string() + "/.local/state/rmp/history.log");
  ::setenv("HOME", home.c_str(), 1);
}

TEST(HistoryLine, Fields) {
  struct {
    history_entry e;
    const char* line;
  } const cases[] = {
      {{local(2026, 12, 24, 8, 30, 0), "write", "fleet.rmp", 200, "done", "20261224-083000.img"},
       "2026-12-24 08:30:00\twrite\tfleet.rmp\t200 channels\tdone\t20261224-083000.img"},
      {{local(2026, 1, 2, 3, 4, 5), "write", "", 0, "The Unit is Not Responding", ""},
       "2026-01-02 03:04:05\twrite\t-\t-\tThe Unit is Not Responding\t-"},
      // A tab or a line end in a file name would split the line into other fields or lines; an
      // escape sequence would act on the terminal the log is shown on.
      {{local(2026, 1, 2, 3, 4, 5), "restore", "a\tb\nc.img", 40, "Restore Failed; Byte 17",
        "x.img"},
       "2026-01-02 03:04:05\trestore\ta\\011b\\012c.img\t40 channels\tRestore Failed; Byte 17\tx.img"},
      {{local(2026, 1, 2, 3, 4, 5), "write", "\033]0;owned\a\xc2\x9b.rmp", 1, "done", "-"},
       "2026-01-02 03:04:05\twrite\t\\033]0;owned\\007\\302\\233.rmp\t1 channels\tdone\t-"},
  };
  for (const auto& c : cases) EXPECT_EQ(history_line(c.e), c.line);
}

TEST_F(backup_store, HistoryLinesAreAppended) {
  std::string error;
  history_entry e{local(2026, 1, 1, 1, 1, 1), "write", "a.rmp", 200, "done", "b.img"};
  ASSERT_TRUE(append_history(e, error)) << error;
  e.source = "c.rmp";
  ASSERT_TRUE(append_history(e, error)) << error;
  EXPECT_EQ(read_file(state.history()),
            "2026-01-01 01:01:01\twrite\ta.rmp\t200 channels\tdone\tb.img\n"
            "2026-01-01 01:01:01\twrite\tc.rmp\t200 channels\tdone\tb.img\n");
}

TEST(ImageFiles, WhatIsRefused) {
  temp_dir tmp{"rmp-images"};
  write_file(tmp.path / "good.img", std::string(2048, 'x'));
  write_file(tmp.path / "short.img", std::string(2047, 'x'));
  write_file(tmp.path / "long.img", std::string(2049, 'x'));
  write_file(tmp.path / "empty.img", "");
  fs::create_directory(tmp.path / "dir.img");
  ASSERT_EQ(::mkfifo((tmp.path / "fifo.img").c_str(), 0600), 0);
  struct {
    const char* name;
    const char* error;  // empty: read
  } const cases[] = {
      {"good.img", ""},
      {"short.img", "not a 2048-byte EEPROM image"},
      {"long.img", "not a 2048-byte EEPROM image"},
      {"empty.img", "not a 2048-byte EEPROM image"},
      {"dir.img", "is a directory"},
      // A FIFO is refused without being opened: opening it would wait for a writer.
      {"fifo.img", "not a regular file"},
      {"missing.img", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eeprom_image m{};
    std::string error;
    EXPECT_EQ(load_image_file((tmp.path / c.name).string(), m, error), *c.error == '\0');
    EXPECT_EQ(error, c.error);
    if (!*c.error) {
      EXPECT_EQ(m, filled('x'));
    }
  }
  for (const char* name : {"dir.img", "fifo.img"}) {
    std::string error;
    EXPECT_FALSE(save_image_file((tmp.path / name).string(), filled(1), error)) << name;
  }
  std::string error;
  ASSERT_TRUE(save_image_file((tmp.path / "good.img").string(), filled(9), error)) << error;
  EXPECT_EQ(read_file(tmp.path / "good.img"), std::string(2048, '\x09'));
}

}  // namespace
