// Radio faults end to end: the whole program, driven by keys on the headless screen, writes or
// reads the simulated radio while the radio loses its power, stops acknowledging or stores bytes
// wrongly. Every run must show the command's message in a real error panel, leave the program's
// table and settings as the command's rules say, and leave in the EEPROM (and in the image file
// saved when the command gave the port back) exactly the bytes that reached it before the fault.
//
// What the EEPROM should hold is worked out here from the image before the command and the bytes
// a complete Write puts, taken in the order the Write puts them: the information block, the DTMF
// information block, then the channel blocks 0 up to the radio's capacity, each byte written,
// waited for and read back before the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "files/filecmd.h"
#include "harness.h"
#include "menus/menu_commands.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/port.h"
#include "platform/progdir.h"
#include "radio/commands.h"
#include "radio/fastwrite.h"
#include "shots.h"
#include "sim/sim.h"
#include "temp_dir.h"
#include "platform/keys.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

using image = std::array<uint8_t, eeprom_24c16::size>;

// ---- where a fault strikes -------------------------------------------------------------------
// A byte's place in the order a Write puts the bytes (and a Read takes them): 16 of the
// information block, 128 of the DTMF information block, then 8 per channel.
constexpr long info_byte(int i) { return i; }
constexpr long dtmf_byte(int i) { return 16 + i; }
constexpr long channel_byte(int n, int i) { return 16 + 128 + 8 * n + i; }
constexpr long block_bytes = 16 + 128;

// EEPROM address of place k.
unsigned address_of(long k) {
  if (k < 16) return unsigned(k);
  return unsigned(48 + (k - 16));  // the DTMF block and the channel blocks follow each other
}

// Bytes the EEPROM receives: a random read is three (device address, word address, device
// address with the read bit); a verified write is three (device, word, data) and a random read.
// Every command reads both information blocks first.
constexpr long sent_per_read = 3, sent_per_write = 6;
constexpr long sent_preparing = sent_per_read * block_bytes;
// A Write reads the whole EEPROM for its backup before it writes anything.
// One sequential read (three address bytes), then the poll asking whether it still answers.
constexpr long sent_backup = 3 + 1;
// `phase` is which byte of the place's transfer the fault hits: 0-2 the write (or the read of a
// Read), 3-5 the read-back.
constexpr long sent_reading(long k, int phase) { return sent_per_read * k + phase; }
constexpr long sent_writing(long k, int phase) {
  return sent_preparing + sent_backup + sent_per_write * k + phase;
}
constexpr long for_ever = 1L << 30;

enum class command { write, read };
enum class fault { power_lost, stops_acknowledging, stores_wrongly };

struct fault_case {
  const char* name;
  command cmd;
  fault kind;
  long at;              // place of the first byte the fault hits
  int phase;            // power_lost, stops_acknowledging: which byte of its transfer
  long count;           // stores_wrongly: how many committed bytes from `at` on are stored wrong
  bool edited;          // a channel is blanked by hand first, so the table is not saved
  const char* message;  // what the command shows; empty when it succeeds
};

const fault_case cases[] = {
    // ---- Write ----
    {"power lost writing information byte 5", command::write, fault::power_lost, info_byte(5), 2,
     0, false, "Information Block Write Failed"},
    {"power lost reading back information byte 12", command::write, fault::power_lost,
     info_byte(12), 4, 0, true, "Information Block Write Failed"},
    {"power lost writing DTMF byte 60", command::write, fault::power_lost, dtmf_byte(60), 0, 0,
     false, "DTMF Information Block Write Failed"},
    {"power lost writing channel 3", command::write, fault::power_lost, channel_byte(3, 4), 1, 0,
     true, "Write Operation Failed; Channel 3"},
    {"power lost in the last channel", command::write, fault::power_lost, channel_byte(199, 6), 2,
     0, false, "Write Operation Failed; Channel 199"},
    {"stops acknowledging in the information block", command::write, fault::stops_acknowledging,
     info_byte(3), 5, 0, false, "Information Block Write Failed"},
    {"stops acknowledging in the DTMF block", command::write, fault::stops_acknowledging,
     dtmf_byte(100), 2, 0, true, "DTMF Information Block Write Failed"},
    {"stops acknowledging at channel 120", command::write, fault::stops_acknowledging,
     channel_byte(120, 0), 0, 0, false, "Write Operation Failed; Channel 120"},
    {"every byte stored wrong from information byte 2", command::write, fault::stores_wrongly,
     info_byte(2), 0, for_ever, false, "Information Block Write Failed"},
    {"every byte stored wrong from DTMF byte 16", command::write, fault::stores_wrongly,
     dtmf_byte(16), 0, for_ever, true, "DTMF Information Block Write Failed"},
    {"channel 7's first byte stored wrong on both tries", command::write, fault::stores_wrongly,
     channel_byte(7, 0), 0, 2, false, "Write Operation Failed; Channel 7"},
    {"one byte of channel 5 stored wrong once", command::write, fault::stores_wrongly,
     channel_byte(5, 1), 0, 1, true, ""},
    // ---- Read ----
    {"stops acknowledging at channel 7", command::read, fault::stops_acknowledging,
     channel_byte(7, 2), 2, 0, true, "Read Operation Failed; Channel 7"},
    {"power lost at channel 150", command::read, fault::power_lost, channel_byte(150, 5), 0, 0,
     false, "Read Operation Failed; Channel 150"},
    {"stops acknowledging in the DTMF block", command::read, fault::stops_acknowledging,
     dtmf_byte(60), 2, 0, true, "The Unit is Not Responding"},
    {"stops acknowledging in the DTMF block, table saved", command::read,
     fault::stops_acknowledging, dtmf_byte(60), 1, 0, false, "The Unit is Not Responding"},
};

void arm(sim_radio& r, const fault_case& c) {
  const long sent =
      c.cmd == command::write ? sent_writing(c.at, c.phase) : sent_reading(c.at, c.phase);
  switch (c.kind) {
    case fault::power_lost: r.chip.power_lost_at_byte = sent; break;
    case fault::stops_acknowledging:
      r.chip.nack_at_byte = sent;
      r.chip.nack_count = for_ever;
      break;
    case fault::stores_wrongly:
      r.chip.mismatch_at_write = c.at;  // nothing is written before the first place
      r.chip.mismatch_count = c.count;
      break;
  }
}

// ---- the EEPROM expected after a Write -----------------------------------------------------
// `complete` is what a Write without faults leaves; `places` how many places it wrote.
image expected_after_write(const fault_case& c, const image& before, const image& complete,
                           long places) {
  image e = before;
  if (c.kind != fault::stores_wrongly) {
    // The chip takes nothing after the fault until its power comes back or it answers again, and
    // the Write gives up; a byte whose write reached it whole is in, verified or not.
    const long in = c.at + (c.phase >= 3 ? 1 : 0);
    for (long k = 0; k < in; ++k) e[address_of(k)] = complete[address_of(k)];
    return e;
  }
  // Bytes stored wrong: a block whose read-back differs is written once more from its first byte,
  // and a second failure ends the Write.
  long committed = 0;
  auto stored = [&](long k) {
    uint8_t v = complete[address_of(k)];
    if (committed >= c.at && committed < c.at + c.count) v ^= 0x01;  // the chip flips the low bit
    ++committed;
    e[address_of(k)] = v;
    return v == complete[address_of(k)];
  };
  for (long first = 0; first < places;) {
    const long end = first < 16 ? 16 : first < block_bytes ? block_bytes : first + 8;
    bool verified = false;
    for (int attempt = 0; attempt < 2 && !verified; ++attempt) {
      verified = true;
      for (long k = first; k < end && verified; ++k) verified = stored(k);
    }
    if (!verified) break;
    first = end;
  }
  return e;
}

// ---- the program's side ----------------------------------------------------------------------
bool all_blank(const std::vector<std::string>& rows) {
  for (const std::string& r : rows)
    if (!is_blank_channel(r.c_str())) return false;
  return true;
}

// The program's data as it stood when it asked for a key.
struct moment {
  std::vector<std::string> table;
  std::string settings;
  int is_saved;
};

// Keeps the screen (shots[i]) and the program's data (moments[i]) at the read of key i.
struct recording_keyboard : recording_backend {
  std::vector<moment> moments;
  uint16_t get_key() override {
    moments.push_back({channel_rows(), settings_text(), is_saved});
    return recording_backend::get_key();
  }
};

// The keys of one run and the moments worth looking at.
struct script {
  std::vector<key_code> keys;
  size_t command = 0;  // the key that starts the command, asked for with the menu open
  size_t panel = 0;    // the key that closes the command's message (0: no message)
  size_t after = 0;    // the first key asked for once the command is over
};

// Opened with a channel file, the program may blank channel 000 (Del, Yes), runs Radio Write or
// Read from the menu, closes the message with Space and leaves with Alt-X, saying Yes when it
// asks about the unsaved table.
script keys_for(const fault_case& c, bool with_message, bool leaving_asks) {
  script s;
  if (c.edited) s.keys.insert(s.keys.end(), {keys::del, ascii_key('y')});
  s.keys.push_back(keys::alt_r);
  s.command = s.keys.size();
  s.keys.push_back(ascii_key(c.cmd == command::write ? 'w' : 'r'));
  if (c.cmd == command::read && c.edited) s.keys.push_back(ascii_key('y'));  // lose the edit
  if (with_message) {
    s.panel = s.keys.size();
    s.keys.push_back(keys::space);
  }
  s.after = s.keys.size();
  s.keys.push_back(keys::alt_x);
  if (leaving_asks) s.keys.push_back(ascii_key('y'));
  return s;
}

image read_image(const fs::path& path) {
  image m{};
  std::ifstream f(path, std::ios::binary);
  f.read(reinterpret_cast<char*>(m.data()), m.size());
  EXPECT_EQ(f.gcount(), std::streamsize(m.size())) << path;
  EXPECT_EQ(f.peek(), EOF) << path << " is longer than the EEPROM";
  return m;
}

void write_image(const fs::path& path, const image& m) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(m.data()), m.size());
}

// The radio before every command: valid, 200 channels, every channel block in use with 130.0000
// MHz (so a blank row written over it shows), settings at the radio's defaults (unlike the
// channel file's), and the reserved bytes of both blocks marked so that losing them shows.
image radio_before() {
  image m = sim_radio::empty_image();
  for (int a : {3, 4, 5, 8, 9, 10, 11, 13, 14, 15}) m[size_t(a)] = uint8_t(0x30 + a);
  for (int a = 48 + 4; a < 48 + 8; ++a) m[size_t(a)] = 0x5C;
  for (int a = 48 + 22; a < 48 + 32; ++a) m[size_t(a)] = 0xC5;
  const uint8_t block_130[8] = {0x81, 0x30, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x4A};
  for (int n = 0; n < 200; ++n) std::memcpy(&m[size_t(176 + 8 * n)], block_130, 8);
  return m;
}

struct outcome {
  std::vector<moment> moments;
  std::vector<screen_shot> shots;
  std::vector<std::string> errors;
  size_t keys_left = 0;
  image memory{};      // the simulated EEPROM afterwards
  image file{};        // its image file afterwards
  unsigned long claims = 0, saves = 0;
};

struct radio_faults : ::testing::Test {
  temp_dir tmp{"rmp-faults"};
  temp_state_home state;  // the backups of its Writes
  fs::path dir = tmp.path, old_cwd = fs::current_path();
  const image before = radio_before();

  void SetUp() override {
    // The places below count the bytes of the described byte-by-byte timing.
    compatible_write = true;
    fs::current_path(dir);
    fs::copy(fs::path(RMP_SOURCE_DIR) / "data", dir / "prog");
    fs::copy_file(fs::path(RMP_SOURCE_DIR) / "tests" / "fixtures" / "golden.rmp",
                  dir / "golden.rmp");
    program_dir = (dir / "prog").string() + "/";
    menu_commands = {open_file, save_file, saveas_file, read_all, write_all, information,
                     nullptr, nullptr};
  }
  void TearDown() override {
    sim_close();
    fs::current_path(old_cwd);
    compatible_write = false;
  }

  // One run of the program on golden.rmp against a radio holding `before`, with the fault armed
  // or not.
  outcome run(const fault_case& c, const script& s, bool with_fault) {
    outcome o;
    const fs::path img = dir / "radio.img";
    write_image(img, before);
    std::string error;
    EXPECT_TRUE(sim_open(img.string(), error)) << error;
    if (with_fault) arm(*sim_instance(), c);

    headless_session session;
    recording_keyboard keyboard;
    for (key_code k : s.keys) keyboard.keys.push_back(k);
    set_screen_backend(&keyboard);
    init_tcua(2, 0);
    exploding_boxes = 0;
    new_channel_list();
    reset_radio_settings();
    channel_start = channel_select = 1;
    panel_recorder panels;
    panels.answer_only = false;  // the panels draw and wait for their keys
    set_panel_recorder(&panels);

    EXPECT_NO_THROW(run_program("golden.rmp")) << screen_dump();

    set_panel_recorder(nullptr);
    set_screen_backend(&session.backend);
    o.moments = keyboard.moments;
    o.shots = keyboard.shots;
    o.errors = panels.errors;
    o.keys_left = keyboard.keys.size();
    o.memory = sim_instance()->chip.memory;
    o.claims = sim_instance()->claims;
    o.saves = sim_instance()->saves;
    sim_close();
    o.file = read_image(img);
    return o;
  }
};

// The error panel is up with the message: centred in its frame on row 10, the prompt below.
void expect_panel_shows(const screen_shot& shot, const std::string& message) {
  const int width = std::max(int(message.size()), 29);
  const int x = (80 - (width + 2)) / 2;
  EXPECT_EQ(shot.text(10, x + 1, int(message.size())), message) << shot.text(10, 0, 80);
  EXPECT_NE(shot.text(9, 0, 80).find("ERROR"), std::string::npos) << shot.text(9, 0, 80);
  EXPECT_NE(shot.text(11, 0, 80).find("<Press ANY key to continue>"), std::string::npos)
      << shot.text(11, 0, 80);
}

TEST_F(radio_faults, a_fault_leaves_the_program_alone_and_the_radio_with_what_reached_it) {
  for (const fault_case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool fails = *c.message != '\0';
    const bool table_kept =
        c.cmd == command::write || std::strcmp(c.message, "The Unit is Not Responding") == 0;

    // The same keys without the fault: what a complete command leaves.
    const script clean = keys_for(c, false, c.edited || c.cmd == command::read);
    const outcome reference = run(c, clean, false);
    if (!reference.errors.empty() || reference.keys_left != 0 ||
        reference.moments.size() != clean.keys.size()) {
      ADD_FAILURE() << "the command without the fault went wrong";
      continue;
    }
    const std::vector<std::string> read_table = reference.moments[clean.after].table;
    const std::string read_settings = reference.moments[clean.after].settings;

    // Leaving asks when the table kept its unsaved edit; a Read that failed at a channel has
    // emptied it.
    const script s = keys_for(c, fails, table_kept && c.edited);
    const outcome o = run(c, s, true);

    // Every key used, none wanted beyond them: in particular leaving asked exactly when the table
    // held unsaved work.
    EXPECT_EQ(o.moments.size(), s.keys.size()) << "keys asked for";
    EXPECT_EQ(o.keys_left, 0u) << "keys not used";
    if (o.moments.size() <= s.after) {
      ADD_FAILURE() << "the program never came back from the command\n" << screen_dump();
      continue;
    }
    const moment& at_start = o.moments[s.command];
    const moment& after = o.moments[s.after];

    // The message, recorded and drawn.
    if (fails) {
      EXPECT_EQ(o.errors, std::vector<std::string>{c.message});
      expect_panel_shows(o.shots[s.panel], c.message);
    } else {
      EXPECT_TRUE(o.errors.empty()) << o.errors.front();
    }

    // The program's table, settings and change flag.
    if (table_kept) {
      EXPECT_EQ(after.table, at_start.table);
      EXPECT_EQ(after.settings, at_start.settings);
      EXPECT_EQ(after.is_saved, at_start.is_saved);
      EXPECT_EQ(at_start.is_saved, c.edited ? 0 : 1);
    } else {
      // A Read that failed at a channel: the table is dropped, the radio's settings taken over.
      EXPECT_TRUE(all_blank(after.table));
      EXPECT_FALSE(all_blank(read_table)) << "the radio must hold channels to lose";
      EXPECT_NE(read_settings, at_start.settings) << "the radio's settings must differ";
      EXPECT_EQ(after.settings, read_settings);
      EXPECT_EQ(after.is_saved, 0);
    }

    // The radio.
    image expected = before;
    if (c.cmd == command::write) {
      const long places = channel_byte(200, 0);
      expected = expected_after_write(c, before, reference.memory, places);
      if (fails) {
        EXPECT_NE(expected, reference.memory) << "the fault cut nothing short";
      }
      EXPECT_NE(reference.memory, before);
    } else {
      EXPECT_EQ(reference.memory, before);
    }
    for (size_t a = 0; a < expected.size(); ++a)
      if (o.memory[a] != expected[a]) {
        ADD_FAILURE() << "EEPROM address " << a << " holds " << int(o.memory[a]) << ", not "
                      << int(expected[a]);
        break;
      }
    EXPECT_EQ(o.file, o.memory) << "the image file differs from the EEPROM";
    EXPECT_EQ(o.claims, 1u);
    EXPECT_EQ(o.saves, 1u);
  }
}

}  // namespace
