// The radio commands without the screen, run in-process on the simulated radio as `rmp` runs
// them: each command's standard output, standard error and exit status, what the radio's image
// holds afterwards, the backups and the history, and the round trip backup - write - restore with
// faults on the bus.
#include "app/batch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include <utility>

#include "app/options.h"
#include "files/chanfile.h"
#include "model/channel.h"
#include "radio/commands.h"
#include "radio/fastwrite.h"
#include "platform/clock.h"
#include "platform/fileio.h"
#include "platform/filelock.h"
#include "sim/sim.h"
#include "ordinary_user.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using image = std::array<uint8_t, eeprom_24c16::size>;

const fs::path golden = fs::path(RMP_SOURCE_DIR) / "tests/fixtures/golden.rmp";

// Bytes the EEPROM receives: three per random read (device, word, device with the read bit),
// six per verified write (device, word, data, then the read-back). The compatible way first reads
// the two information blocks (144 bytes) byte by byte; a write then reads all 2048 for its backup
// in one sequential read (three address bytes) and asks whether the radio still answers (one).
// The fast Write starts with that read and takes the information blocks from it.
constexpr long preparing = 3 * 144;
constexpr long backup_read = 3 + 1;
constexpr long for_ever = 1L << 30;
constexpr long reading_channel(int n) { return 3 * (144 + 8 * n); }
constexpr long writing_channel(int n) { return preparing + backup_read + 6 * (144 + 8 * n); }

image empty_radio(int capacity_code_low = -1) {
  image m = sim_radio::empty_image();
  if (capacity_code_low >= 0) {
    m[6] = 0x00;
    m[7] = uint8_t(capacity_code_low);
  }
  return m;
}

std::string bytes_of(const image& m) { return std::string(m.begin(), m.end()); }

// The first address at which two images differ, -1 when they are equal (a whole image in a
// failure message says nothing).
long first_difference(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return long(std::min(a.size(), b.size()));
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return long(i);
  return -1;
}

std::string stream_text(std::FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

struct batch_run {
  int status;
  std::string out, err;
  unsigned long claims = 0;  // how often the command claimed the radio's port
};

options parse(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>("rmp")};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  return parse_options(int(argv.size()), argv.data());
}

struct batch_fixture : ::testing::Test {
  temp_dir tmp{"rmp-batch"};
  temp_state_home state;
  fs::path radio = tmp.path / "radio.img";
  bool make_missing = true;  // false: a missing image is left for the command to make, as rmp does

  void SetUp() override { set_virtual_clock(true); }
  void TearDown() override {
    sim_close();
    set_virtual_clock(false);
    fio_clear_failures();
    compatible_write = false;
  }

  void put_radio(const image& m) { write_file(radio, bytes_of(m)); }
  std::string radio_now() const { return read_file(radio); }
  // golden.rmp in the table and the settings, an empty radio opened as the simulated one: the
  // radio's bytes before a command.
  std::string golden_before_an_empty_radio() {
    put_radio(empty_radio());
    std::string error;
    EXPECT_TRUE(sim_open(radio.string(), error)) << error;
    EXPECT_EQ(load_channel_file(golden.c_str()), load_result::ok);
    commit_channel_settings();
    return radio_now();
  }

  std::set<std::string> backups() const {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(state.backups(), ec))
      names.insert(e.path().filename().string());
    return names;
  }

  // `args` with "{dir}" standing for the temporary directory; `arm` sets faults on the radio
  // before the command runs; `input` is what the terminal answers.
  batch_run run(std::vector<std::string> args, const std::function<void(sim_radio&)>& arm = {},
                const std::string& input = "") {
    for (std::string& a : args)
      if (size_t at = a.find("{dir}"); at != std::string::npos)
        a.replace(at, 5, tmp.path.string());
    const options o = parse(args);
    EXPECT_EQ(o.error, "");
    compatible_write = o.compatible_write;  // as main sets it
    std::string error;
    EXPECT_TRUE(sim_open(radio.string(), error, make_missing)) << error;
    if (arm) arm(*sim_instance());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::FILE* in = std::tmpfile();
    std::fputs(input.c_str(), in);
    std::rewind(in);
    batch_streams io{out, err, in, false, sim_reconnect};
    batch_run r{run_batch(o, io), "", ""};
    r.claims = sim_instance()->claims;
    std::fclose(in);
    sim_close();
    r.out = stream_text(out);
    r.err = stream_text(err);
    return r;
  }
};

// A channel file the reader refuses at line 40 (channel 004's frequency).
std::string refused_file() {
  std::string text = read_file(golden);
  const size_t at = text.find("145.7375");
  text.replace(at, 8, "14x.7375");
  return text;
}

// ---- each command: its output, its status and what the radio holds afterwards ---------------

struct command_case {
  const char* name;
  std::vector<std::string> args;
  int capacity_code_low;  // -1: the empty 200-channel radio; else a capacity code 0x00 nn
  std::function<void(sim_radio&)> arm;
  int status;
  const char* out;      // a regular expression for the whole of standard output
  const char* err;      // a text standard error must hold; empty: anything
  bool radio_changed;   // the image differs from what it was before
  bool backup_kept;     // a new backup is in the state directory
};

TEST_F(batch_fixture, EachCommandsOutputAndStatus) {
  write_file(tmp.path / "refused.rmp", refused_file());
  write_file(tmp.path / "short.img", std::string(2047, '\xA5'));
  image no_check = sim_radio::empty_image();
  no_check[0] = 0x5A;
  write_file(tmp.path / "nocheck.img", bytes_of(no_check));
  image other = sim_radio::empty_image();
  other[200] = 0x12;  // a byte of channel 3's block
  write_file(tmp.path / "other.img", bytes_of(other));
  fs::create_directory(tmp.path / "adir");
  ASSERT_EQ(::mkfifo((tmp.path / "fifo").c_str(), 0600), 0);
  const std::string g = golden.string();
  auto absent = [](sim_radio& r) { r.radio_present = false; };
  auto nack_write_57 = [](sim_radio& r) {
    r.chip.nack_at_byte = writing_channel(57);
    r.chip.nack_count = for_ever;
  };
  auto stops_in_backup = [](sim_radio& r) {
    r.chip.power_lost_at_sent = 100;  // half-way through the sequential read, on every try
  };
  auto nack_restoring = [](sim_radio& r) {
    r.chip.nack_at_byte = backup_read;  // the first byte written back
    r.chip.nack_count = for_ever;
  };
  // The first byte after the backup: the information block's page, or the compatible way's
  // first byte of it (its information blocks read byte by byte first).
  auto nack_info_page = [](sim_radio& r) {
    r.chip.nack_at_byte = backup_read;
    r.chip.nack_count = for_ever;
  };
  auto nack_info_byte = [](sim_radio& r) {
    r.chip.nack_at_byte = preparing + backup_read;
    r.chip.nack_count = for_ever;
  };
  auto nack_read_7 = [](sim_radio& r) {
    r.chip.nack_at_byte = reading_channel(7);
    r.chip.nack_count = for_ever;
  };

  const command_case cases[] = {
      {"write a good file", {"--write", g}, -1, {}, 0,
       R"(radio 1: done \(backup \d{8}-\d{6}\.img\)\n)", "Resetting Radio", true, true},
      {"write a file the reader refuses", {"--write", "{dir}/refused.rmp"}, -1, {}, 1, "",
       "Bad Frequency; Line 40", false, false},
      {"write a file that is not there", {"--write", "{dir}/none.rmp"}, -1, {}, 1, "",
       "none.rmp: File Not Found or Cannot Open File", false, false},
      {"write to no radio", {"--write", g}, -1, absent, 1,
       "radio 1: The Unit is Not Responding\n", "The Unit is Not Responding", false, false},
      {"write, no acknowledge at channel 57", {"--write", g, "--compatible-write"}, -1,
       nack_write_57, 1,
       "radio 1: Write Operation Failed; Channel 57\n", "Write Operation Failed; Channel 57",
       true, true},
      // Either way the failure shows under the stage it happened in.
      {"write, the information block not acknowledged", {"--write", g}, -1, nack_info_page, 1,
       "radio 1: Information Block Write Failed\n",
       "rmp: Writing Information Blocks ...\nrmp: Information Block Write Failed\n", false,
       true},
      {"write byte by byte, the information block not acknowledged",
       {"--write", g, "--compatible-write"}, -1, nack_info_byte, 1,
       "radio 1: Information Block Write Failed\n",
       "rmp: Writing Information Blocks ...\nrmp: Information Block Write Failed\n", false,
       true},
      {"write, the radio stops answering during the backup", {"--write", g}, -1, stops_in_backup,
       1, "radio 1: Backup Read Failed; Radio Not Changed\n",
       "Backup Read Failed; Radio Not Changed", false, false},
      {"write to a 40-channel radio, a row past its capacity", {"--write", g}, 0x39, {}, 1,
       "radio 1: Channel 199 exceeds the maximum channel capacity of your radio \\(40 "
       "channels\\)\n",
       "Channel 199 exceeds", false, false},
      {"verify a file the radio does not hold", {"--verify", g}, -1, {}, 1,
       "channel 000: radio not in use, file 145.5000 00.0000 None\n"
       "channel 001: radio not in use, file 145.6000 -00.6000 Tone 88.5\n"
       "channel 002: radio not in use, file 145.6250 -00.6000 T/TSQ 100.0\n"
       "channel 003: radio not in use, file 145.6125 -00.6000 Tone 136.5\n"
       "channel 004: radio not in use, file 145.7375 -00.6000 T/TSQ 67.0\n"
       "channel 005: radio not in use, file 145.7750 -00.6000 Tone 250.3\n"
       "channel 007: radio not in use, file 130.0000 \\+15.9900 T/TSQ 67.0\n"
       "channel 199: radio not in use, file 173.9950 -00.0100 None\n"
       "setting LCD Display: radio Channel, file Frequency\n(setting .*\n)*",
       "", false, false},
      {"verify a file the reader refuses", {"--verify", "{dir}/refused.rmp"}, -1, absent, 1, "",
       "Bad Frequency; Line 40", false, false},
      {"write a file that is not there", {"--write", "{dir}/none.rmp"}, -1, {}, 1, "",
       "none.rmp: File Not Found or Cannot Open File (No such file or directory)", false, false},
      {"verify with no radio", {"--verify", g}, -1, absent, 1, "", "The Unit is Not Responding",
       false, false},
      {"read", {"--read", "{dir}/out.rmp"}, -1, {}, 0, "", "Reading channels", false, false},
      {"read, no acknowledge at channel 7", {"--read", "{dir}/out.rmp", "--compatible-write"},
       -1, nack_read_7, 1, "",
       "Read Operation Failed; Channel 7", false, false},
      {"read from no radio", {"--read", "{dir}/out.rmp"}, -1, absent, 1, "",
       "The Unit is Not Responding", false, false},
      {"read into a directory that does not exist", {"--read", "{dir}/gone/out.rmp"}, -1, {}, 1,
       "", "gone/out.rmp: Cannot Open File For Output (no such directory)", false, false},
      {"info of a 40-channel radio", {"--info"}, 0x39, {}, 0,
       "Channels: 40\nLCD Display: Channel\nProtect: Yes\n", "", false, false},
      {"info from no radio", {"--info"}, -1, absent, 1, "", "The Unit is Not Responding", false,
       false},
      {"backup", {"--backup", "{dir}/kept.img"}, -1, {}, 0, "", "Backing Up Radio", false,
       false},
      {"backup into a directory", {"--backup", "{dir}/adir"}, -1, {}, 1, "", "is a directory",
       false, false},
      {"backup into a FIFO", {"--backup", "{dir}/fifo"}, -1, {}, 1, "", "not a regular file",
       false, false},
      {"backup from no radio", {"--backup", "{dir}/kept.img"}, -1, absent, 1, "",
       "The Unit is Not Responding", false, false},
      {"restore an image of the wrong size", {"--restore", "{dir}/short.img"}, -1, {}, 1, "",
       "short.img: not a 2048-byte EEPROM image", false, false},
      {"restore an image without the check byte", {"--restore", "{dir}/nocheck.img"}, -1, {}, 1,
       "", "check byte 0x5A, not 0xA5", false, false},
      {"restore a directory", {"--restore", "{dir}/adir"}, -1, {}, 1, "", "is a directory", false,
       false},
      {"restore a FIFO", {"--restore", "{dir}/fifo"}, -1, {}, 1, "", "not a regular file", false,
       false},
      {"restore", {"--restore", "{dir}/other.img"}, -1, {}, 0,
       R"(radio 1: done \(backup \d{8}-\d{6}(-\d+)?\.img\)\n)", "Restoring", true, true},
      {"restore, no acknowledge writing back", {"--restore", "{dir}/other.img"}, -1,
       nack_restoring, 1, "radio 1: Restore Failed; Byte 200\n", "Restore Failed; Byte 200",
       false, true},
      {"restore byte by byte, no acknowledge writing back",
       {"--restore", "{dir}/other.img", "--compatible-write"}, -1, nack_restoring, 1,
       "radio 1: Restore Failed; Byte 200\n", "Restore Failed; Byte 200", false, true},
      {"restore to no radio", {"--restore", "{dir}/other.img"}, -1, absent, 1,
       "radio 1: The Unit is Not Responding\n", "", false, false},
  };
  for (const command_case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(tmp.path / "out.rmp");
    fs::remove(tmp.path / "kept.img");
    const image before = empty_radio(c.capacity_code_low);
    put_radio(before);
    const auto backups_before = backups();
    const batch_run r = run(c.args, c.arm);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(std::regex_match(r.out, std::regex(c.out))) << r.out;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(radio_now() != bytes_of(before), c.radio_changed);
    EXPECT_EQ(backups() != backups_before, c.backup_kept);
    // An output file appears only when its command succeeded.
    if (c.args[0] == "--read" || c.args[0] == "--backup") {
      std::string path = c.args[1];
      path.replace(0, 5, tmp.path.string());
      EXPECT_EQ(fs::is_regular_file(path), c.status == 0);
    }
  }
}

// A restore's history, byte by byte and by pages: the started line already names the capacity of
// the radio being restored (here one of 40 channels), as its last line does.
TEST_F(batch_fixture, RestoreHistoryNamesTheCapacityFromTheStart) {
  image other = empty_radio(0x39);
  other[200] = 0x42;
  write_file(tmp.path / "other.img", bytes_of(other));
  for (bool compatible : {false, true}) {
    SCOPED_TRACE(compatible ? "compatible" : "fast");
    fs::remove(state.history());
    put_radio(empty_radio(0x39));
    std::vector<std::string> args = {"--restore", "{dir}/other.img"};
    if (compatible) args.push_back("--compatible-write");
    const batch_run r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string log = read_file(state.history());
    const std::regex line(R"([^\t]*\trestore\t[^\t]*\t([^\t]*)\t([^\t]*)\t[^\t]*\n)");
    std::vector<std::pair<std::string, std::string>> lines;
    for (std::sregex_iterator m(log.begin(), log.end(), line), end; m != end; ++m)
      lines.emplace_back((*m)[1], (*m)[2]);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"40 channels", "started"}, {"40 channels", "done"}};
    EXPECT_EQ(lines, expected) << log;
  }
}

// --read onto a full disk: the message names the file and the cause, and no file is left, for a
// channel file and a CSV list alike.
TEST_F(batch_fixture, ReadOntoAFullDiskNamesTheFileAndTheCause) {
  put_radio(empty_radio());
  for (const char* name : {"out.rmp", "out.csv"}) {
    SCOPED_TRACE(name);
    const fs::path out = tmp.path / name;
    fio_inject_failure(fio_op::write, ENOSPC, 1);
    const batch_run r = run({"--read", "{dir}/" + std::string(name)});
    fio_clear_failures();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("rmp: " + out.string() +
                         ": Write Error; File Not Saved (No space left on device)\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

// A file the command cannot use is refused before the radio is touched: the port is never
// claimed.
TEST_F(batch_fixture, FilesAreCheckedBeforeTheRadioIsTouched) {
  write_file(tmp.path / "refused.rmp", refused_file());
  write_file(tmp.path / "short.img", std::string(100, '\xA5'));
  fs::create_directory(tmp.path / "adir");
  const std::vector<std::vector<std::string>> cases = {
      {"--write", "{dir}/refused.rmp"}, {"--verify", "{dir}/refused.rmp"},
      {"--write", "{dir}/none.rmp"},    {"--verify", "{dir}/adir"},
      {"--restore", "{dir}/short.img"}, {"--restore", "{dir}/adir"},
      {"--read", "{dir}/gone/x.rmp"},   {"--read", "{dir}/adir"},
      {"--backup", "{dir}/adir"},       {"--backup", "{dir}/gone/x.img"},
  };
  put_radio(empty_radio());
  for (const auto& args : cases) {
    const batch_run r = run(args);
    EXPECT_EQ(r.status, 1) << args[0] << " " << args[1];
    EXPECT_EQ(r.claims, 0u) << args[0] << " " << args[1];
  }
  // The same commands with files they can use do claim it.
  EXPECT_EQ(run({"--verify", golden.string()}).claims, 1u);

  // A missing image is made by the command that reaches the radio, not by one refused before.
  fs::remove(radio);
  make_missing = false;
  for (const auto& args : cases) {
    EXPECT_EQ(run(args).status, 1) << args[0] << " " << args[1];
    EXPECT_FALSE(fs::exists(radio)) << args[0] << " " << args[1] << " made the image";
  }
  const batch_run info = run({"--info"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(radio_now(), bytes_of(empty_radio()));
}

// The radio's image on a full file system (a small tmpfs, filled up): the commands that only
// read it succeed, and so does a Write, whose bytes go into the image's own blocks. Mounting
// needs root; a child with mounts of its own does it, and the test is skipped (saying so) where
// that is not possible.
TEST_F(batch_fixture, AnImageOnAFullFileSystem) {
  const fs::path mnt = tmp.path / "full";
  fs::create_directory(mnt);
  const std::string got = in_child(false, [&]() -> std::string {
    if (std::string why = mount_private_tmpfs(mnt, "size=64k"); !why.empty()) return why;
    radio = mnt / "radio.img";
    put_radio(empty_radio());
    std::FILE* filler = std::fopen((mnt / "filler").c_str(), "wb");
    if (!filler) return "no filler";
    std::setvbuf(filler, nullptr, _IONBF, 0);
    while (std::fputc('x', filler) != EOF) {
    }
    std::fclose(filler);
    std::string said;
    const std::vector<std::vector<std::string>> commands = {
        {"--info"}, {"--read", "{dir}/out.rmp"}, {"--backup", "{dir}/out.img"},
        {"--verify", golden.string()}, {"--write", golden.string()},
        {"--verify", golden.string()}};
    for (const auto& args : commands) {
      const batch_run r = run(args);
      said += args[0] + ": " + std::to_string(r.status) + "\n";
    }
    return said;
  }, 60);
  if (got.rfind("skip: ", 0) == 0) GTEST_SKIP() << got;
  EXPECT_EQ(got, "--info: 0\n--read: 0\n--backup: 0\n--verify: 1\n--write: 0\n--verify: 0\n");
}

// The files the commands leave: --read writes the radio's table as a channel file, --backup the
// radio's bytes, --restore puts an image's bytes into the radio.
TEST_F(batch_fixture, ReadBackupAndRestoreCarryTheRadiosBytes) {
  put_radio(empty_radio());
  ASSERT_EQ(run({"--write", golden.string()}).status, 0);
  ASSERT_EQ(run({"--read", "{dir}/out.rmp"}).status, 0);
  EXPECT_EQ(read_file(tmp.path / "out.rmp"), read_file(golden));

  const std::string written = radio_now();
  ASSERT_EQ(run({"--backup", "{dir}/kept.img"}).status, 0);
  EXPECT_EQ(first_difference(read_file(tmp.path / "kept.img"), written), -1);

  put_radio(empty_radio());
  ASSERT_EQ(run({"--restore", "{dir}/kept.img"}).status, 0);
  EXPECT_EQ(first_difference(radio_now(), written), -1);
}

// Verify after a write of the same file finds nothing; after one channel and one setting of
// the file are edited it lists exactly those.
TEST_F(batch_fixture, VerifyAfterWrite) {
  put_radio(empty_radio());
  ASSERT_EQ(run({"--write", golden.string()}).status, 0);
  batch_run same = run({"--verify", golden.string()});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");

  std::string text = read_file(golden);
  const std::string row2 = "145.6250  \xB3 -00.6000 \xB3 T/TSQ \xB3 100.0";
  const std::string row2_none = "145.6250  \xB3 -00.6000 \xB3 None  \xB3 None ";
  text.replace(text.find(row2), row2.size(), row2_none);
  text.replace(text.find("Beep sound: off"), 15, "Beep sound: on");
  write_file(tmp.path / "edited.rmp", text);
  const std::string radio_before = radio_now();
  batch_run edited = run({"--verify", "{dir}/edited.rmp"});
  EXPECT_EQ(edited.status, 1);
  EXPECT_EQ(edited.out,
            "channel 002: radio 145.6250 -00.6000 T/TSQ 100.0, file 145.6250 -00.6000 None\n"
            "setting Beep sound: radio off, file on\n");
  EXPECT_EQ(first_difference(radio_now(), radio_before), -1);  // verify only reads
}

// Verify compares what the radio holds: a value a Read would bring into a channel file's range
// is a difference, not a match with the file's nearest value.
TEST_F(batch_fixture, VerifyShowsValuesTheFileCannotHold) {
  constexpr size_t dtmf = 48;  // the DTMF information block
  const struct {
    const char* name;
    size_t at;
    char byte;
    std::string line_start, line_end;
  } cases[] = {
      {"a timer of 480 s", dtmf + 21, 16, "setting PTT time out timer: radio 480sec, file 450sec", ""},
      {"the longest timer", dtmf + 21, char(255), "setting PTT time out timer: radio 7650sec, file 450sec", ""},
      {"a self code digit above 9", dtmf + 1, char(0xA3), "setting Self code: radio 1A3, file 123", ""},
      {"an environmental code digit above 9", dtmf + 3, char(0xF7),
       "setting Environmental code: radio 9F7, file 987", ""},
      {"an ANI code counting 30 digits", dtmf + 15, 30, "setting ANI memory: radio 911",
       " (30 digits), file 911"},
      {"dial memory 7 counting 25 digits", dtmf + 8, 25, "setting Auto dialer memory 7: radio CD",
       " (25 digits), file CD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put_radio(empty_radio());
    ASSERT_EQ(run({"--write", golden.string()}).status, 0);
    std::string bytes = radio_now();
    bytes[c.at] = c.byte;
    write_file(radio, bytes);
    const batch_run r = run({"--verify", golden.string()});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    const std::string line = r.out.substr(0, r.out.size() - 1);
    EXPECT_TRUE(line.starts_with(c.line_start)) << line;
    EXPECT_TRUE(line.ends_with(c.line_end.empty() ? c.line_start : c.line_end)) << line;
    EXPECT_EQ(radio_now(), bytes);  // verify only reads
  }
}

// CSV lists by name and by content: --read OUT.csv writes the list, --write of a list writes its
// channels and leaves the radio its own settings (a list has none), --verify compares channels.
TEST_F(batch_fixture, ChannelListsAsCsv) {
  put_radio(empty_radio());
  ASSERT_EQ(run({"--write", golden.string()}).status, 0);
  ASSERT_EQ(run({"--read", "{dir}/out.csv"}).status, 0);
  const std::string csv = read_file(tmp.path / "out.csv");
  ASSERT_EQ(csv.rfind("Location,", 0), 0u) << csv.substr(0, 80);
  EXPECT_NE(csv.find("145.625000"), std::string::npos);

  // The same list verifies against the radio it came from: channels only.
  batch_run same = run({"--verify", "{dir}/out.csv"});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");

  // A radio with other settings takes the list's channels and keeps its settings.
  put_radio(empty_radio());
  const std::string settings_before = radio_now().substr(0, 176);
  batch_run written = run({"--write", "{dir}/out.csv"});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(radio_now().substr(0, 176), settings_before) << "the radio's settings were replaced";
  ASSERT_EQ(run({"--read", "{dir}/again.csv"}).status, 0);
  EXPECT_EQ(read_file(tmp.path / "again.csv"), csv);

  // A list the reader refuses is said, and the radio is not claimed.
  write_file(tmp.path / "bad.csv", "Location,Frequency\n1,\"145.5\n");
  batch_run bad = run({"--write", "{dir}/bad.csv"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.claims, 0u);
  EXPECT_NE(bad.err.find("bad.csv"), std::string::npos) << bad.err;
}

// The history: a line when a write has kept its backup and is about to change the radio
// ("started", so a write killed half-way still leaves a trace) and one at its end, with the time,
// the file, the capacity, the result and the backup, for writes that worked and those that did
// not. The result is the first cause, the same words as the command's result line.
TEST_F(batch_fixture, HistoryLinesPerWrite) {
  put_radio(empty_radio());
  std::vector<std::string> result_lines;
  auto write = [&](const std::vector<std::string>& args, const std::function<void(sim_radio&)>& arm,
                   int status) {
    const batch_run r = run(args, arm);
    EXPECT_EQ(r.status, status) << r.err;
    result_lines.push_back(r.out);
  };
  const std::string g = golden.string();
  write({"--write", g}, {}, 0);
  write({"--write", g, "--compatible-write"},
        [](sim_radio& r) {
          r.chip.nack_at_byte = writing_channel(3);
          r.chip.nack_count = for_ever;
        },
        1);
  write({"--write", g}, [](sim_radio& r) { r.radio_present = false; }, 1);
  {
    // Another program holds the radio: its port is the cause, not a radio that did not answer.
    file_claim other;
    std::string error;
    ASSERT_EQ(claim_file(radio.string(), other, error), claim_result::claimed) << error;
    write({"--write", g}, {}, 1);
  }
  const std::regex line(R"((\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)\t([a-z]+)\t([^\t]*)\t([^\t]*)\t([^\t]*)\t([^\t]*))");
  std::vector<std::vector<std::string>> lines;
  const std::string log = read_file(state.history());
  size_t at = 0;
  for (size_t end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
    std::smatch m;
    const std::string l = log.substr(at, end - at);
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    lines.push_back({m[2], m[3], m[4], m[5], m[6]});
  }
  const std::string in_use = radio.string() + ": Simulated Radio In Use by Another Program";
  const std::vector<std::vector<std::string>> expected = {
      {"write", g, "200 channels", "started", lines.size() > 0 ? lines[0][4] : ""},
      {"write", g, "200 channels", "done", lines.size() > 0 ? lines[0][4] : ""},
      {"write", g, "200 channels", "started", lines.size() > 2 ? lines[2][4] : ""},
      {"write", g, "200 channels", "Write Operation Failed; Channel 3",
       lines.size() > 2 ? lines[2][4] : ""},
      {"write", g, "-", "The Unit is Not Responding", "-"},
      {"write", g, "-", in_use, "-"},
  };
  EXPECT_EQ(lines, expected) << log;
  ASSERT_EQ(lines.size(), expected.size());
  EXPECT_TRUE(backups().count(lines[0][4])) << lines[0][4];
  EXPECT_TRUE(backups().count(lines[2][4])) << lines[2][4];
  EXPECT_NE(lines[0][4], lines[2][4]);
  ASSERT_EQ(result_lines.size(), 4u);
  EXPECT_EQ(result_lines[0], "radio 1: done (backup " + lines[1][4] + ")\n");
  for (size_t i = 1; i < 4; ++i)
    EXPECT_EQ(result_lines[i], "radio 1: " + lines[i + 2][3] + "\n");
}

// A name with a line end or a tab stays on one line of the history, in its own field.
TEST_F(batch_fixture, AFileNameWithALineEndKeepsTheHistoryOneLinePerEntry) {
  put_radio(empty_radio());
  const fs::path odd = tmp.path / "two\nlines\tand a tab.rmp";
  fs::copy_file(golden, odd);
  ASSERT_EQ(run({"--write", odd.string()}).status, 0);
  const std::string log = read_file(state.history());
  ASSERT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
    EXPECT_EQ(std::count(log.begin() + long(at), log.begin() + long(end), '\t'), 5);
  EXPECT_NE(log.find("two\\012lines\\011and a tab.rmp"), std::string::npos) << log;
}

// A backup that cannot be stored (the disk is full) keeps the Write from starting.
TEST_F(batch_fixture, FullDiskWhileStoringTheBackup) {
  put_radio(empty_radio());
  const std::string before = radio_now();
  fs::create_directories(state.backups());
  fio_inject_failure(fio_op::write, ENOSPC, 1);
  const batch_run r = run({"--write", golden.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Backup Not Stored (No space left on device); Radio Not Changed"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(first_difference(radio_now(), before), -1);
  EXPECT_TRUE(backups().empty());
}

// With the state directory's disk full, the backup is what stopped the write: the result line
// names it, not the history line that could not be added after it.
TEST_F(batch_fixture, AFullStateDirectoryNamesTheBackupAsTheCause) {
  put_radio(empty_radio());
  const std::string before = radio_now();
  fs::create_directories(state.backups());
  fio_inject_failure(fio_op::write, ENOSPC, 1000);
  const batch_run r = run({"--write", golden.string()});
  fio_clear_failures();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "radio 1: Backup Not Stored (No space left on device); Radio Not Changed\n");
  EXPECT_NE(r.err.find("History Not Written"), std::string::npos) << r.err;
  EXPECT_EQ(first_difference(radio_now(), before), -1);
}

// The state directory taken away while a Write runs, once the backup is kept and the start line
// written: the Write goes on, the directory is made again for the end line, or, where it cannot
// be made, the end line's failure is said. The fast and the compatible way alike.
TEST_F(batch_fixture, AStateDirectoryThatVanishesDuringAWrite) {
  struct progress_then : progress_sink {
    std::function<void()> at_writing;  // runs once, as the channels' writing begins
    void phase(radio_phase p) override {
      if (p == radio_phase::writing && at_writing) std::exchange(at_writing, {})();
    }
    void done(int, int) override {}
  };
  struct said : message_sink {
    std::vector<std::string> lines;
    void message(const char* text) override { lines.emplace_back(text); }
    void capacity_exceeded(int, int) override { lines.emplace_back("capacity"); }
  };
  const fs::path state_dir = state.dir.path / "rmp";
  struct vanishing {
    const char* what;
    std::function<void()> take_away;
    std::string message;  // what is said of the end line; empty when it was written
  };
  const vanishing cases[] = {
      {"the whole state home removed", [&] { fs::remove_all(state.dir.path); }, ""},
      {"the directory removed", [&] { fs::remove_all(state_dir); }, ""},
      {"a file put in its place",
       [&] {
         fs::remove_all(state_dir);
         write_file(state_dir, "not a directory");
       },
       "History Not Written: " + state_dir.string() + "/: Not a directory"},
  };
  for (bool compatible : {false, true}) {
    for (const vanishing& v : cases) {
      SCOPED_TRACE(std::string(v.what) + (compatible ? ", compatible way" : ", fast way"));
      fs::remove_all(state.dir.path);
      fs::create_directories(state.dir.path);
      put_radio(empty_radio());
      std::string error;
      ASSERT_TRUE(sim_open(radio.string(), error)) << error;
      compatible_write = compatible;
      new_channel_list();
      replace_channel(7, "  007   \xB3 145.6250  \xB3 -00.6000 \xB3 Tone  \xB3 100.0");
      progress_then progress;
      bool started_line = false;
      progress.at_writing = [&] {
        started_line = read_file(state.history()).find("\tstarted\t") != std::string::npos;
        v.take_away();
      };
      said messages;
      std::string backup, result;
      EXPECT_EQ(write_radio(progress, messages, "t.rmp", &backup, &result), radio_result::done);
      sim_close();
      EXPECT_TRUE(started_line) << "the directory went before the write had begun";
      EXPECT_EQ(result, "done");
      EXPECT_FALSE(backup.empty());
      // The radio took the table either way.
      EXPECT_EQ(uint8_t(radio_now()[176 + 7 * 8 + 1]), 0x45);
      if (v.message.empty()) {
        EXPECT_TRUE(messages.lines.empty()) << messages.lines.front();
        const std::string log = read_file(state.history());
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_NE(log.find("\tt.rmp\t200 channels\tdone\t" + backup + "\n"), std::string::npos)
            << log;
        EXPECT_EQ(fs::status(state_dir).permissions() & fs::perms::all, fs::perms::owner_all);
      } else {
        EXPECT_EQ(messages.lines, std::vector<std::string>{v.message});
        EXPECT_TRUE(fs::is_regular_file(state_dir));
      }
    }
  }
}

// --repeat: one write per radio, the next radio's image taken from the file when the terminal
// answers; a radio that fails makes the whole run fail; q ends it.
TEST_F(batch_fixture, RepeatWritesOneRadioAfterAnother) {
  put_radio(empty_radio());
  const batch_run r = run({"--write", golden.string(), "--repeat"}, {}, "\n\nq\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex(R"((radio [123]: done \(backup [-\d]+\.img\)\n){3}3 radios, 0 failed\n)")))
      << r.out;
  EXPECT_NE(r.err.find("Connect the next radio and press Enter (q to quit)"), std::string::npos);
}

TEST_F(batch_fixture, RepeatCountsTheRadioThatFailed) {
  put_radio(empty_radio());
  // Between the radios the image file is replaced by a 40-channel radio's.
  const std::string forty = bytes_of(empty_radio(0x39));
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::FILE* in = std::tmpfile();
  std::fputs("\n", in);
  std::rewind(in);
  std::string error;
  ASSERT_TRUE(sim_open(radio.string(), error)) << error;
  batch_streams io{out, err, in, false, [&](std::string& why) {
                     write_file(radio, forty);
                     return sim_reconnect(why);
                   }};
  const int status = run_batch(parse({"--write", golden.string(), "--repeat"}), io);
  std::fclose(in);
  sim_close();
  const std::string o = stream_text(out), e = stream_text(err);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(std::regex_match(
      o, std::regex("radio 1: done \\(backup [-\\d]+\\.img\\)\n"
                    "radio 2: Channel 199 exceeds the maximum channel capacity of your radio "
                    "\\(40 channels\\)\n2 radios, 1 failed\n")))
      << o;
  EXPECT_EQ(first_difference(read_file(radio), forty), -1);  // the second radio was not written
}

// A stop asked for during a Write (SIGINT) leaves the radio switched off, says which channel was
// verified last and keeps the backup; one asked for during the backup read changes nothing. Both
// ways of writing: channel by channel, and the fast way page by page.
struct stopping_progress : progress_sink {
  radio_phase stop_in;
  int stop_at;
  radio_phase current = radio_phase::power_up;
  int number = -1;
  stopping_progress(radio_phase in, int at) : stop_in(in), stop_at(at) {}
  void phase(radio_phase p) override { current = p, number = -1; }
  void item(int n) override { number = n; }
  void done(int, int) override {}
  bool stop_requested() override { return current == stop_in && number + 1 >= stop_at; }
};
struct recorded_messages : message_sink {
  std::vector<std::string> lines;
  void message(const char* text) override { lines.emplace_back(text); }
  void capacity_exceeded(int, int) override { lines.emplace_back("capacity"); }
};

TEST_F(batch_fixture, StopAskedForDuringAWrite) {
  struct {
    bool compatible;
    radio_phase in;
    int at;
    const char* message;
    bool changed;
  } const cases[] = {
      {true, radio_phase::writing, 58, "Write Interrupted; Last Verified Channel 57", true},
      {true, radio_phase::writing, 0, "Write Interrupted; No Channel Verified", true},
      // The backup is one read: a stop asked for while it goes is taken at its end, before the
      // image is kept.
      {true, radio_phase::backup, 1, "Write Interrupted; Radio Not Changed", false},
      // The fast way stops between pages: golden.rmp changes the pages of channels 0-7 and
      // 198-199, so a stop asked for once channel 4's page is under way comes before the page
      // of channels 6-7.
      {false, radio_phase::writing, 5, "Write Interrupted; Last Verified Channel 5", true},
      // The information blocks go first, as the compatible way's do: a stop as the channels
      // begin comes after them, one asked for at once comes before anything is written.
      {false, radio_phase::writing, 0, "Write Interrupted; No Channel Verified", true},
      {false, radio_phase::blocks, 0, "Write Interrupted; Radio Not Changed", false},
      {false, radio_phase::backup, 1, "Write Interrupted; Radio Not Changed", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    compatible_write = c.compatible;
    const std::string before = golden_before_an_empty_radio();
    stopping_progress progress(c.in, c.at);
    recorded_messages messages;
    std::string backup;
    EXPECT_EQ(write_radio(progress, messages, "golden.rmp", &backup), radio_result::interrupted);
    EXPECT_FALSE(sim_instance()->power());
    sim_close();
    EXPECT_EQ(messages.lines, std::vector<std::string>{c.message});
    EXPECT_EQ(radio_now() != before, c.changed);
    // The backup is kept before anything is written, so only a stop while reading it has none.
    EXPECT_EQ(backup.empty(), c.in == radio_phase::backup);
  }
}

// Asked to stop while the radio comes up (its power-up wait cut short), a command says nothing to
// the radio, which may still be starting: it says it was interrupted and changes nothing.
TEST_F(batch_fixture, StopAskedForDuringThePowerUp) {
  image other = empty_radio();
  other[300] = 0x42;
  struct {
    const char* name;
    bool compatible;
    std::function<radio_result(progress_sink&, message_sink&)> run;
    radio_result result;
    const char* message;
    bool powered_after;
  } const cases[] = {
      {"read", false, [](progress_sink& p, message_sink& m) { return read_radio(p, m); },
       radio_result::no_radio, "Read Interrupted", true},
      {"information", false,
       [](progress_sink& p, message_sink& m) {
         return radio_information(p, m, [] { ADD_FAILURE() << "shown"; });
       },
       radio_result::no_radio, "Information Interrupted", true},
      {"backup", false,
       [](progress_sink& p, message_sink& m) {
         eeprom_image image{};
         return backup_radio(image, p, m);
       },
       radio_result::interrupted, "Backup Interrupted", true},
      {"write", false, [](progress_sink& p, message_sink& m) { return write_radio(p, m, "g"); },
       radio_result::interrupted, "Write Interrupted; Radio Not Changed", false},
      {"write byte by byte", true,
       [](progress_sink& p, message_sink& m) { return write_radio(p, m, "g"); },
       radio_result::interrupted, "Write Interrupted; Radio Not Changed", false},
      {"restore", false,
       [&](progress_sink& p, message_sink& m) { return restore_radio(other, p, m, "o"); },
       radio_result::interrupted, "Restore Interrupted; Radio Not Changed", false},
      {"restore byte by byte", true,
       [&](progress_sink& p, message_sink& m) { return restore_radio(other, p, m, "o"); },
       radio_result::interrupted, "Restore Interrupted; Radio Not Changed", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    compatible_write = c.compatible;
    const std::string before = golden_before_an_empty_radio();
    const std::string table_before = channel_list[0];
    stopping_progress progress(radio_phase::power_up, 0);
    recorded_messages messages;
    EXPECT_EQ(c.run(progress, messages), c.result);
    EXPECT_EQ(sim_instance()->chip.bytes_received, 0u) << "the radio was spoken to";
    EXPECT_EQ(sim_instance()->power(), c.powered_after);
    sim_close();
    EXPECT_EQ(messages.lines, std::vector<std::string>{c.message});
    EXPECT_EQ(radio_now(), before);
    EXPECT_EQ(channel_list[0], table_before) << "the table changed";
  }
}

// ---- backup, write, restore with faults -------------------------------------------------------
// Whatever a fault on the bus does to a Write, restoring the backup that Write kept gives the
// radio its first image back byte for byte; a Write stopped before its backup was kept has
// changed nothing.
TEST_F(batch_fixture, RestoringTheBackupUndoesAnyFaultyWrite) {
  std::mt19937 rng(20261224);
  const long write_bytes = 6 * (144 + 8 * 200);
  const long total = preparing + backup_read + write_bytes;
  int restored = 0, untouched = 0;
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // A radio of random contents that still passes for one: the check byte and the capacity.
    image original;
    for (uint8_t& b : original) b = uint8_t(rng());
    original[0] = 0xA5;
    original[6] = 0x01;
    original[7] = 0x99;
    put_radio(original);
    const int kind = int(rng() % 3);
    const long at = long(rng() % unsigned(total));
    const long count = 1 + long(rng() % 40);
    auto arm = [&](sim_radio& r) {
      if (kind == 0) r.chip.power_lost_at_byte = at;
      if (kind == 1) {
        r.chip.nack_at_byte = at;
        r.chip.nack_count = count;
      }
      if (kind == 2) {
        r.chip.mismatch_at_write = at % (144 + 8 * 200);
        r.chip.mismatch_count = count;
      }
    };
    const auto before = backups();
    std::vector<std::string> args = {"--write", golden.string(), "--quiet"};
    if (round % 2) args.push_back("--compatible-write");  // both ways of writing
    run(args, arm);
    std::vector<std::string> kept;
    for (const std::string& b : backups())
      if (!before.count(b)) kept.push_back(b);
    if (kept.empty()) {
      EXPECT_EQ(first_difference(radio_now(), bytes_of(original)), -1);
      ++untouched;
      continue;
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(first_difference(read_file(state.backups() / kept[0]), bytes_of(original)), -1);
    const batch_run r = run({"--restore", (state.backups() / kept[0]).string(), "--quiet"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(first_difference(radio_now(), bytes_of(original)), -1);
    ++restored;
  }
  // Both ways through the loop were taken.
  EXPECT_GT(restored, 0);
  EXPECT_GT(untouched, 0);
}

}  // namespace
