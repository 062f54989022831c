// The program run as a victim user and as root while a second user has planted names where it
// writes: in a shared (sticky, world-writable) directory every name the commands write, and the
// state and configuration directories pointed into places that user controls. Also the modes of
// what the program creates under umask 000, and file names holding control characters in every
// message and in the history.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/emergency.h"
#include "model/channel.h"
#include "model/config.h"
#include "model/settings.h"
#include "ordinary_user.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string precious = "the victim's own data\n";

// The program as the users run it: a copy in a directory every user may enter, since the build
// tree may lie under a home only its owner can (root's is 0700).
const std::string& rmp_program() {
  static temp_dir place{"rmp-hostile-program"};
  static const std::string path = [] {
    ::chmod(place.path.c_str(), 0755);
    const fs::path copy = place.path / "rmp";
    fs::copy_file(RMP_BINARY_DIR "/rmp", copy, fs::copy_options::overwrite_existing);
    ::chmod(copy.c_str(), 0755);
    return copy.string();
  }();
  return path;
}

struct ran {
  int status = -1;
  std::string err;  // standard error, and standard output after it
};

// Runs the program as uid/gid with `env` added and umask 000; what it said, and its status.
ran run_as(uid_t uid, gid_t gid, const std::vector<std::string>& args,
           const std::vector<std::string>& env = {}) {
  rmp_program();  // made before the child takes the user's rights
  const std::string got = in_child_as(uid, gid, [&] {
    ::umask(0);
    int out[2];
    if (::pipe(out) != 0) return std::string("no pipe");
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], 1);
      ::dup2(out[1], 2);
      ::close(out[0]);
      for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
      const std::string& rmp = rmp_program();
      std::vector<char*> argv{const_cast<char*>(rmp.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(rmp.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) +
           "\n" + text;
  });
  ran r;
  const size_t nl = got.find('\n');
  if (nl == std::string::npos || got.rfind("[child", 0) == 0) {
    r.err = got;
    return r;
  }
  r.status = std::stoi(got.substr(0, nl));
  r.err = got.substr(nl + 1);
  return r;
}

using plant = planted;
const char* const plant_names[] = {"symlink", "dangling symlink", "hard link", "FIFO"};

class HostileNames : public ::testing::Test {
 protected:
  temp_dir base{"rmp-hostile"};
  fs::path shared = base.path / "shared";
  fs::path victim_dir = base.path / "victim";
  fs::path victim_file = victim_dir / "PRECIOUS";
  fs::path attacker_dir = base.path / "attacker";
  uid_t victim = ordinary_uid();
  gid_t victim_gid = ordinary_gid();

  void SetUp() override {
    if (!have_other_user()) GTEST_SKIP() << "a second user needs the suite to run as root";
    ::chmod(base.path.c_str(), 0755);
    make_scene({shared, victim_dir, victim_file, precious, victim, victim_gid, 0700, 0644});
    fs::create_directory(attacker_dir);
    ::chmod(attacker_dir.c_str(), 0755);
    ASSERT_EQ(::chown(attacker_dir.c_str(), other_uid(), other_gid()), 0);
    write_file(victim_dir / "LIST.RMP", read_file(RMP_SOURCE_DIR "/data/SAMPLE.RMP"));
    fs::create_directory(victim_dir / "state");
    fs::create_directory(victim_dir / "config");
    for (const auto& e : fs::recursive_directory_iterator(victim_dir))
      ASSERT_EQ(::lchown(e.path().c_str(), victim, victim_gid), 0);
    ASSERT_EQ(::chown(victim_dir.c_str(), victim, victim_gid), 0);
  }

  // The environment of a run as `uid`: its own state and configuration, root's in a directory
  // of root's own.
  std::vector<std::string> env_of(uid_t uid) const {
    const fs::path home = uid == 0 ? base.path / "root" : victim_dir;
    if (uid == 0) fs::create_directories(home / "state");
    return {"HOME=" + home.string(), "XDG_STATE_HOME=" + (home / "state").string(),
            "XDG_CONFIG_HOME=" + (home / "config").string()};
  }

  void plant_at(plant kind, const fs::path& at) const { ::plant(kind, at, victim_file); }

  void expect_victim_untouched() const {
    EXPECT_EQ(read_file(victim_file), precious);
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim_dir / "CREATED")));
    struct stat st;
    ASSERT_EQ(::stat(victim_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, victim);
  }
};

TEST_F(HostileNames, EveryNameACommandWritesRefusesWhatAnotherUserPlanted) {
  const std::string image = (victim_dir / "RADIO.IMG").string();
  const std::string list = (victim_dir / "LIST.RMP").string();
  // Each command with OUT standing for the name it writes.
  const std::vector<std::vector<std::string>> commands = {
      {"--simulate", image, "--no-delays", "--read", "OUT.rmp"},
      {"--simulate", image, "--no-delays", "--read", "OUT.csv"},
      {"--convert", list, "OUT.rmp"},
      {"--convert", list, "OUT.csv"},
      {"--simulate", image, "--no-delays", "--backup", "OUT.img"},
      {"--simulate", image, "--no-delays", "--trace", "OUT.vcd", "--info"},
  };
  int n = 0;
  for (uid_t uid : {victim, uid_t(0)})
    for (const auto& command : commands)
      for (plant kind : {plant::symlink, plant::dangling, plant::hardlink, plant::fifo}) {
        std::vector<std::string> args = command;
        fs::path out;
        for (std::string& a : args)
          if (a.rfind("OUT", 0) == 0) {
            out = shared / (std::to_string(n++) + a);
            a = out.string();
          }
        plant_at(kind, out);
        const ran r = run_as(uid, uid == 0 ? 0 : victim_gid, args, env_of(uid));
        SCOPED_TRACE(std::string(uid == 0 ? "root" : "victim") + ", " +
                     plant_names[int(kind)] + ", " + args[args.size() - 2] + " " + args.back() +
                     ": " + r.err);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(out.string() + ": "), std::string::npos);
        expect_victim_untouched();
      }
}

TEST_F(HostileNames, TheUsersOwnLinkInTheirOwnDirectoryIsWrittenThrough) {
  const fs::path link = victim_dir / "MINE.rmp";
  fs::create_symlink("PRECIOUS", link);
  ASSERT_EQ(::lchown(link.c_str(), victim, victim_gid), 0);
  const ran r = run_as(victim, victim_gid,
                       {"--convert", (victim_dir / "LIST.RMP").string(), link.string()},
                       env_of(victim));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(victim_file), read_file(victim_dir / "LIST.RMP"));
}

TEST_F(HostileNames, StateAndConfigurationDirectoriesOthersControlAreNotUsed) {
  // The attacker's directory as the base, or an rmp/ of theirs in the shared one, with their
  // links where the history, the backups and the configuration would go.
  fs::create_directories(shared / "rmp" / "backups");
  fs::create_symlink(victim_file, shared / "rmp" / "history.log");
  fs::create_symlink(victim_file, shared / "rmp" / "RMP.CFG");
  for (const auto& e : fs::recursive_directory_iterator(shared))
    ASSERT_EQ(::lchown(e.path().c_str(), other_uid(), other_gid()), 0);
  ::chmod((shared / "rmp").c_str(), 0700);
  struct row {
    const char* what;
    fs::path base;
    const char* why;
  };
  const row rows[] = {
      {"another user's rmp/ in a shared directory", shared, "not owned by the user"},
      {"a directory another user owns", attacker_dir, "in a directory others may change"},
  };
  const std::string image = (victim_dir / "RADIO.IMG").string();
  for (const row& r : rows)
    for (uid_t uid : {victim, uid_t(0)}) {
      SCOPED_TRACE(std::string(r.what) + (uid == 0 ? ", root" : ", victim"));
      const ran w = run_as(uid, uid == 0 ? 0 : victim_gid,
                           {"--simulate", image, "--no-delays", "--write",
                            (victim_dir / "LIST.RMP").string()},
                           {"HOME=" + victim_dir.string(), "XDG_STATE_HOME=" + r.base.string()});
      EXPECT_EQ(w.status, 1) << w.err;
      EXPECT_NE(w.err.find((r.base / "rmp").string() + "/: " + r.why), std::string::npos) << w.err;
      EXPECT_EQ(w.err.find("radio 1: done"), std::string::npos) << "no write without its backup";
      EXPECT_TRUE(fs::is_empty(shared / "rmp" / "backups"));
      expect_victim_untouched();
      if (r.base == attacker_dir) {
        EXPECT_FALSE(fs::exists(attacker_dir / "rmp"));
      }

      // The printer port chosen on the screen is kept per user: not in such a place.
      const std::string said = in_child_as(uid, uid == 0 ? 0 : victim_gid, [&] {
        ::setenv("XDG_CONFIG_HOME", r.base.c_str(), 1);
        printer_port = 2;
        return store_config();
      });
      EXPECT_NE(said.find((r.base / "rmp").string() + "/: " + r.why), std::string::npos) << said;
      expect_victim_untouched();
      fs::remove_all(attacker_dir / "rmp");
    }
}

TEST_F(HostileNames, TheProgramsOwnConfigurationIsReadOnlyFromARegularFileBesideIt) {
  // Beside the program: a FIFO is not waited on, a link out of the directory not followed, a
  // link within it is.
  write_file(victim_dir / "OUTSIDE.CFG", "Default Printer Port: LPT3\n");
  const fs::path beside = base.path / "program";
  fs::create_directory(beside);
  write_file(beside / "INSIDE.CFG", "Default Printer Port: LPT2\n");
  struct row {
    const char* what;
    void (*make)(const fs::path& cfg, const fs::path& outside);
    int port;
  };
  const row rows[] = {
      {"a FIFO", [](const fs::path& cfg, const fs::path&) { ::mkfifo(cfg.c_str(), 0666); }, 1},
      {"a link out of the directory",
       [](const fs::path& cfg, const fs::path& outside) { fs::create_symlink(outside, cfg); }, 1},
      {"a device", [](const fs::path& cfg, const fs::path&) { fs::create_symlink("/dev/zero", cfg); },
       1},
      {"a link within the directory",
       [](const fs::path& cfg, const fs::path&) { fs::create_symlink("INSIDE.CFG", cfg); }, 2},
      {"a regular file",
       [](const fs::path& cfg, const fs::path&) { fs::copy_file(cfg.parent_path() / "INSIDE.CFG", cfg); },
       2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const fs::path cfg = beside / "RMP.CFG";
    fs::remove(cfg);
    r.make(cfg, victim_dir / "OUTSIDE.CFG");
    const std::string got = in_child(false, [&] {
      ::setenv("XDG_CONFIG_HOME", (base.path / "none").c_str(), 1);
      printer_port = 1;
      load_config(cfg.c_str());
      return std::to_string(printer_port);
    }, 5);
    EXPECT_EQ(got, std::to_string(r.port));
  }
}

TEST_F(HostileNames, TheEmergencyCopyGoesToAFreshNameAndStaysPrivate) {
  // The attacker has planted the copy's first name; the table's file is the victim's 0640 file.
  const fs::path list = shared / "TABLE.RMP";
  write_file(list, read_file(victim_dir / "LIST.RMP"));
  ::chmod(list.c_str(), 0640);
  ASSERT_EQ(::chown(list.c_str(), victim, victim_gid), 0);
  plant_at(plant::symlink, shared / "TABLE.RMP.save");
  // The copy of an unsaved table, made as the victim under umask 000.
  const auto save_copy = [&] {
    return in_child_as(victim, victim_gid, [&] {
      ::umask(0);
      new_channel_list();
      is_saved = 0;
      return emergency_save(list.string());
    });
  };
  const std::string got = save_copy();
  EXPECT_EQ(got, (shared / "TABLE.RMP.save.1").string());
  expect_victim_untouched();
  EXPECT_EQ(fs::status(shared / "TABLE.RMP.save.1").permissions(), fs::perms(0600));
  // A copy of a file more private still is as private as it.
  ::chmod(list.c_str(), 0400);
  const std::string again = save_copy();
  EXPECT_EQ(again, (shared / "TABLE.RMP.save.2").string());
  EXPECT_EQ(fs::status(again).permissions(), fs::perms(0400));
}

TEST_F(HostileNames, WhatTheProgramCreatesIsPrivateWhateverTheUmask) {
  const fs::path trace = victim_dir / "bus.vcd";
  const ran r = run_as(victim, victim_gid,
                       {"--simulate", (victim_dir / "RADIO.IMG").string(), "--no-delays",
                        "--trace", trace.string(), "--write", (victim_dir / "LIST.RMP").string()},
                       env_of(victim));
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path state = victim_dir / "state" / "rmp";
  std::vector<fs::path> made = {trace, state / "history.log", state, state / "backups"};
  for (const auto& e : fs::directory_iterator(state / "backups")) made.push_back(e.path());
  ASSERT_EQ(made.size(), 5u) << "one backup";
  for (const fs::path& p : made) {
    const auto perms = fs::status(p).permissions();
    EXPECT_EQ(perms, fs::is_directory(p) ? fs::perms(0700) : fs::perms(0600)) << p;
  }
}

// Every byte below 0x20 but the line ends (and the tabs that separate the history's fields),
// DEL, and a C1 control, as bytes or as UTF-8.
bool has_control(const std::string& text, bool tabs = false) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n' && !(tabs && c == '\t')) || c == 0x7F || (c >= 0x80 && c <= 0x9F && (i == 0 ||
        static_cast<unsigned char>(text[i - 1]) == 0xC2 || static_cast<unsigned char>(text[i - 1]) < 0x80)))
      return true;
  }
  return false;
}

TEST_F(HostileNames, NoControlCharacterOfAFileNameReachesStandardErrorOrTheHistory) {
  // ESC ] 0 ; ... BEL would retitle the terminal; a newline forge a line; 0x9B is CSI to an
  // 8-bit terminal.
  const std::string odd = "\033]0;owned\a\nforged\x9b" "2J\xc2\x9b.rmp";
  const fs::path list = victim_dir / odd;
  fs::copy_file(victim_dir / "LIST.RMP", list);
  ASSERT_EQ(::chown(list.c_str(), victim, victim_gid), 0);
  const std::string image = (victim_dir / "RADIO.IMG").string();
  const fs::path missing = victim_dir / ("no" + odd);
  const std::vector<std::vector<std::string>> commands = {
      {"--convert", missing.string(), (victim_dir / "x.rmp").string()},
      {"--convert", (victim_dir / "LIST.RMP").string(), (victim_dir / odd / "x").string()},
      {"--simulate", image, "--no-delays", "--verify", missing.string()},
      {"--simulate", image, "--no-delays", "--restore", missing.string()},
      {"--simulate", image, "--no-delays", "--read", (victim_dir / odd / "x").string()},
      {"--simulate", image, "--no-delays", "--trace", (victim_dir / odd / "x").string(), "--info"},
      {"--simulate", (victim_dir / odd / "x").string(), "--info"},
      {"--port", "LPT1=" + odd, "--info"},
      {"--i2c", missing.string(), "--info"},
      {"--" + odd},
      {"--simulate", image, "--no-delays", "--write", list.string()},
  };
  for (const auto& args : commands) {
    const ran r = run_as(victim, victim_gid, args, env_of(victim));
    SCOPED_TRACE(args.front() + " ... " + args.back() + ": " + r.err);
    const bool names_it = args.back() != list.string();  // a Write that works names nothing
    EXPECT_EQ(r.err.find("\\033]0;owned\\007\\012forged\\2332J\\302\\233") != std::string::npos,
              names_it);
    EXPECT_FALSE(has_control(r.err));
  }
  const std::string log = read_file(victim_dir / "state" / "rmp" / "history.log");
  EXPECT_NE(log.find("\\033]0;owned\\007\\012forged\\2332J\\302\\233.rmp"), std::string::npos);
  EXPECT_FALSE(has_control(log, true)) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\t'), 10) << log;
}

}  // namespace
