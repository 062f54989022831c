// The Radio menu's Read, Write and Information commands against the simulated radio on the
// headless screen: the progress dialog as the radio sees it, the capacity warning, what ends up
// in the EEPROM and in the program, and every way a command can fail.
#include "radio/commands.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "harness.h"
#include "shots.h"
#include "sim_link.h"
#include "temp_dir.h"
#include "model/channel.h"
#include "model/guard.h"
#include "model/settings.h"
#include "model/status_box.h"
#include "platform/clock.h"
#include "platform/fileio.h"
#include "platform/port.h"
#include "radio/eeprom.h"
#include "radio/fastwrite.h"
#include "radio/link.h"
#include "sim/sim.h"
#include "platform/keys.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {

// The progress dialog (screen rows 8-13, columns 20-57) as it stood at one moment.
struct progress_view {
  std::string line;     // row 9 from column 23: what is being done
  std::string label;    // row 11 from column 23
  std::string percent;  // row 11, columns 51-54
  int cells = 0;        // bar cells (row 12, columns 22-55) holding the shade character
  bool bar_colour = true;  // every bar cell in menu_highlight_color
  bool cursor_hidden = false;

  bool operator==(const progress_view& o) const {
    return line == o.line && label == o.label && percent == o.percent && cells == o.cells && bar_colour == o.bar_colour &&
           cursor_hidden == o.cursor_hidden;
  }
};

progress_view read_progress() {
  progress_view v;
  v.line = screen_text(9, 23, 33);
  v.label = screen_text(11, 23, 17);
  v.cursor_hidden = video_cursor.shape == 0x2000;
  v.percent = screen_text(11, 51, 4);
  for (int c = 22; c <= 55; ++c) {
    if (screen_text(12, c, 1) == "\xB0") ++v.cells;
    if (attr_at(12, c) != color_data.menu_highlight_color) v.bar_colour = false;
  }
  return v;
}

// The simulated radio, noting the progress dialog every time the program touches the port while
// the dialog says something new.
struct watched_radio : sim_radio {
  std::vector<progress_view> seen;
  std::array<screen_element, 3 * 80> last{};  // rows 9, 11 and 12 when last looked at
  void write_data(uint8_t value) override {
    sim_radio::write_data(value);
    std::array<screen_element, 3 * 80> now;
    std::memcpy(&now[0], &video_buffer[9 * 80], 80 * sizeof(screen_element));
    std::memcpy(&now[80], &video_buffer[11 * 80], 160 * sizeof(screen_element));
    if (!seen.empty() && std::memcmp(now.data(), last.data(), sizeof now) == 0) return;
    last = now;
    progress_view v = read_progress();
    if (seen.empty() || !(seen.back() == v)) seen.push_back(v);
  }
  // The first view whose line starts with `line` (trailing blanks of the line ignored).
  const progress_view* first(const std::string& line) const {
    for (const progress_view& v : seen)
      if (v.line.compare(0, line.size(), line) == 0) return &v;
    return nullptr;
  }
  bool saw(const std::string& line) const { return first(line) != nullptr; }
  void set_capacity(uint8_t size1, uint8_t size2) {
    chip.memory[6] = size1;
    chip.memory[7] = size2;
  }
  void put_block(int channel, std::array<uint8_t, 8> block) {
    std::memcpy(&chip.memory[size_t(176 + 8 * channel)], block.data(), 8);
  }
  std::array<uint8_t, 8> block(int channel) const {
    std::array<uint8_t, 8> b;
    std::memcpy(b.data(), &chip.memory[size_t(176 + 8 * channel)], 8);
    return b;
  }
};

// 145.6250 MHz, offset -0.6 MHz, Tone, 100.0 Hz, as the radio stores it.
constexpr std::array<uint8_t, 8> block_145625 = {0xA1, 0x45, 0x62, 0x00, 0x60, 0x00, 0x05, 0x34};
// 130.0000 MHz, no offset, Tone / Tone squelch, 67.0 Hz.
constexpr std::array<uint8_t, 8> block_130 = {0x81, 0x30, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x4A};

const char row_145625[] = "  %3.3d   \xB3 145.6250  \xB3 -00.6000 \xB3 Tone  \xB3 100.0";
const char row_130[] = "  %3.3d   \xB3 130.0000  \xB3  00.0000 \xB3 T/TSQ \xB3  67.0";

std::string make_row(const char* format, int number) {
  char row[channel_row_size + 8];
  std::snprintf(row, sizeof row, format, number);
  return row;
}

void put_row(int number, const char* format) { replace_channel(number, make_row(format, number).c_str()); }

// Bytes every random read sends to the EEPROM: the device address, the word address and the
// device address again with the read bit.
constexpr long sent_per_read = 3;
// A verified write sends three (device, word, data) and reads the byte back.
constexpr long sent_per_write = 3 + sent_per_read;
// The writer keeps SDA at the last bit it sent through the acknowledge clock, so a missing
// acknowledge shows only after a byte ending in a 1 bit. Every byte's read has one: the read form
// of the device address, third of a read and sixth of a verified write.
constexpr long read_form_in_read = 2, read_form_in_write = 5;
// What the preparation sends: the information block and the DTMF information block, read.
constexpr long sent_preparing = sent_per_read * (16 + 128);
constexpr long sent_reading_before(int channel) { return sent_preparing + sent_per_read * 8 * channel; }
// A Write then reads the whole EEPROM for its backup before it writes anything.
// One sequential read (three address bytes), then the poll asking whether it still answers.
constexpr long sent_backup = 3 + 1;
constexpr long sent_writing_info = sent_preparing + sent_backup;
constexpr long sent_writing_dtmf = sent_writing_info + sent_per_write * 16;
constexpr long sent_writing_before(int channel) {
  return sent_writing_dtmf + sent_per_write * 128 + sent_per_write * 8 * channel;
}
// Bytes the EEPROM commits before channel n's block during a Write.
constexpr long committed_before(int channel) { return 16 + 128 + 8 * channel; }
constexpr long for_ever = 1L << 30;

struct radio_commands : ::testing::Test {
  temp_state_home state;  // the backups of its Writes
  headless_session session;
  recording_backend keyboard;
  watched_radio radio;
  panel_recorder panels;

  void SetUp() override {
    // These cases count the bytes of the described byte-by-byte timing.
    compatible_write = true;
    set_screen_backend(&keyboard);
    set_panel_recorder(&panels);
    set_port_backend(&radio);
    port = 0;
    reset_radio_settings();
    remember_settings();  // what an earlier test read from a radio is no work of this one's
    new_channel_list();
    max_channel = 0;
  }
  void TearDown() override {
    set_port_backend(nullptr);
    set_panel_recorder(nullptr);
    set_screen_backend(&session.backend);
    compatible_write = false;
  }
  void press(std::initializer_list<key_code> codes) {
    for (key_code k : codes) keyboard.keys.push_back(k);
  }
  size_t keys_left() const { return keyboard.keys.size(); }
  // A screen to give back: every cell different from what a dialog draws.
  void fill_screen() {
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) put_char(r, c, uint8_t('a' + (r * 7 + c) % 26), uint8_t(0x17));
  }
};

// The cells (character and attribute) of rows `top` to `bottom`, to see that a dialog or a
// window gave back what it covered.
std::vector<uint16_t> cells(int top, int bottom, int left = 0, int right = screen_cols - 1) {
  std::vector<uint16_t> v;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      const screen_element& e = video_buffer[r * screen_cols + c];
      v.push_back(uint16_t(e.ch | e.attr << 8));
    }
  return v;
}

// Installs a port backend for one scope; the claim of a command cut short goes back to it
// before it is destroyed.
struct installed_backend {
  explicit installed_backend(port_backend* b) { set_port_backend(b); }
  ~installed_backend() { set_port_backend(nullptr); }
};

// ---- Read ------------------------------------------------------------------------------------

TEST_F(radio_commands, read_of_a_50_channel_radio_shows_progress_per_channel) {
  radio.set_capacity(0x00, 0x49);
  radio.put_block(5, block_145625);
  radio.put_block(49, block_130);
  radio.put_block(50, block_145625);  // past the capacity: never read
  fill_screen();
  const auto before = cells(8, 14, 20, 59);  // the dialog and its shadow

  read_all();

  ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
  const progress_view* first = radio.first("Initialization and Power Up ...");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->percent, "  0%");
  EXPECT_EQ(first->cells, 0);
  EXPECT_TRUE(first->bar_colour);
  EXPECT_TRUE(first->cursor_hidden);
  EXPECT_EQ(first->label, "Channels Complete");

  struct {
    const char* line;
    const char* percent;
    int cells;
  } expected[] = {
      {"     Reading Channel 000 ...     ", "  0%", 0},
      {"     Reading Channel 001 ...     ", "  1%", 0},  // 0.02f is a little under 1/50
      {"     Reading Channel 029 ...     ", " 57%", 19},  // 29 of 50 done, in single precision
      {"     Reading Channel 049 ...     ", " 98%", 33},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.line);
    const progress_view* v = radio.first(e.line);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->percent, e.percent);
    EXPECT_EQ(v->cells, e.cells);
    EXPECT_TRUE(v->bar_colour);
  }
  EXPECT_FALSE(radio.saw("     Reading Channel 050"));
  // The last thing the radio saw (xwr switched off) came after the last channel.
  EXPECT_EQ(radio.seen.back().percent, "100%");
  EXPECT_EQ(radio.seen.back().cells, 34);

  EXPECT_EQ(channel_list[5], make_row(row_145625, 5));
  EXPECT_EQ(channel_list[49], make_row(row_130, 49));
  for (int i : {0, 4, 6, 48, 50, 199}) EXPECT_TRUE(is_blank_channel(channel_list[i])) << i;
  EXPECT_EQ(is_saved, 0);
  EXPECT_TRUE(cells(8, 14, 20, 59) == before) << "the dialog is gone";
  EXPECT_EQ(radio.claims, 1u);
  EXPECT_EQ(radio.releases, 1u);
  EXPECT_TRUE(radio.power());                    // left on
  EXPECT_EQ(radio.data_register() & 0x04, 0);    // xwr off
}

TEST_F(radio_commands, read_takes_the_settings_from_the_radio) {
  radio.chip.memory[1] = 0x00;          // protect off
  radio.chip.memory[2] = 0x00;          // frequency display
  radio.chip.memory[12] = 0x09;         // beep off, high power
  radio.chip.memory[48 + 21] = 15;      // time-out timer 450 s
  radio.chip.memory[48 + 20] = 0x0A;    // middle code A
  read_all();
  EXPECT_EQ(write_protect, 2);
  EXPECT_EQ(lcd_display, 2);
  EXPECT_EQ(beep, 2);
  EXPECT_EQ(power, 2);
  EXPECT_EQ(tot, 16);
  EXPECT_STREQ(middle_code, "A");
}

// Values a channel file cannot hold are brought to the nearest it can, and one message after the
// Read names them; the rows are read all the same.
TEST_F(radio_commands, read_fits_settings_a_file_cannot_hold_and_says_so_once_at_the_end) {
  radio.put_block(3, block_145625);
  radio.chip.memory[48 + 21] = 0xFF;  // time-out timer past 450 s
  radio.chip.memory[48 + 1] = 0xA3;   // self code 0, 10, 3
  read_all();
  EXPECT_EQ(panels.errors, std::vector<std::string>{"Values Adjusted: Self Code, Timer"});
  EXPECT_EQ(tot, 16);
  EXPECT_STREQ(self_code, "093");
  EXPECT_EQ(channel_list[3], make_row(row_145625, 3));
  EXPECT_EQ(is_saved, 0);

  // A channel that fails its check still comes first; the settings are taken and named after.
  panels.errors.clear();
  radio.put_block(0, {0xA1, 0x45, 0x62, 0x00, 0x60, 0x00, 0x07, 0x34});  // shift 3
  is_saved = 1;
  read_all();
  EXPECT_EQ(panels.errors,
            (std::vector<std::string>{"Invalid Data; Channel 0", "Values Adjusted: Self Code, Timer"}));
  EXPECT_TRUE(is_blank_channel(channel_list[3]));
}

TEST_F(radio_commands, read_asks_first_only_when_work_would_be_lost) {
  struct {
    const char* name;
    bool edited;
    int saved;
    std::vector<int> answers;
    bool asks;
    bool reads;
  } cases[] = {
      {"empty table", false, 0, {}, false, true},
      {"edited, No", true, 0, {0}, true, false},
      {"edited, Yes", true, 0, {1}, true, true},
      {"edited but saved", true, 1, {}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    new_channel_list();
    if (c.edited) put_row(7, row_130);
    is_saved = c.saved;
    panels.questions.clear();
    panels.answers.assign(c.answers.begin(), c.answers.end());
    const std::vector<std::string> rows = channel_rows();
    const unsigned long writes = radio.data_writes, claims = radio.claims;

    read_all();

    EXPECT_EQ(panels.questions.size(), c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_EQ(panels.questions[0], "Channel Table Not Saved.  Are You Sure?");
    }
    if (c.reads) {
      EXPECT_EQ(radio.claims, claims + 1);
      EXPECT_TRUE(is_blank_channel_list());  // the radio is empty
      EXPECT_EQ(is_saved, 0);
    } else {
      // No cancels before the radio is touched.
      EXPECT_EQ(radio.claims, claims);
      EXPECT_EQ(radio.data_writes, writes);
      EXPECT_EQ(channel_rows(), rows);
      EXPECT_EQ(is_saved, c.saved);
    }
  }
}

TEST_F(radio_commands, a_failed_read_shows_the_radios_options_in_the_status_box) {
  draw_status_box();
  update_status();
  ASSERT_EQ(screen_text(7, 69, 9), "Channel  ");
  ASSERT_EQ(screen_text(8, 65, 3), "Yes");
  radio.chip.memory[1] = 0x00;  // protect off
  radio.chip.memory[2] = 0x00;  // frequency display
  radio.put_block(0, block_130);
  radio.put_block(3, {0x81, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 75});  // odd tone code
  put_row(10, row_145625);
  is_saved = 1;

  read_all();

  EXPECT_EQ(panels.errors, std::vector<std::string>{"Invalid Data; Channel 3"});
  EXPECT_EQ(screen_text(7, 69, 9), "Frequency");
  EXPECT_EQ(screen_text(8, 65, 3), "No ");
  EXPECT_TRUE(is_blank_channel_list());
  EXPECT_EQ(is_saved, 0);
}

// ---- Write -----------------------------------------------------------------------------------

TEST_F(radio_commands, a_table_using_channel_045_goes_to_a_50_channel_radio_but_not_to_40) {
  struct {
    uint8_t size2;
    bool warns;
  } cases[] = {{0x39, true}, {0x49, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size2);
    watched_radio r;
    installed_backend use(&r);
    r.set_capacity(0x00, c.size2);
    new_channel_list();
    put_row(2, row_130);
    put_row(45, row_145625);
    is_saved = 1;
    keyboard.shots.clear();
    panels.errors.clear();
    fill_screen();
    const auto before = cells(0, 24);
    const auto image = r.chip.memory;
    if (c.warns) press({keys::space});

    write_all();

    EXPECT_TRUE(panels.errors.empty());
    EXPECT_EQ(keys_left(), 0u);
    if (c.warns) {
      ASSERT_EQ(keyboard.shots.size(), 1u);
      EXPECT_EQ(keyboard.text(0, 3, 10, 1), "\xC9");  // double-line frame from (3, 10)
      EXPECT_EQ(keyboard.text(0, 20, 69, 1), "\xBC");
      EXPECT_NE(keyboard.text(0, 3, 10, 60).find("ERROR"), std::string::npos);
      EXPECT_EQ(keyboard.text(0, 4, 12, 56),
                "You are attempting to program a channel that exceeds the");
      EXPECT_EQ(keyboard.text(0, 9, 12, 54),
                "channel capacity listing in the RADIO INFORMATION box.");
      EXPECT_EQ(keyboard.text(0, 19, 26, 27), "<Press ANY key to continue>");
      EXPECT_EQ(r.chip.writes, 0u);
      EXPECT_EQ(r.chip.memory, image);
      EXPECT_FALSE(r.saw("     Writing Channel"));
      EXPECT_FALSE(r.saw("       Resetting Radio ...       "));
    } else {
      EXPECT_TRUE(keyboard.shots.empty());
      EXPECT_EQ(r.block(45), block_145625);
      EXPECT_EQ(r.block(2), block_130);
      EXPECT_TRUE(r.saw("     Writing Channel 049 ...     "));
      EXPECT_FALSE(r.saw("     Writing Channel 050"));
      EXPECT_TRUE(r.saw("       Resetting Radio ...       "));
    }
    EXPECT_TRUE(cells(0, 24) == before);
    EXPECT_EQ(is_saved, 1);
  }
}

TEST_F(radio_commands, write_to_200_channels_writes_every_block_blank_ones_too) {
  // Whatever the radio held before, in use everywhere.
  for (int i = 0; i < 200; ++i) radio.put_block(i, block_130);
  put_row(0, row_145625);
  put_row(120, row_145625);
  put_row(199, row_130);
  is_saved = 0;
  const std::vector<std::string> rows = channel_rows();
  const std::string before_settings = settings_text();

  write_all();

  ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    if (i == 0 || i == 120)
      EXPECT_EQ(radio.block(i), block_145625);
    else if (i == 199)
      EXPECT_EQ(radio.block(i), block_130);
    else
      EXPECT_EQ(radio.block(i)[0] & 0xC0, 0);  // not in use, not locked
  }
  const progress_view* last = radio.first("     Writing Channel 199 ...     ");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->percent, " 99%");
  EXPECT_EQ(last->cells, 33);
  const progress_view* reset = radio.first("       Resetting Radio ...       ");
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->percent, "100%");
  EXPECT_EQ(reset->cells, 34);
  // The program's side is left alone.
  EXPECT_EQ(channel_rows(), rows);
  EXPECT_EQ(settings_text(), before_settings);
  EXPECT_EQ(is_saved, 0);
  EXPECT_TRUE(radio.power());
  EXPECT_EQ(radio.data_register() & 0x04, 0);
}

// Before the first byte is written the Write keeps the radio's whole EEPROM as a backup, shown
// in the dialog as a line of its own under an empty bar; the history gets the write's line.
TEST_F(radio_commands, write_keeps_a_backup_of_the_radio_first) {
  for (int i = 0; i < 200; ++i) radio.put_block(i, block_130);
  radio.chip.memory[30] = 0x5C;  // a reserved byte: the radio's own
  const auto before = radio.chip.memory;
  put_row(3, row_145625);

  write_all();

  ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
  const progress_view* backing = radio.first("      Backing Up Radio ...       ");
  ASSERT_NE(backing, nullptr);
  EXPECT_EQ(backing->percent, "  0%");
  EXPECT_EQ(backing->cells, 0);
  EXPECT_EQ(backing->label, "Channels Complete");
  // It comes before anything is written.
  EXPECT_LT(backing - &radio.seen[0], radio.first("     Writing Channel 000 ...     ") - &radio.seen[0]);
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(state.backups())) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(read_file(kept[0]) == std::string(before.begin(), before.end()));
  EXPECT_EQ(radio.block(3), block_145625);
  const std::string log = read_file(state.history());
  EXPECT_NE(log.find("\twrite\t-\t200 channels\tdone\t" + kept[0].filename().string() + "\n"),
            std::string::npos)
      << log;
}

// A backup that cannot be stored keeps the Write from starting, with a message that says why.
TEST_F(radio_commands, write_without_a_stored_backup_does_not_start) {
  for (int i = 0; i < 200; ++i) radio.put_block(i, block_130);
  const auto before = radio.chip.memory;
  put_row(3, row_145625);
  fs::create_directories(state.backups());
  fio_inject_failure(fio_op::write, ENOSPC, 1);

  write_all();
  fio_clear_failures();

  ASSERT_EQ(panels.errors.size(), 1u);
  EXPECT_EQ(panels.errors[0], "Backup Not Stored (No space left on device); Radio Not Changed");
  EXPECT_TRUE(radio.chip.memory == before);
  EXPECT_FALSE(radio.saw("     Writing Channel"));
  EXPECT_FALSE(radio.saw("       Resetting Radio"));
}

TEST_F(radio_commands, write_changes_only_the_setting_bits_of_the_information_blocks) {
  auto& m = radio.chip.memory;
  const uint8_t reserved_info[] = {3, 4, 5, 8, 9, 10, 11, 13, 14, 15};
  for (uint8_t a : reserved_info) m[a] = uint8_t(0x30 + a);
  m[12] = 0xF0;  // reserved flags around beep (bit 0) and power (bit 3)
  for (int a = 48 + 4; a < 48 + 8; ++a) m[size_t(a)] = 0x5C;      // reserved
  for (int a = 48 + 22; a < 48 + 32; ++a) m[size_t(a)] = 0xC5;    // reserved
  lcd_display = 2;
  write_protect = 2;
  beep = 2;
  power = 2;
  tot = 5;
  std::strcpy(ani_memory, "12*#");

  write_all();

  ASSERT_TRUE(panels.errors.empty()) << panels.errors.front();
  for (uint8_t a : reserved_info) EXPECT_EQ(m[a], 0x30 + a) << int(a);
  EXPECT_EQ(m[0], 0xA5);
  EXPECT_EQ(m[1], 0x00);
  EXPECT_EQ(m[2], 0x00);
  EXPECT_EQ(m[12], 0xF9);
  for (int a = 48 + 4; a < 48 + 8; ++a) EXPECT_EQ(m[size_t(a)], 0x5C) << a;
  for (int a = 48 + 22; a < 48 + 32; ++a) EXPECT_EQ(m[size_t(a)], 0xC5) << a;
  EXPECT_EQ(m[48 + 21], 4);
  EXPECT_EQ(m[48 + 15], 4);
  EXPECT_EQ(m[48 + 116], 0x12);
  EXPECT_EQ(m[48 + 117], 0xEF);
}

TEST_F(radio_commands, what_write_puts_in_the_radio_read_brings_back) {
  put_row(0, row_145625);
  put_row(77, row_130);
  put_row(150, row_145625);
  lcd_display = 2;
  std::strcpy(self_code, "123");
  std::strcpy(auto_dialer_memory[0], "5551234");
  const std::vector<std::string> rows = channel_rows();
  const std::string written = settings_text();
  write_all();
  ASSERT_TRUE(panels.errors.empty());

  new_channel_list();
  reset_radio_settings();
  read_all();

  ASSERT_TRUE(panels.errors.empty());
  EXPECT_EQ(channel_rows(), rows);
  EXPECT_EQ(settings_text(), written);
}

TEST_F(radio_commands, the_waits_of_a_command_are_the_writer_and_the_write_cycles) {
  struct {
    const char* name;
    void (*command)();
    uint8_t size1, size2;
    uint64_t ms;
  } cases[] = {
      // xwr off, power on, xwr on: 3.2 s; xwr off at the end
      {"read 50", read_all, 0x00, 0x49, 3200 + 100},
      {"information", information, 0x00, 0x49, 3200 + 100},
      // and 10 ms for every byte of both blocks and 200 channels, then 4 s of restart
      {"write 200", write_all, 0x01, 0x99, 3200 + (16 + 128 + 1600) * 10 + 100 + 4000},
  };
  // The bus itself taking no time, the clock shows the waits alone.
  scoped_bus_timing unpaced(no_pauses);
  radio.access_ns = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    radio.set_capacity(c.size1, c.size2);
    if (c.command == information) press({keys::enter});
    set_virtual_clock(true);
    c.command();
    EXPECT_TRUE(panels.errors.empty());
    EXPECT_EQ(clock_now_ms(), c.ms);
  }
}

TEST_F(radio_commands, the_image_is_saved_when_the_command_gives_the_port_back) {
  const temp_dir tmp("rmp-radio-commands");
  const auto& dir = tmp.path;
  const std::string path = (dir / "radio.img").string();
  std::string error;
  watched_radio r;
  ASSERT_TRUE(r.load(path, error)) << error;
  installed_backend use(&r);
  put_row(5, row_145625);

  write_all();

  ASSERT_TRUE(panels.errors.empty());
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  uint8_t block[8];
  std::fseek(f, 176 + 40, SEEK_SET);
  ASSERT_EQ(std::fread(block, 1, 8, f), 8u);
  std::fclose(f);
  EXPECT_EQ(std::memcmp(block, block_145625.data(), 8), 0);

  // A place the image cannot be saved to: the user is told, not left believing it worked.
  r.image_path = (dir / "gone" / "radio.img").string();
  write_all();
  ASSERT_EQ(panels.errors.size(), 1u);
  EXPECT_NE(panels.errors[0].find("gone/radio.img"), std::string::npos) << panels.errors[0];
}

// ---- Information -----------------------------------------------------------------------------

TEST_F(radio_commands, information_shows_the_capacity_until_the_button_is_left) {
  struct {
    uint8_t size1, size2;
    key_code key;
    const char* shown;
  } cases[] = {
      {0x00, 0x39, keys::enter, "  This radio has 40 channels.  "},
      {0x00, 0x49, keys::space, "  This radio has 50 channels.  "},
      {0x01, 0x99, keys::esc, "  This radio has 200 channels.  "},
      {0x02, 0x00, keys::down, "  This radio has 10 channels.  "},
      {0x00, 0x39, keys::grey_left, "  This radio has 40 channels.  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    radio.set_capacity(c.size1, c.size2);
    keyboard.shots.clear();
    fill_screen();
    const auto before = cells(0, 24);
    const std::vector<std::string> rows = channel_rows();
    press({ascii_key('x'), c.key});  // a letter does not leave the button

    information();

    EXPECT_EQ(keys_left(), 0u);
    ASSERT_EQ(keyboard.shots.size(), 2u);
    EXPECT_EQ(keyboard.text(0, 9, 23, int(std::strlen(c.shown))), c.shown);
    EXPECT_NE(keyboard.text(0, 8, 20, 38).find("INFORMATION"), std::string::npos);
    EXPECT_EQ(keyboard.text(0, 11, 33, 9), "OK<ENTER>");
    EXPECT_EQ(keyboard.shots[0].cursor.shape, 0x2000u) << "hidden while it runs";
    EXPECT_TRUE(cells(0, 24) == before);
    EXPECT_EQ(channel_rows(), rows);
    EXPECT_TRUE(panels.errors.empty());
  }
}

// ---- failures --------------------------------------------------------------------------------

// One way for the radio to fail a command, armed on a fresh simulated radio.
struct fault {
  const char* name;
  void (*arm)(watched_radio&);
};

TEST_F(radio_commands, a_radio_that_does_not_answer_changes_nothing) {
  const fault faults[] = {
      {"no radio behind the writer", [](watched_radio& r) { r.radio_present = false; }},
      {"invalid information block", [](watched_radio& r) { r.chip.memory[0] = 0x00; }},
      {"no acknowledge at all", [](watched_radio& r) {
         r.chip.nack_at_byte = 0;
         r.chip.nack_count = for_ever;
       }},
      {"power lost at once", [](watched_radio& r) { r.chip.power_lost_at_byte = 1; }},
      // Settings half read would be taken over by Read and written back by Write.
      {"power lost in the DTMF block", [](watched_radio& r) {
         r.chip.power_lost_at_byte = sent_per_read * (16 + 40);
       }},
  };
  struct {
    const char* name;
    void (*command)();
  } commands[] = {{"read", read_all}, {"write", write_all}, {"information", information}};
  for (const fault& f : faults)
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(f.name) + ", " + c.name);
      watched_radio r;
      installed_backend use(&r);
      f.arm(r);
      new_channel_list();
      put_row(3, row_130);
      lcd_display = 2;
      is_saved = 0;
      const std::vector<std::string> rows = channel_rows();
      const std::string before = settings_text();
      const auto image = r.chip.memory;
      panels.errors.clear();
      panels.answers = {1};  // Read asks first: the table is not saved

      c.command();

      EXPECT_EQ(panels.errors, std::vector<std::string>{"The Unit is Not Responding"});
      EXPECT_EQ(channel_rows(), rows);
      EXPECT_EQ(settings_text(), before);
      EXPECT_EQ(r.chip.memory, image);
      EXPECT_EQ(r.releases, 1u);
      EXPECT_EQ(r.data_register() & 0x04, 0);  // xwr off again
    }
}

// A radio whose check byte reads wrong once, as a disturbed line gives it: the chip puts the
// wrong byte out the first time it is read, and holds the right one from then on.
struct check_byte_wrong_once : watched_radio {
  bool wrong = false;
  void write_data(uint8_t value) override {
    watched_radio::write_data(value);
    if (wrong && chip.bytes_sent > 0) {
      chip.memory[0] = 0xA5;
      wrong = false;
    }
  }
};

TEST_F(radio_commands, one_missing_acknowledge_or_a_check_byte_read_wrong_once_is_retried) {
  auto nack_at = [](long at) { return [at](check_byte_wrong_once& r) { r.chip.nack_at_byte = at; }; };
  auto wrong_check_byte = [](check_byte_wrong_once& r) {
    r.chip.memory[0] = 0x00;
    r.wrong = true;
  };
  struct {
    const char* name;
    void (*command)();
    bool compatible;
    std::function<void(check_byte_wrong_once&)> arm;
  } cases[] = {
      {"information block", read_all, true, nack_at(read_form_in_read)},
      {"channel 12 read", read_all, true,
       nack_at(sent_reading_before(12) + 3 * sent_per_read + read_form_in_read)},
      {"information block write", write_all, true, nack_at(sent_writing_info + read_form_in_write)},
      {"DTMF block write", write_all, true,
       nack_at(sent_writing_dtmf + 7 * sent_per_write + read_form_in_write)},
      {"channel 30 write", write_all, true,
       nack_at(sent_writing_before(30) + 4 * sent_per_write + read_form_in_write)},
      {"check byte of a read", read_all, true, wrong_check_byte},
      {"check byte of a fast read", read_all, false, wrong_check_byte},
      {"check byte of a write", write_all, true, wrong_check_byte},
      // The fast Write takes the information blocks from its whole-image read.
      {"check byte of a fast write's whole-image read", write_all, false, wrong_check_byte},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    check_byte_wrong_once r;
    installed_backend use(&r);
    r.set_capacity(0x00, 0x49);
    r.put_block(12, block_130);
    c.arm(r);
    compatible_write = c.compatible;
    new_channel_list();
    put_row(12, row_130);
    put_row(30, row_145625);
    const std::vector<std::string> rows = channel_rows();
    if (c.command == read_all) is_saved = 1;
    panels.errors.clear();

    c.command();

    EXPECT_TRUE(panels.errors.empty()) << panels.errors.front();
    EXPECT_FALSE(r.wrong) << "the check byte was never read";
    if (c.command == write_all) {
      EXPECT_EQ(r.block(30), block_145625);
      EXPECT_EQ(r.chip.memory[0], 0xA5);
      EXPECT_TRUE(r.saw("       Resetting Radio ...       "));
    } else {
      EXPECT_EQ(channel_list[12], make_row(row_130, 12));
      EXPECT_EQ(max_channel, 50);
    }
  }
}

TEST_F(radio_commands, a_read_that_fails_at_a_channel_empties_the_table_and_keeps_the_settings) {
  const fault faults[] = {
      {"channel 7 never acknowledged", [](watched_radio& r) {
         r.chip.nack_at_byte = sent_reading_before(7) + read_form_in_read;
         r.chip.nack_count = for_ever;
       }},
      {"power lost at channel 10", [](watched_radio& r) {
         r.chip.power_lost_at_byte = sent_reading_before(10);
       }},
      {"channel 4 with CTCSS mode 2", [](watched_radio& r) {
         r.put_block(4, {0x81, 0x30, 0x00, 0x00, 0x00, 0x00, 0x08, 0x4A});
       }},
      {"channel 4 with tone code 76", [](watched_radio& r) {
         r.put_block(4, {0x81, 0x30, 0x00, 0x00, 0x00, 0x00, 0x04, 76});
       }},
  };
  const char* const messages[] = {"Read Operation Failed; Channel 7",
                                  "Read Operation Failed; Channel 10", "Invalid Data; Channel 4",
                                  "Invalid Data; Channel 4"};
  for (size_t k = 0; k < std::size(faults); ++k) {
    SCOPED_TRACE(faults[k].name);
    watched_radio r;
    installed_backend use(&r);
    r.put_block(0, block_145625);
    r.put_block(2, block_130);
    r.chip.memory[2] = 0x00;         // frequency display
    r.chip.memory[48 + 21] = 3;      // time-out timer 90 s
    faults[k].arm(r);
    new_channel_list();
    put_row(50, row_130);
    is_saved = 1;
    panels.errors.clear();

    read_all();

    EXPECT_EQ(panels.errors, std::vector<std::string>{messages[k]});
    EXPECT_TRUE(is_blank_channel_list());
    EXPECT_EQ(lcd_display, 2);
    EXPECT_EQ(tot, 4);
    EXPECT_EQ(is_saved, 0);
    EXPECT_EQ(r.releases, 1u);
  }
}

TEST_F(radio_commands, a_write_that_fails_stops_where_it_failed_without_restarting_the_radio) {
  struct {
    const char* name;
    void (*arm)(watched_radio&);
    const char* message;
    bool info_written;  // the information block holds the new settings
    int channels_written;  // channel blocks before the failure that hold the table
  } cases[] = {
      {"information block never acknowledged",
       [](watched_radio& r) {
         r.chip.nack_at_byte = sent_writing_info;
         r.chip.nack_count = for_ever;
       },
       "Information Block Write Failed", false, 0},
      {"information block failing verification twice",
       [](watched_radio& r) {
         r.chip.mismatch_at_write = 0;  // the check byte, on both tries
         r.chip.mismatch_count = 2;
       },
       "Information Block Write Failed", false, 0},
      {"DTMF block failing verification twice",
       [](watched_radio& r) {
         r.chip.mismatch_at_write = 16 + 20;
         r.chip.mismatch_count = 2;
       },
       "DTMF Information Block Write Failed", true, 0},
      {"channel 5 failing verification twice",
       [](watched_radio& r) {
         r.chip.mismatch_at_write = committed_before(5) + 7;
         r.chip.mismatch_count = 2;
       },
       "Write Operation Failed; Channel 5", true, 5},
      {"power lost at channel 3",
       [](watched_radio& r) { r.chip.power_lost_at_byte = sent_writing_before(3) + 1; },
       "Write Operation Failed; Channel 3", true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    watched_radio r;
    installed_backend use(&r);
    for (int i = 0; i < 200; ++i) r.put_block(i, block_130);
    c.arm(r);
    new_channel_list();
    for (int i = 0; i < 10; ++i) put_row(i, row_145625);
    lcd_display = 2;  // the radio says channel display
    is_saved = 0;
    const std::vector<std::string> rows = channel_rows();
    const std::string before = settings_text();
    panels.errors.clear();

    write_all();

    EXPECT_EQ(panels.errors, std::vector<std::string>{c.message});
    EXPECT_EQ(r.chip.memory[2], c.info_written ? 0x00 : 0x96);
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(r.block(i) == block_145625, i < c.channels_written) << "channel " << i;
    EXPECT_FALSE(r.saw("       Resetting Radio ...       "));
    EXPECT_EQ(channel_rows(), rows);
    EXPECT_EQ(settings_text(), before);
    EXPECT_EQ(is_saved, 0);
    EXPECT_EQ(r.releases, 1u);
  }
}

// A backend whose ports cannot be had: the message comes from the platform and is shown as it is.
struct unavailable_ports : port_backend {
  std::string no_port, no_claim;
  unsigned long claims = 0;
  uint16_t lpt_base(int, std::string& why) override {
    if (!no_port.empty()) {
      why = no_port;
      return 0;
    }
    return 0x378;
  }
  port_device* claim(uint16_t, std::string& error) override {
    ++claims;
    error = no_claim;
    return nullptr;
  }
  bool release(port_device*, std::string&) override { return true; }
};

TEST_F(radio_commands, a_port_that_cannot_be_selected_is_reported_and_never_driven) {
  struct {
    const char* no_port;
    const char* no_claim;
  } cases[] = {
      {"Printer Port LPT2 Not Found", ""},
      {"", "parport0: Permission Denied (Is the User in Group lp?)"},
  };
  struct {
    const char* name;
    void (*command)();
  } commands[] = {{"read", read_all}, {"write", write_all}, {"information", information}};
  for (const auto& c : cases)
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(c.no_port) + c.no_claim + ", " + command.name);
      unavailable_ports ports;
      ports.no_port = c.no_port;
      ports.no_claim = c.no_claim;
      installed_backend use(&ports);
      printer_port = 2;
      new_channel_list();
      put_row(3, row_130);
      is_saved = 1;
      const std::vector<std::string> rows = channel_rows();
      panels.errors.clear();
      set_virtual_clock(true);

      command.command();

      EXPECT_EQ(panels.errors,
                std::vector<std::string>{*c.no_port ? c.no_port : c.no_claim});
      EXPECT_EQ(ports.claims, *c.no_port ? 0u : 1u);
      EXPECT_EQ(clock_now_ms(), 0u);  // not even xwr was switched
      EXPECT_EQ(channel_rows(), rows);
      EXPECT_EQ(is_saved, 1);
      EXPECT_FALSE(port_claimed());
    }
}

}  // namespace

namespace {

// A radio at which the user types while it powers up: the keys (clicks and pastes among them)
// are put at the front of the script as arrived and not yet read.
struct typed_at_radio : watched_radio {
  recording_backend* keyboard = nullptr;
  std::vector<key_code> typed;
  std::vector<mouse_event> clicks;  // the events of the keys::mouse among `typed`
  bool arrived = false;
  // The keyboard's script and shots start empty: the command's own keys are queued after this.
  typed_at_radio(recording_backend& k, std::vector<key_code> t, std::vector<mouse_event> c)
      : keyboard(&k), typed(std::move(t)), clicks(std::move(c)) {
    k.keys.clear();
    k.mouse.clear();
    k.pastes.clear();
    k.typed_ahead = 0;
    k.shots.clear();
  }
  void write_data(uint8_t value) override {
    watched_radio::write_data(value);
    if (arrived || !power()) return;
    arrived = true;
    for (auto k = typed.rbegin(); k != typed.rend(); ++k) keyboard->keys.push_front(*k);
    for (auto c = clicks.rbegin(); c != clicks.rend(); ++c) keyboard->mouse.push_front(*c);
    if (std::count(typed.begin(), typed.end(), keys::paste)) keyboard->pastes.push_front("146");
    keyboard->typed_ahead += typed.size();
  }
};

}  // namespace

// What the user does while a radio command runs acts on nothing: not on the command's own box,
// and not on the main window once the command is over.
TEST_F(radio_commands, keys_clicks_and_pastes_made_while_a_command_runs_are_dropped) {
  struct {
    const char* name;
    std::vector<key_code> typed;
    std::vector<mouse_event> clicks;
  } const inputs[] = {
      {"Down Down Down Enter", {keys::grey_down, keys::grey_down, keys::grey_down, keys::enter}, {}},
      {"a double click", {keys::mouse, keys::mouse},
       {mouse_press(6, 10), mouse_press(6, 10, true)}},
      {"a paste", {keys::paste}, {}},
      {"Esc", {keys::esc}, {}},
  };
  struct {
    const char* name;
    void (*run)();
    std::vector<key_code> then;  // what the command itself reads once its box shows
  } const commands[] = {
      {"write", write_all, {}},
      {"read", read_all, {}},
      {"information", information, {keys::enter}},
  };
  for (const auto& command : commands)
    for (const auto& input : inputs) {
      SCOPED_TRACE(std::string(command.name) + ", " + input.name);
      typed_at_radio typing(keyboard, input.typed, input.clicks);
      installed_backend using_it(&typing);
      for (key_code k : command.then) keyboard.keys.push_back(k);
      command.run();
      EXPECT_TRUE(typing.arrived);
      EXPECT_EQ(keys_left(), 0u) << "typed keys left for the main window";
      EXPECT_TRUE(keyboard.mouse.empty());
      EXPECT_TRUE(keyboard.pastes.empty());
      EXPECT_TRUE(panels.errors.empty()) << panels.errors.front();
      // The box stayed up for the key pressed once it showed.
      if (command.run == information) {
        ASSERT_FALSE(keyboard.shots.empty());
        EXPECT_EQ(keyboard.text(keyboard.shots.size() - 1, 11, 33, 9), "OK<ENTER>");
      }
    }
}

// A panel that follows radio work waits for a key pressed once it shows, whichever part of the
// command shows it: a key or a click made while the radio was at work must not close it unread,
// nor answer the critical-error panel of a backup that cannot be written.
TEST_F(radio_commands, a_key_typed_while_a_command_runs_never_closes_the_panel_after_it) {
  struct panel {
    const char* shows;  // text of the panel up when the next key is asked for
    key_code closed_by;
  };
  struct {
    const char* name;
    void (*run)();
    bool compatible;
    void (*arm)(watched_radio&);
    std::vector<panel> panels;
    std::vector<std::string> errors;  // the error panels' messages, each from its start
  } const cases[] = {
      {"read of no radio", read_all, true, [](watched_radio& r) { r.radio_present = false; },
       {{"The Unit is Not Responding", keys::space}}, {"The Unit is Not Responding"}},
      {"information of no radio", information, true,
       [](watched_radio& r) { r.radio_present = false; },
       {{"The Unit is Not Responding", keys::space}}, {"The Unit is Not Responding"}},
      {"compatible write to no radio", write_all, true,
       [](watched_radio& r) { r.radio_present = false; },
       {{"The Unit is Not Responding", keys::space}}, {"The Unit is Not Responding"}},
      {"fast write to an invalid information block", write_all, false,
       [](watched_radio& r) { r.chip.memory[0] = 0x00; },
       {{"The Unit is Not Responding", keys::space}}, {"The Unit is Not Responding"}},
      {"read failing at channel 7", read_all, true,
       [](watched_radio& r) {
         r.chip.nack_at_byte = sent_reading_before(7) + read_form_in_read;
         r.chip.nack_count = for_ever;
       },
       {{"Read Operation Failed; Channel 7", keys::space}}, {"Read Operation Failed; Channel 7"}},
      {"compatible write failing at channel 5", write_all, true,
       [](watched_radio& r) {
         r.chip.mismatch_at_write = committed_before(5) + 7;
         r.chip.mismatch_count = 2;
       },
       {{"Write Operation Failed; Channel 5", keys::space}},
       {"Write Operation Failed; Channel 5"}},
      {"fast write whose information page never ends its cycle", write_all, false,
       [](watched_radio& r) { r.chip.cycle_never_ends = true; },
       {{"Information Block Write Failed", keys::space}}, {"Information Block Write Failed"}},
      {"write of channel 045 to a 40-channel radio", write_all, true,
       [](watched_radio& r) { r.set_capacity(0x00, 0x39); },
       {{"maximum channel capacity of your radio", keys::space}}, {}},
      {"write whose backup meets a write fault", write_all, true,
       [](watched_radio&) { fio_inject_failure(fio_op::write, EIO); },
       {{"Critical Error", keys::esc}, {"Backup Not Stored", keys::space}},
       {"Backup Not Stored"}},
  };
  struct {
    const char* name;
    std::vector<key_code> typed;
    std::vector<mouse_event> clicks;
  } const inputs[] = {
      {"Enter", {keys::enter}, {}},
      {"a click on the panel's place", {keys::mouse}, {mouse_press(10, 40)}},
  };
  panels.answer_only = false;  // the panels draw and wait for their keys
  set_critical_error_handler(cerror_panel);
  for (const auto& c : cases)
    for (const auto& input : inputs) {
      SCOPED_TRACE(std::string(c.name) + ", " + input.name);
      typed_at_radio typing(keyboard, input.typed, input.clicks);
      c.arm(typing);
      installed_backend using_it(&typing);
      compatible_write = c.compatible;
      new_channel_list();
      put_row(45, row_130);
      lcd_display = 2;  // unlike the radio's, so that a fast Write has its information page to write
      is_saved = 1;
      panels.errors.clear();
      for (const panel& p : c.panels) keyboard.keys.push_back(p.closed_by);

      c.run();
      fio_clear_failures();

      EXPECT_TRUE(typing.arrived);
      EXPECT_EQ(keys_left(), 0u) << "a key typed at the radio closed a panel";
      EXPECT_TRUE(keyboard.mouse.empty());
      ASSERT_EQ(panels.errors.size(), c.errors.size());
      for (size_t i = 0; i < c.errors.size(); ++i)
        EXPECT_EQ(panels.errors[i].compare(0, c.errors[i].size(), c.errors[i]), 0)
            << panels.errors[i];
      ASSERT_EQ(keyboard.shots.size(), c.panels.size()) << "the keys the command asked for";
      for (size_t i = 0; i < c.panels.size(); ++i)
        EXPECT_TRUE(keyboard.shots[i].has(c.panels[i].shows))
            << "not up when key " << i << " was asked for: " << c.panels[i].shows;
    }
  set_critical_error_handler(nullptr);
}
