// The simulated radio: its image file, the 24C16's behaviour on the bus as the writer link drives
// it, the injected faults, and the VCD trace checked by an independent I2C decoder.
#include "sim/sim.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/settings.h"
#include "platform/filelock.h"
#include "platform/clock.h"
#include "radio/eeprom.h"
#include "radio/link.h"
#include "radio/pagewrite.h"
#include "radio/seqread.h"
#include "sim_link.h"
#include "stdpanel/panels.h"
#include "ordinary_user.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> file_bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// What a directory holds, sorted: nothing may be left beside an image.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class sim_test : public ::testing::Test {
 protected:
  sim_radio sim;
  panel_recorder panels;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(attach_sim(sim, panels));
    sim.reset_counts();
  }
  void TearDown() override { detach_sim(); }

  // The bus steps of a byte write, without the write-cycle wait that block_write adds.
  bool raw_write(unsigned a, uint8_t v) {
    start();
    send_byte(device_address(a));
    if (!isack()) return false;
    send_byte(uint8_t(a));
    if (!isack()) return false;
    send_byte(v);
    if (!isack()) return false;
    stop();
    return true;
  }
  // Whether the EEPROM acknowledges a read of address a, and what it sent.
  bool raw_read(unsigned a, uint8_t& v) { return block_read(&v, a, 1) == 1; }
  // The master's acknowledge after a byte read: SDA low for one clock, then released.
  void master_ack() {
    port_out(port, uint8_t(port_in(port) | 0x02));
    clock_pulse();
    port_out(port, uint8_t(port_in(port) & ~0x02));
  }
};

// ---- the image file ---------------------------------------------------------------------------

TEST(sim_image, a_missing_image_is_created_as_an_empty_200_channel_radio) {
  temp_dir dir{"rmp-sim"};
  fs::path image = dir.path / "radio.img";
  sim_radio sim;
  std::string error;
  ASSERT_TRUE(sim.load(image.string(), error)) << error;
  std::vector<uint8_t> bytes = file_bytes(image);
  ASSERT_EQ(bytes.size(), 2048u);
  EXPECT_EQ(bytes[0], 0xA5);
  EXPECT_EQ(bytes[6], 0x01);
  EXPECT_EQ(bytes[7], 0x99);
  for (int n = 0; n < 200; ++n) EXPECT_EQ(bytes[176 + 8 * n] & 0x80, 0) << "channel " << n;
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), sim.chip.memory.begin()));
}

TEST(sim_image, an_existing_image_is_used_and_a_wrong_sized_one_is_refused_untouched) {
  temp_dir dir{"rmp-sim"};
  struct row {
    size_t size;
    bool accepted;
  };
  for (row r : {row{2048, true}, row{0, false}, row{2047, false}, row{2049, false}}) {
    fs::path image = dir.path / ("img" + std::to_string(r.size));
    std::vector<uint8_t> content(r.size);
    for (size_t i = 0; i < r.size; ++i) content[i] = uint8_t(i * 7 + 3);
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));

    sim_radio sim;
    std::string error;
    EXPECT_EQ(sim.load(image.string(), error), r.accepted) << r.size;
    if (r.accepted) {
      EXPECT_EQ(sim.chip.memory[100], uint8_t(100 * 7 + 3));
    } else {
      EXPECT_NE(error.find("2048"), std::string::npos) << error;
    }
    std::vector<uint8_t> after = file_bytes(image);
    EXPECT_EQ(after, content);
  }
}

TEST(sim_image, an_image_that_cannot_be_created_is_reported) {
  temp_dir dir{"rmp-sim"};
  sim_radio sim;
  std::string error;
  EXPECT_FALSE(sim.load((dir.path / "no-such-dir" / "radio.img").string(), error));
  EXPECT_FALSE(error.empty());
}

// An image argument that is not a regular file is refused with a message, at once: opening a
// FIFO for reading would wait for a writer for ever.
TEST(sim_image, an_image_that_is_not_a_regular_file_is_refused_without_waiting) {
  temp_dir dir{"rmp-sim"};
  ASSERT_EQ(::mkfifo((dir.path / "fifo.img").c_str(), 0600), 0);
  fs::create_directory(dir.path / "dir.img");
  struct {
    const char* name;
    const char* error;
  } const cases[] = {
      {"fifo.img", "fifo.img: not a regular file"},
      {"dir.img", "dir.img: is a directory"},
      {"/dev/null", "/dev/null: not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.name[0] == '/' ? c.name : (dir.path / c.name).string();
    const std::string got = in_child(false, [&] {
      std::string error;
      return sim_open(path, error) ? std::string("opened") : error;
    }, 5);
    EXPECT_NE(got.find(c.error), std::string::npos) << got;
    EXPECT_TRUE(fs::is_fifo(dir.path / "fifo.img"));
  }
}

// A command holds the image from its claim of the port to the release: another program's claim
// is refused meanwhile, and the next command, in either program, takes the EEPROM from the file
// as the other left it.
TEST(sim_image, one_command_at_a_time_holds_the_image) {
  temp_dir dir{"rmp-sim"};
  const std::string image = (dir.path / "radio.img").string();
  sim_radio a, b;
  std::string error;
  ASSERT_TRUE(a.load(image, error)) << error;
  ASSERT_TRUE(b.load(image, error)) << error;
  ASSERT_NE(a.claim(0x378, error), nullptr) << error;
  EXPECT_TRUE(a.image_claimed());
  error.clear();
  EXPECT_EQ(b.claim(0x378, error), nullptr);
  EXPECT_EQ(error, image + ": Simulated Radio In Use by Another Program");
  EXPECT_FALSE(b.image_claimed());
  a.chip.memory[1000] = 0x77;
  ASSERT_TRUE(a.release(&a, error)) << error;
  EXPECT_FALSE(a.image_claimed());

  ASSERT_NE(b.claim(0x278, error), nullptr) << error;
  EXPECT_EQ(b.chip.memory[1000], 0x77) << "the second program's radio did not take the first's write";
  error.clear();
  EXPECT_EQ(a.claim(0x378, error), nullptr);
  EXPECT_NE(error.find("In Use by Another Program"), std::string::npos) << error;
  b.chip.memory[1001] = 0x66;
  ASSERT_TRUE(b.release(&b, error)) << error;
  ASSERT_NE(a.claim(0x378, error), nullptr) << error;
  EXPECT_EQ(a.chip.memory[1001], 0x66);
  ASSERT_TRUE(a.release(&a, error)) << error;
  // An address that is no port is refused before the image is touched.
  EXPECT_EQ(a.claim(0x123, error), nullptr);
  EXPECT_FALSE(a.image_claimed());
}

// Programs started together on a missing image, at their start (the screen makes it) or at their
// first command's claim: each takes it as an empty radio or is told the radio is in use, none
// fails, and the image is made once, whole, with nothing left beside it.
TEST(sim_image, programs_started_together_on_a_missing_image_make_it_once) {
  constexpr int rounds = 30, programs = 8;
  const std::array<uint8_t, eeprom_24c16::size> empty = sim_radio::empty_image();
  struct way {
    const char* name;
    std::function<bool(sim_radio&, const std::string&, std::string&)> take;
  };
  const way ways[] = {
      {"made at the start", [](sim_radio& r, const std::string& image, std::string& error) {
         return r.load(image, error);
       }},
      {"made by the claim", [](sim_radio& r, const std::string& image, std::string& error) {
         if (!r.load(image, error, false) || !r.claim(0x378, error)) return false;
         const bool whole = r.chip.memory == sim_radio::empty_image();
         return r.release(&r, error) && whole;
       }},
  };
  for (const way& w : ways)
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE(std::string(w.name) + ", round " + std::to_string(round));
      temp_dir dir{"rmp-sim"};
      const std::string image = (dir.path / "radio.img").string();
      int go[2], said[2];
      ASSERT_EQ(pipe(go), 0);
      ASSERT_EQ(pipe(said), 0);
      std::vector<pid_t> children;
      for (int i = 0; i < programs; ++i) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
          close(go[1]);
          close(said[0]);
          char c;
          if (read(go[0], &c, 1) < 0) _exit(2);  // all start when the parent closes its end
          sim_radio radio;
          std::string error;
          const bool taken = w.take(radio, image, error);
          const bool whole = taken && radio.chip.memory == sim_radio::empty_image();
          const std::string line = (taken ? (whole ? "ok" : "not empty") : error) + "\n";
          // One write, under PIPE_BUF: the lines of the programs never mix.
          if (write(said[1], line.data(), line.size()) < 0) _exit(2);
          _exit(0);
        }
        children.push_back(pid);
      }
      close(go[0]);
      close(said[1]);
      close(go[1]);
      for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      }
      std::string lines;
      char buf[4096];
      for (ssize_t n; (n = read(said[0], buf, sizeof buf)) > 0;) lines.append(buf, size_t(n));
      close(said[0]);
      int taken = 0;
      for (size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = lines.substr(at, end - at);
        if (line == "ok")
          ++taken;
        else
          EXPECT_EQ(line, image + ": Simulated Radio In Use by Another Program");
      }
      EXPECT_GE(taken, 1) << lines;
      EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), programs) << lines;
      const std::vector<uint8_t> bytes = file_bytes(image);
      EXPECT_TRUE(bytes == std::vector<uint8_t>(empty.begin(), empty.end()))
          << "the image is not a whole empty radio: " << bytes.size() << " bytes";
      EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"radio.img"});
    }
}

// An image on a read-only file system: the command is refused with the reason at once, nothing
// waits. Mounting needs root; a child with mounts of its own does it, and
// the test is skipped (saying so) where that is not possible.
TEST(sim_image, an_image_on_a_read_only_file_system_is_refused_with_the_reason) {
  temp_dir dir{"rmp-sim"};
  const fs::path mnt = dir.path / "ro";
  fs::create_directory(mnt);
  const std::string got = in_child(false, [&]() -> std::string {
    if (std::string why = mount_private_tmpfs(mnt, "size=64k"); !why.empty()) return why;
    const std::string image = (mnt / "radio.img").string();
    std::string error;
    sim_radio made;
    if (!made.load(image, error)) return "not created: " + error;
    if (::mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return std::string("skip: remount: ") + std::strerror(errno);
    sim_radio radio;
    if (!radio.load(image, error)) return "not loaded: " + error;
    if (radio.claim(0x378, error)) return std::string("claimed");
    return error;
  }, 10);
  if (got.rfind("skip: ", 0) == 0) GTEST_SKIP() << got;
  EXPECT_EQ(got, (mnt / "radio.img").string() + ": Read-only file system");
}

// What the image has become since the program started, at the moment a command claims it: the
// claim refuses anything but a 2048-byte regular file without waiting, and holds nothing after a
// refusal, so the next claim, here or in another program, gets the image.
TEST(sim_image, a_claim_refuses_what_the_image_has_become_and_holds_nothing) {
  temp_dir dir{"rmp-sim"};
  const fs::path image = dir.path / "radio.img";
  struct row {
    const char* what;
    std::function<void()> change;
    const char* error;
  };
  const std::string long_image(4096, '\x11'), short_image(100, '\x22');
  const row rows[] = {
      {"a FIFO", [&] { ::mkfifo(image.c_str(), 0600); }, "radio.img: not a regular file"},
      {"a directory", [&] { fs::create_directory(image); }, "radio.img: is a directory"},
      {"a link to a device", [&] { fs::create_symlink("/dev/null", image); },
       "/dev/null: not a regular file"},
      {"longer", [&] { write_file(image, long_image); }, "radio.img: not a 2048-byte EEPROM image"},
      {"shorter", [&] { write_file(image, short_image); },
       "radio.img: not a 2048-byte EEPROM image"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fs::remove_all(image);
    write_file(image, std::string(2048, '\0'));
    const std::string got = in_child(false, [&]() -> std::string {
      sim_radio sim;
      std::string error;
      if (!sim.load(image.string(), error)) return "not loaded: " + error;
      fs::remove(image);
      r.change();
      if (sim.claim(0x378, error)) return "claimed";
      if (sim.image_claimed()) return "refused, but still held";
      // A claim of another program's, which a lock left behind would refuse.
      file_claim other;
      std::string why;
      if (fs::is_regular_file(image) && claim_file(image.string(), other, why) != claim_result::claimed)
        return "the image is still claimed after the refusal: " + why;
      return error;
    }, 5);
    EXPECT_NE(got.find(r.error), std::string::npos) << got;
    if (r.what == std::string("longer")) {
      EXPECT_TRUE(read_file(image) == long_image) << "the refused image was changed";
    } else if (r.what == std::string("shorter")) {
      EXPECT_TRUE(read_file(image) == short_image) << "the refused image was changed";
    }
  }
}

// The radio writes into the image in place: the file keeps its inode, owner, mode and other
// names, and a symbolic link to it stays a link to it. A command that changes nothing does not
// write the file at all.
TEST(sim_image, the_image_is_written_in_place_and_only_when_it_changes) {
  temp_dir dir{"rmp-sim"};
  const fs::path image = dir.path / "radio.img", other = dir.path / "other.img",
                 link = dir.path / "link.img";
  sim_radio maker;
  std::string error;
  ASSERT_TRUE(maker.load(image.string(), error)) << error;
  fs::create_hard_link(image, other);
  fs::create_symlink("radio.img", link);
  ASSERT_EQ(::chmod(image.c_str(), 0640), 0);
  // Root writes another user's image as that user's still.
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    ASSERT_EQ(::chown(image.c_str(), ordinary_uid(), ordinary_gid()), 0);
  }
  struct stat before{};
  ASSERT_EQ(::stat(image.c_str(), &before), 0);

  sim_radio sim;
  ASSERT_TRUE(sim.load(link.string(), error)) << error;
  ASSERT_NE(sim.claim(0x378, error), nullptr) << error;
  sim.chip.memory[1000] = 0x77;
  sim.chip.memory[2047] = 0x78;
  ASSERT_TRUE(sim.release(&sim, error)) << error;
  struct stat after{};
  ASSERT_EQ(::stat(image.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "radio.img");
  for (const fs::path& name : {image, other}) {
    SCOPED_TRACE(name.filename().string());
    const std::vector<uint8_t> bytes = file_bytes(name);
    ASSERT_EQ(bytes.size(), 2048u);
    EXPECT_EQ(bytes[1000], 0x77);
    EXPECT_EQ(bytes[2047], 0x78);
  }
  EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"link.img", "other.img", "radio.img"}));

  // A command that only reads: the file's time stays where it was put.
  const struct timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, image.c_str(), long_ago, 0), 0);
  ASSERT_NE(sim.claim(0x378, error), nullptr) << error;
  EXPECT_EQ(sim.chip.memory[1000], 0x77);
  ASSERT_TRUE(sim.release(&sim, error)) << error;
  ASSERT_EQ(::stat(image.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, 1000000000) << "a command that changed nothing wrote the image";
  // One that writes what the image already holds: nothing differs, nothing is written.
  ASSERT_NE(sim.claim(0x378, error), nullptr) << error;
  sim.chip.memory[1000] = 0x77;
  ASSERT_TRUE(sim.release(&sim, error)) << error;
  ASSERT_EQ(::stat(image.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, 1000000000);
}

// On a full file system (a small tmpfs, filled up): a command that only reads succeeds, as does
// one whose bytes go into the image's own blocks; one whose bytes cannot be stored (an image with
// holes, whose blocks were never allocated) says which bytes are lost. Mounting needs root; a
// child with mounts of its own does it, and the test is skipped (saying so) where that is not
// possible.
TEST(sim_image, on_a_full_file_system_only_bytes_really_lost_fail_the_save) {
  temp_dir dir{"rmp-sim"};
  const fs::path mnt = dir.path / "full";
  fs::create_directory(mnt);
  const fs::path image = mnt / "radio.img", holes = mnt / "holes.img";
  const std::string got = in_child(false, [&]() -> std::string {
    if (std::string why = mount_private_tmpfs(mnt, "size=64k"); !why.empty()) return why;
    std::string error, said;
    sim_radio made;
    if (!made.load(image.string(), error)) return "not created: " + error;
    write_file(holes, "");
    // All hole: not one block of its own yet.
    if (::truncate(holes.c_str(), 2048) != 0) return "no image with holes";
    // Fill the file system to its last byte.
    std::FILE* filler = std::fopen((mnt / "filler").c_str(), "wb");
    if (!filler) return "no filler";
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::string chunk(4096, 'x');
    while (std::fwrite(chunk.data(), 1, chunk.size(), filler) == chunk.size()) {
    }
    while (std::fputc('x', filler) != EOF) {
    }
    std::fclose(filler);
    if (write_file(mnt / "more", "x"), fs::file_size(mnt / "more") != 0) return "not full";

    struct step {
      const char* what;
      fs::path path;
      std::vector<unsigned> changes;
    };
    const step steps[] = {
        {"read", image, {}},
        {"write", image, {3, 1000, 1001, 1015}},
        {"write with holes", holes, {3, 1000, 1001, 1002, 1003, 2047}},
    };
    for (const step& s : steps) {
      sim_radio radio;
      if (!radio.load(s.path.string(), error) || !radio.claim(0x378, error))
        return std::string(s.what) + ": not claimed: " + error;
      for (unsigned a : s.changes) radio.chip.memory[a] ^= 0x5A;
      error.clear();
      const bool saved = radio.release(&radio, error);
      said += std::string(s.what) + ": " + (saved ? "saved" : error) + "\n";
      if (saved) {
        const std::vector<uint8_t> bytes = file_bytes(s.path);
        if (!std::equal(bytes.begin(), bytes.end(), radio.chip.memory.begin(),
                        radio.chip.memory.end()))
          said += std::string(s.what) + ": the file does not hold the EEPROM\n";
      }
    }
    // Bytes the chip commits on the bus and that cannot be stored: the command's release says so.
    if (!sim_open(holes.string(), error)) return said + "not opened: " + error;
    set_virtual_clock(true);
    panel_recorder panels;
    set_panel_recorder(&panels);
    printer_port = 1;
    if (set_port() != 1) return said + "no port";
    init();
    xwr_on();
    const uint8_t data[3] = {0x11, 0x22, 0x33};
    if (block_write(data, 1000, 3) != 1) return said + "not written on the bus";
    xwr_off();
    said += "bus: " + std::to_string(release_port());
    for (const std::string& e : panels.errors) said += ", " + e;
    return said + "\n";
  }, 20);
  if (got.rfind("skip: ", 0) == 0) GTEST_SKIP() << got;
  EXPECT_EQ(got, "read: saved\n"
                 "write: saved\n"
                 "write with holes: " + holes.string() +
                     ": bytes 3, 1000-1003 and 2047 not saved (No space left on device)\n"
                 "bus: 0, " + holes.string() +
                     ": bytes 1000-1002 not saved (No space left on device)\n");
}

// Another user's plants in a directory everyone may write (as /tmp): the image named there is
// a link to the victim's file, a dangling link to where the victim may create one, a hard link
// to it, a FIFO, the other user's own file, or links at the names a temporary image once had.
// The victim, an ordinary user or root, runs a command on it: nothing of the victim's is
// written, and the refusal names the path and why. The victim's own link there is followed.
// Needs root, to be two users.
TEST(sim_image, another_users_plants_in_a_shared_directory_write_nothing_of_the_victims) {
  if (!have_other_user()) GTEST_SKIP() << "needs root, to act as two users";
  temp_dir base{"rmp-sim"};
  ASSERT_EQ(::chmod(base.path.c_str(), 0755), 0);
  const fs::path shared = base.path / "shared", image = shared / "radio.img";
  const uid_t attacker = other_uid();
  const gid_t attackers_group = other_gid();
  const std::string precious(2048, '\x3C');
  const std::string refused_link =
      image.string() + ": symbolic link of another user in a shared directory: not followed";

  struct victim {
    const char* who;
    uid_t uid;
    gid_t gid;
  };
  struct attack {
    const char* what;
    std::function<void(const fs::path& file)> plant;  // `file`: the victim's
    std::string refusal;                              // empty: the command goes through
    bool victims_file_written = false;
  };
  auto attackers = [&](const fs::path& p) { ASSERT_EQ(::lchown(p.c_str(), attacker, attackers_group), 0); };
  const attack attacks[] = {
      {"a planted link", [&](const fs::path& file) {
         fs::create_symlink(file, image);
         attackers(image);
       }, refused_link},
      {"a planted dangling link", [&](const fs::path& file) {
         fs::create_symlink(file.parent_path() / "new.img", image);
         attackers(image);
       }, refused_link},
      {"a hard link", [&](const fs::path& file) { fs::create_hard_link(file, image); },
       image.string() + ": has other links in a shared directory: not written"},
      {"a FIFO", [&](const fs::path&) {
         ASSERT_EQ(::mkfifo(image.c_str(), 0666), 0);
         attackers(image);
       }, image.string() + ": not a regular file"},
      {"the other user's image", [&](const fs::path&) {
         write_file(image, std::string(2048, '\0'));
         ASSERT_EQ(::chmod(image.c_str(), 0666), 0);
         attackers(image);
       }, image.string() + ": belongs to another user in a shared directory: not written"},
      {"links at the old temporary names", [&](const fs::path& file) {
         for (const char* name : {"radio.img.tmp", ".radio.img.tmp", "radio.img.lock"}) {
           fs::create_symlink(file, shared / name);
           attackers(shared / name);
         }
       }, ""},
  };
  const victim victims[] = {{"an ordinary user", ordinary_uid(), ordinary_gid()}, {"root", 0, 0}};
  // The shared directory empty, the victim's file in a directory of the victim's own.
  const fs::path own = base.path / "victim", file = own / "precious.img";
  auto fresh = [&](const victim& v) {
    make_scene({shared, own, file, precious, v.uid, v.gid, 0700, 0600});
  };
  for (const victim& v : victims)
    for (const attack& a : attacks) {
      SCOPED_TRACE(std::string(a.what) + ", against " + v.who);
      ASSERT_NO_FATAL_FAILURE(fresh(v));
      a.plant(file);

      // A command: the image taken at the start, claimed, a byte written, released.
      const std::string got = in_child_as(v.uid, v.gid, [&] {
        sim_radio sim;
        std::string error, said;
        if (!sim.load(image.string(), error, false)) said += "start: " + error + "\n";
        error.clear();
        if (!sim.claim(0x378, error)) return said + "claim: " + error + "\n";
        sim.chip.memory[100] ^= 0xFF;
        if (!sim.release(&sim, error)) return said + "release: " + error + "\n";
        return said + "written\n";
      }, 5);
      if (a.refusal.empty()) {
        EXPECT_EQ(got, "written\n");
        struct stat st{};
        ASSERT_EQ(::lstat(image.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, v.uid) << "the image made is not the victim's";
      } else {
        EXPECT_EQ(got.rfind("start: " + a.refusal, 0), 0u) << got;
        EXPECT_NE(got.find("\nclaim: " + a.refusal), std::string::npos) << got;
      }
      EXPECT_TRUE(read_file(file) == precious) << "the victim's file was written";
      EXPECT_FALSE(fs::exists(own / "new.img")) << "a file was made where the plant pointed";
    }

  // The victim's own link in the shared directory is followed, as the kernel would.
  for (const victim& v : victims) {
    SCOPED_TRACE(std::string("a link of the victim's own, ") + v.who);
    ASSERT_NO_FATAL_FAILURE(fresh(v));
    fs::create_symlink(file, image);
    ASSERT_EQ(::lchown(image.c_str(), v.uid, v.gid), 0);
    const std::string got = in_child_as(v.uid, v.gid, [&]() -> std::string {
      sim_radio sim;
      std::string error;
      if (!sim.load(image.string(), error, false) || !sim.claim(0x378, error)) return error;
      sim.chip.memory[100] = 0x42;
      return sim.release(&sim, error) ? "written" : error;
    }, 5);
    EXPECT_EQ(got, "written");
    EXPECT_EQ(file_bytes(file)[100], 0x42);
    EXPECT_TRUE(fs::is_symlink(image));
  }
}

// Saving outside a command (the program told to end while the menus wait) leaves the file alone:
// it may hold another program's writes by now.
TEST(sim_image, a_save_outside_a_command_keeps_what_another_program_wrote) {
  temp_dir dir{"rmp-sim"};
  const std::string image = (dir.path / "radio.img").string();
  std::string error;
  ASSERT_TRUE(sim_open(image, error)) << error;
  sim_radio other;
  ASSERT_TRUE(other.load(image, error)) << error;
  ASSERT_NE(other.claim(0x378, error), nullptr) << error;
  other.chip.memory[500] = 0x42;
  ASSERT_TRUE(other.release(&other, error)) << error;
  EXPECT_TRUE(sim_save(error)) << error;
  EXPECT_EQ(file_bytes(image)[500], 0x42);
  sim_close();
}

TEST(sim_image, the_image_is_saved_when_a_command_releases_the_port) {
  temp_dir dir{"rmp-sim"};
  fs::path image = dir.path / "radio.img";
  std::string error;
  ASSERT_TRUE(sim_open(image.string(), error)) << error;
  set_virtual_clock(true);
  panel_recorder panels;
  set_panel_recorder(&panels);
  printer_port = 2;
  ASSERT_EQ(set_port(), 1);
  init();
  xwr_on();
  const uint8_t data[3] = {0x11, 0x22, 0x33};
  ASSERT_EQ(block_write(data, 1000, 3), 1);
  // Already there while the command runs, as the chip keeps every byte it has committed.
  EXPECT_EQ(file_bytes(image)[1000], 0x11);
  EXPECT_EQ(file_bytes(image)[1002], 0x33);
  xwr_off();
  EXPECT_EQ(release_port(), 1);
  std::vector<uint8_t> bytes = file_bytes(image);
  EXPECT_EQ(bytes[1000], 0x11);
  EXPECT_EQ(bytes[1002], 0x33);
  EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"radio.img"});
  sim_close();
  set_panel_recorder(nullptr);
  set_virtual_clock(false);
}

// A program that ends in the middle of a command (a fatal report exits, a termination signal
// runs the shutdown hook, a crash or SIGKILL runs nothing at all) still leaves the bytes the
// EEPROM has taken in the image.
TEST(sim_image, bytes_written_before_the_program_ends_mid_command_are_in_the_image) {
  temp_dir dir{"rmp-sim"};
  fs::path image = dir.path / "radio.img";
  struct ending {
    const char* what;
    void (*end)();
    std::function<bool(int)> status;  // how the process must have ended
  };
  const ending endings[] = {
      {"exit, as the fatal report ends", [] { std::exit(1); }, ::testing::ExitedWithCode(1)},
      {"the shutdown hook's save, then death", [] {
         std::string error;
         if (!sim_save(error)) std::exit(3);
         _exit(1);
       }, ::testing::ExitedWithCode(1)},
      {"killed, nothing runs", [] { raise(SIGKILL); }, ::testing::KilledBySignal(SIGKILL)},
      {"a crash, nothing of the program's runs", [] {
         signal(SIGSEGV, SIG_DFL);
         raise(SIGSEGV);
       }, ::testing::KilledBySignal(SIGSEGV)},
  };
  uint8_t value = 0x40;
  for (const ending& e : endings) {
    SCOPED_TRACE(e.what);
    ++value;
    // Two bytes written and verified on the simulated radio, then the ending.
    auto write_then_end = [&] {
      std::string error;
      if (!sim_open(image.string(), error)) std::exit(2);
      set_virtual_clock(true);
      panel_recorder panels;
      set_panel_recorder(&panels);
      printer_port = 1;
      if (set_port() != 1) std::exit(2);
      init();
      xwr_on();
      uint8_t data[2];
      data[0] = value;
      data[1] = 0x5A;
      if (block_write(data, 1500, 2) != 1) std::exit(2);
      e.end();  // the port is never released
    };
    EXPECT_EXIT(write_then_end(), e.status, "");
    std::vector<uint8_t> bytes = file_bytes(image);
    ASSERT_EQ(bytes.size(), 2048u);
    EXPECT_EQ(bytes[1500], value);
    EXPECT_EQ(bytes[1501], 0x5A);
    EXPECT_FALSE(fs::exists(image.string() + ".tmp"));
  }
  // Nothing installed: nothing to save, and no failure.
  std::string error;
  EXPECT_TRUE(sim_save(error));
}

// ---- the EEPROM on the bus -------------------------------------------------------------------

TEST_F(sim_test, a_byte_write_is_followed_by_a_write_cycle_that_refuses_the_read_back) {
  sim.chip.write_cycle_us = 10000;  // one of the slowest parts
  ASSERT_TRUE(raw_write(300, 0x5A));
  uint8_t v = 0;
  EXPECT_FALSE(raw_read(300, v)) << "answered inside its write cycle";
  delay_ms(9);
  EXPECT_FALSE(raw_read(300, v)) << "answered 9 ms after the write";
  delay_ms(1);
  ASSERT_TRUE(raw_read(300, v));
  EXPECT_EQ(v, 0x5A);
  // A write sent while the cycle runs is not taken. (Its acknowledges look fine: each byte ends
  // in a 0 bit, which the writer itself holds on SDA through the acknowledge clock.)
  const uint8_t before = sim.chip.memory[302];
  ASSERT_TRUE(raw_write(301, 0x01));
  raw_write(302, uint8_t(~before & 0xFE));
  delay_ms(10);
  EXPECT_EQ(sim.chip.memory[301], 0x01);
  EXPECT_EQ(sim.chip.memory[302], before);
}

TEST_F(sim_test, the_block_bits_of_the_device_address_select_the_256_byte_block) {
  for (unsigned a : {0x0FFu, 0x1FFu, 0x5FFu, 0x7FFu}) {
    const uint8_t v = uint8_t(a >> 8 | 0x40);
    ASSERT_EQ(block_write(&v, a, 1), 1) << a;
  }
  EXPECT_EQ(sim.chip.memory[0x0FF], 0x40);
  EXPECT_EQ(sim.chip.memory[0x1FF], 0x41);
  EXPECT_EQ(sim.chip.memory[0x5FF], 0x45);
  EXPECT_EQ(sim.chip.memory[0x7FF], 0x47);
}

TEST_F(sim_test, a_page_write_wraps_within_its_page_and_a_sequential_read_runs_on) {
  const auto before = sim.chip.memory;
  // 18 bytes from 0x10E: 0x10E and 0x10F, round to the start of the page and on over 0x10E
  // and 0x10F again.
  start();
  send_byte(device_address(0x10E));
  ASSERT_TRUE(isack());
  send_byte(0x0E);
  ASSERT_TRUE(isack());
  for (int i = 0; i < 18; ++i) {
    send_byte(uint8_t(0x80 + i));
    ASSERT_TRUE(isack()) << i;
  }
  stop();
  EXPECT_EQ(sim.chip.memory[0x100], 0x82);
  EXPECT_EQ(sim.chip.memory[0x10D], 0x8F);
  EXPECT_EQ(sim.chip.memory[0x10E], 0x90);
  EXPECT_EQ(sim.chip.memory[0x10F], 0x91);
  EXPECT_EQ(sim.chip.memory[0x0FF], before[0x0FF]);  // the neighbouring pages are untouched
  EXPECT_EQ(sim.chip.memory[0x110], before[0x110]);
  delay_ms(10);

  // Sequential read over the end of the page: the read counter is not confined to it.
  sim.chip.memory[0x110] = 0x3C;
  start();
  send_byte(device_address(0x10F));
  ASSERT_TRUE(isack());
  send_byte(0x0F);
  ASSERT_TRUE(isack());
  start();
  send_byte(uint8_t(device_address(0x10F) | 1));
  ASSERT_TRUE(isack());
  EXPECT_EQ(get_byte(), 0x91);
  master_ack();
  EXPECT_EQ(get_byte(), 0x3C);
  stop();
}

TEST_F(sim_test, a_write_abandoned_by_a_repeated_start_stores_nothing) {
  const uint8_t before = sim.chip.memory[500];
  start();
  send_byte(device_address(500));
  ASSERT_TRUE(isack());
  send_byte(uint8_t(500 & 0xFF));
  ASSERT_TRUE(isack());
  send_byte(uint8_t(~before));
  ASSERT_TRUE(isack());
  uint8_t v = 0;
  ASSERT_TRUE(raw_read(500, v));  // starts with a start, never stopped the write
  EXPECT_EQ(v, before);
  EXPECT_EQ(sim.chip.writes, 0u);
}

TEST_F(sim_test, without_power_or_without_a_radio_nothing_acknowledges) {
  uint8_t v;
  power_off();
  EXPECT_FALSE(raw_read(0, v));
  power_on();
  EXPECT_TRUE(raw_read(0, v));

  sim.radio_present = false;
  power_off();
  power_on();
  EXPECT_FALSE(raw_read(0, v));
  EXPECT_EQ(parse_info_block(), 0);
}

TEST_F(sim_test, a_missing_acknowledge_at_byte_n_fails_that_transfer_only) {
  // Byte 2 is the read address of the first random read; its device-address byte 0 ends in a 0
  // bit, which the writer still holds on SDA through the acknowledge clock.
  sim.chip.nack_at_byte = 2;
  uint8_t v;
  EXPECT_FALSE(raw_read(0, v));
  EXPECT_TRUE(raw_read(0, v));
  EXPECT_EQ(v, 0xA5);
}

TEST_F(sim_test, a_verify_mismatch_at_write_n_stores_a_different_byte) {
  const uint8_t untouched = sim.chip.memory[1202];
  sim.chip.mismatch_at_write = 1;
  const uint8_t data[3] = {0x10, 0x20, 0x30};
  EXPECT_EQ(block_write(data, 1200, 3), 0);
  EXPECT_EQ(sim.chip.memory[1200], 0x10);
  EXPECT_EQ(sim.chip.memory[1201], 0x21);
  EXPECT_EQ(sim.chip.memory[1202], untouched);  // block_write stopped at the difference
  EXPECT_EQ(block_write(data, 1200, 3), 1);
}

TEST_F(sim_test, power_lost_at_byte_n_ends_the_answers_until_power_is_cycled) {
  sim.chip.power_lost_at_byte = 7;  // inside the third random read
  uint8_t buf[4];
  EXPECT_EQ(block_read(buf, 0, 4), 0);
  EXPECT_EQ(block_read(buf, 0, 4), 0);
  EXPECT_TRUE(sim.chip.power_fault());
  power_off();
  power_on();
  EXPECT_EQ(block_read(buf, 0, 4), 1);
  EXPECT_EQ(buf[0], 0xA5);
}

// ---- page writes, acknowledge polling and sequential reads -------------------------------

// A memory whose every byte differs from its neighbours and from the bytes written below, so
// that a byte stored in the wrong place or not at all shows.
std::array<uint8_t, eeprom_24c16::size> marked_memory() {
  std::array<uint8_t, eeprom_24c16::size> m;
  for (unsigned a = 0; a < m.size(); ++a) m[a] = uint8_t((a * 7 + a / 256) & 0x7F);
  return m;
}

TEST_F(sim_test, a_page_write_fills_its_page_and_wraps_round_inside_it) {
  struct stored {
    unsigned address;
    int value;  // -1: the byte keeps what it held
  };
  struct write_case {
    const char* name;
    unsigned address;
    int count;  // bytes 0x80, 0x81, ... sent after the word address
    std::vector<stored> expect;
  };
  const write_case cases[] = {
      {"a whole page", 0x120, 16, {{0x11F, -1}, {0x120, 0x80}, {0x12F, 0x8F}, {0x130, -1}}},
      {"crossing the page boundary wraps to the page's start",
       0x12C,
       6,
       {{0x12C, 0x80}, {0x12F, 0x83}, {0x120, 0x84}, {0x121, 0x85}, {0x122, -1}, {0x130, -1}}},
      {"a 17th byte overwrites the first",
       0x120,
       17,
       {{0x120, 0x90}, {0x121, 0x81}, {0x12F, 0x8F}, {0x130, -1}, {0x11F, -1}}},
      {"the last page of the last block",
       0x7FE,
       4,
       {{0x7FE, 0x80}, {0x7FF, 0x81}, {0x7F0, 0x82}, {0x7F1, 0x83}, {0x7F2, -1}, {0x000, -1}}},
      {"one byte is a byte write", 0x3A7, 1, {{0x3A7, 0x80}, {0x3A6, -1}, {0x3A8, -1}}},
  };
  for (const write_case& c : cases) {
    SCOPED_TRACE(c.name);
    sim.chip.memory = marked_memory();
    const auto before = sim.chip.memory;
    std::vector<uint8_t> data;
    for (int i = 0; i < c.count; ++i) data.push_back(uint8_t(0x80 + i));
    // page_write keeps to one page; the chip's own wrap is what is tested, so the bytes go out
    // by hand.
    start();
    send_byte(device_address(c.address));
    ASSERT_TRUE(isack());
    send_byte(uint8_t(c.address));
    ASSERT_TRUE(isack());
    for (uint8_t b : data) {
      send_byte(b);
      ASSERT_TRUE(isack());
    }
    stop();
    for (const stored& s : c.expect)
      EXPECT_EQ(sim.chip.memory[s.address], s.value < 0 ? before[s.address] : s.value)
          << "address " << s.address;
    delay_ms(10);
  }
}

TEST_F(sim_test, polling_is_not_acknowledged_until_the_write_cycle_is_over) {
  struct poll_case {
    unsigned cycle_us;
    unsigned at_ms;  // after the stop of the page write
    bool acknowledged;
  };
  const poll_case cases[] = {
      {5000, 0, false}, {5000, 1, false}, {5000, 4, false},  {5000, 5, true},   {5000, 6, true},
      {10000, 0, false}, {10000, 5, false}, {10000, 9, false}, {10000, 10, true},
  };
  for (const poll_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cycle_us << " us cycle, polled at " << c.at_ms << " ms");
    sim.chip.write_cycle_us = c.cycle_us;
    const uint8_t page[4] = {1, 2, 3, 4};
    ASSERT_EQ(page_write(page, 0x200, sizeof page), 1);
    delay_ms(c.at_ms);
    uint8_t v = 0;
    EXPECT_EQ(current_read(0x200, v) == 1, c.acknowledged);
    delay_ms(10);
    EXPECT_EQ(sim.chip.memory[0x203], 4);
  }
  // A poll ends the wait as soon as the chip answers, and gives up after the longest cycle. The
  // bus itself taking no time, the clock shows the wait alone.
  scoped_bus_timing unpaced(no_pauses);
  sim.access_ns = 0;
  sim.chip.write_cycle_us = 5000;
  const uint8_t b = 0x42;
  ASSERT_EQ(page_write(&b, 0x300, 1), 1);
  const uint64_t t0 = clock_now_ms();
  EXPECT_EQ(ack_poll(0x300), 1);
  EXPECT_EQ(clock_now_ms() - t0, 5u);
  sim.chip.cycle_never_ends = true;  // from the next write on
  power_off();
  power_on();
  ASSERT_EQ(page_write(&b, 0x301, 1), 1);
  const uint64_t t1 = clock_now_ms();
  EXPECT_EQ(ack_poll(0x301), 0);
  EXPECT_EQ(clock_now_ms() - t1, poll_limit_ms);
}

TEST_F(sim_test, a_sequential_read_runs_on_over_pages_and_blocks_and_wraps_at_2048) {
  struct read_case {
    const char* name;
    unsigned address;
    std::vector<unsigned> from;  // the addresses the bytes come from
  };
  const read_case cases[] = {
      {"over a page boundary", 0x10E, {0x10E, 0x10F, 0x110, 0x111}},
      {"over a block boundary", 0x1FE, {0x1FE, 0x1FF, 0x200}},
      {"round from the last byte to the first", 0x7FD, {0x7FD, 0x7FE, 0x7FF, 0x000, 0x001}},
      {"a single byte", 0x5A5, {0x5A5}},
  };
  sim.chip.memory = marked_memory();
  for (const read_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> got(c.from.size());
    ASSERT_EQ(sequential_read(got.data(), c.address, unsigned(got.size())), 1);
    std::vector<uint8_t> want;
    for (unsigned a : c.from) want.push_back(sim.chip.memory[a]);
    EXPECT_EQ(got, want);
    // The counter stands after the last byte read.
    uint8_t next = 0;
    const unsigned after = (c.from.back() + 1) % eeprom_24c16::size;
    ASSERT_EQ(current_read(after, next), 1);
    EXPECT_EQ(next, sim.chip.memory[after]);
  }
}

TEST_F(sim_test, an_untimed_radio_answers_as_the_timed_one_and_takes_no_time) {
  // Without pauses the bus breaks the 100 kHz rules at once: a timed radio counts that and moves
  // the clock on by every access; an untimed one does neither and still gives the same bytes.
  scoped_bus_timing unpaced(no_pauses);
  sim.chip.memory = marked_memory();
  std::vector<uint8_t> timed(40), untimed(40);
  const uint64_t t0 = clock_now_ns();
  ASSERT_EQ(sequential_read(timed.data(), 0x1F8, unsigned(timed.size())), 1);
  EXPECT_GT(clock_now_ns(), t0);
  const unsigned long broken = sim.timing.total();
  EXPECT_GT(broken, 0u);

  sim.timed = false;
  const uint64_t t1 = clock_now_ns();
  ASSERT_EQ(sequential_read(untimed.data(), 0x1F8, unsigned(untimed.size())), 1);
  EXPECT_EQ(clock_now_ns(), t1);
  EXPECT_EQ(sim.timing.total(), broken);
  EXPECT_EQ(untimed, timed);
  EXPECT_EQ(untimed, std::vector<uint8_t>(&sim.chip.memory[0x1F8], &sim.chip.memory[0x1F8 + 40]));

  // The write cycle still runs, on the program's own waits alone.
  const uint8_t page[3] = {0x11, 0x22, 0x33};
  ASSERT_EQ(page_write(page, 0x404, sizeof page), 1);
  uint8_t v = 0;
  EXPECT_EQ(current_read(0x404, v), 0) << "answered inside its write cycle";
  delay_ms(5);
  ASSERT_EQ(current_read(0x404, v), 1);
  EXPECT_EQ(sim.chip.memory[0x406], 0x33);
}

// ---- the trace, decoded by sigrok ----------------------------------------------------------

std::string run(const std::string& command) {
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// The lines of `text` that contain `part`.
std::vector<std::string> lines_of(const std::string& text, const std::string& part) {
  std::vector<std::string> v;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find('\n', i);
    if (j == std::string::npos) j = text.size();
    std::string line = text.substr(i, j - i);
    if (line.find(part) != std::string::npos) v.push_back(line);
    i = j + 1;
  }
  return v;
}

TEST_F(sim_test, the_vcd_trace_of_a_block_write_and_read_decodes_as_i2c) {
  if (run("command -v sigrok-cli").empty()) GTEST_SKIP() << "sigrok-cli is not installed";
  temp_dir dir{"rmp-sim"};
  fs::path vcd = dir.path / "bus.vcd";
  std::string error;
  ASSERT_TRUE(sim.trace.open(vcd.string(), error)) << error;
  const uint8_t block[2] = {0xA1, 0x45};
  ASSERT_EQ(block_write(block, 1768, 2), 1);  // channel 199's block
  ASSERT_EQ(block_write(block, 176, 1), 1);   // channel 0's
  uint8_t back[2] = {};
  ASSERT_EQ(block_read(back, 1768, 2), 1);
  sim.trace.close();

  const std::string decoded = run("sigrok-cli -I vcd -i " + vcd.string() +
                                  " -P i2c:scl=SCL:sda=SDA:address_format=unshifted"
                                  " -A i2c=address-read:address-write:data-read:data-write 2>&1");
  // Each byte: write it, then read it back by a dummy write and a repeated start.
  auto written = [](const char* dev, const char* low, const char* data, const char* rdev) {
    return std::vector<std::string>{
        std::string("i2c-1: Address write: ") + dev, std::string("i2c-1: Data write: ") + low,
        std::string("i2c-1: Data write: ") + data,   std::string("i2c-1: Address write: ") + dev,
        std::string("i2c-1: Data write: ") + low,    std::string("i2c-1: Address read: ") + rdev,
        std::string("i2c-1: Data read: ") + data};
  };
  auto read = [](const char* dev, const char* low, const char* data, const char* rdev) {
    return std::vector<std::string>{
        std::string("i2c-1: Address write: ") + dev, std::string("i2c-1: Data write: ") + low,
        std::string("i2c-1: Address read: ") + rdev, std::string("i2c-1: Data read: ") + data};
  };
  std::vector<std::string> expected;
  for (auto part : {written("AC", "E8", "A1", "AD"), written("AC", "E9", "45", "AD"),
                    written("A0", "B0", "A1", "A1"), read("AC", "E8", "A1", "AD"),
                    read("AC", "E9", "45", "AD")})
    expected.insert(expected.end(), part.begin(), part.end());
  // Addresses and data only; the decoder's Write and Read lines just repeat the direction.
  std::vector<std::string> transfers;
  for (const std::string& line : lines_of(decoded, "i2c-1: "))
    if (line.find(": Address ") != std::string::npos || line.find(": Data ") != std::string::npos)
      transfers.push_back(line);
  EXPECT_EQ(transfers, expected) << decoded;

  // The EEPROM decoder sees byte writes and random reads (addresses are the low 8 bits).
  const std::string ops =
      run("sigrok-cli -I vcd -i " + vcd.string() +
          " -P i2c:scl=SCL:sda=SDA:address_format=unshifted,eeprom24xx:chip=generic"
          " -A eeprom24xx=ops 2>&1");
  EXPECT_EQ(lines_of(ops, "eeprom24xx-1: "), (std::vector<std::string>{
                               "eeprom24xx-1: Byte write (addr=E8, 1 byte): A1",
                               "eeprom24xx-1: Random access read (addr=E8, 1 byte): A1",
                               "eeprom24xx-1: Byte write (addr=E9, 1 byte): 45",
                               "eeprom24xx-1: Random access read (addr=E9, 1 byte): 45",
                               "eeprom24xx-1: Byte write (addr=B0, 1 byte): A1",
                               "eeprom24xx-1: Random access read (addr=B0, 1 byte): A1",
                               "eeprom24xx-1: Random access read (addr=E8, 1 byte): A1",
                               "eeprom24xx-1: Random access read (addr=E9, 1 byte): 45",
                           }))
      << ops;
}

}  // namespace
