// The writer link as register sequences: a recording port stands in for the printer port and
// logs every register access in order.
#include "radio/link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <string>
#include <vector>

#include "model/settings.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "platform/port.h"
#include "sim_link.h"
#include "stdpanel/panels.h"

namespace {

struct access {
  char kind;      // 'w' data written, 'r' data read, 's' status read
  uint8_t value;  // what was written or read
  uint64_t at = 0;  // program clock, ns: when a write's levels appear, when a read samples
};

struct recording_port : port_backend, port_device {
  uint16_t bases[3] = {0x378, 0x278, 0x3BC};  // what the port table holds for LPT1-LPT3
  uint16_t claimed_base = 0;
  int claims = 0, releases = 0;
  uint8_t data = 0;                  // the data register
  std::deque<uint8_t> status_script;  // status register values, in order; then 0xFF
  std::vector<access> log;
  uint32_t access_ns = 0;  // what each access takes, on the virtual clock

  // Reads sample as the access begins; writes take effect as it ends.
  uint64_t begin_access() {
    uint64_t at = clock_now_ns();
    clock_advance_ns(access_ns);
    return at;
  }
  uint64_t end_access() {
    clock_advance_ns(access_ns);
    return clock_now_ns();
  }

  uint16_t lpt_base(int n, std::string& why) override {
    if (bases[n - 1] == 0) why = "Printer Port LPT" + std::to_string(n) + " Not Found";
    return bases[n - 1];
  }
  port_device* claim(uint16_t base, std::string&) override {
    claimed_base = base;
    ++claims;
    return this;
  }
  bool release(port_device*, std::string&) override {
    ++releases;
    return true;
  }
  void write_data(uint8_t v) override {
    data = v;
    log.push_back({'w', v, end_access()});
  }
  uint8_t read_data() override {
    log.push_back({'r', data, begin_access()});
    return data;
  }
  uint8_t read_status() override {
    uint8_t s = 0xFF;
    if (!status_script.empty()) {
      s = status_script.front();
      status_script.pop_front();
    }
    log.push_back({'s', s, begin_access()});
    return s;
  }

  std::vector<uint8_t> writes() const {
    std::vector<uint8_t> w;
    for (const access& a : log)
      if (a.kind == 'w') w.push_back(a.value);
    return w;
  }
  // The lines after every data write: "S" SCL then SDA, each 'h' released or 'l' pulled low.
  std::vector<std::string> lines() const {
    std::vector<std::string> l;
    for (uint8_t w : writes())
      l.push_back(std::string(1, w & 0x01 ? 'l' : 'h') + (w & 0x02 ? 'l' : 'h'));
    return l;
  }
};

class link_test : public ::testing::Test {
 protected:
  recording_port fake;
  panel_recorder panels;

  void SetUp() override {
    set_virtual_clock(true);
    set_panel_recorder(&panels);
    set_port_backend(&fake);
    port = 0;
    printer_port = 1;
  }
  void TearDown() override {
    set_port_backend(nullptr);
    set_panel_recorder(nullptr);
    set_virtual_clock(false);
  }
  void select(int lpt) {
    printer_port = lpt;
    ASSERT_EQ(set_port(), 1);
    fake.log.clear();
  }
};

TEST_F(link_test, printer_port_selects_its_base_and_status_is_read_at_base_plus_one) {
  select(2);
  EXPECT_EQ(port, 0x278);
  EXPECT_EQ(fake.claimed_base, 0x278);

  // Only the claimed port's two registers answer.
  port_out(0x378, 0x55);
  port_out(0x279, 0x55);
  EXPECT_EQ(port_in(0x378), 0xFF);
  EXPECT_TRUE(fake.log.empty());

  fake.status_script = {0x12};
  EXPECT_EQ(port_in(0x279), 0x12);
  port_out(0x278, 0x5A);
  ASSERT_EQ(fake.log.size(), 2u);
  EXPECT_EQ(fake.log[0].kind, 's');
  EXPECT_EQ(fake.log[1].kind, 'w');
  EXPECT_EQ(fake.data, 0x5A);
}

TEST_F(link_test, printer_port_outside_one_to_three_leaves_the_port_as_it_was) {
  select(3);
  for (int bad : {0, 4, -1}) {
    printer_port = bad;
    EXPECT_EQ(set_port(), 1) << bad;
    EXPECT_EQ(port, 0x3BC) << bad;
  }
  EXPECT_TRUE(panels.errors.empty());
}

TEST_F(link_test, a_port_the_table_holds_as_zero_is_refused_and_never_driven) {
  fake.bases[1] = 0;
  printer_port = 2;
  EXPECT_EQ(set_port(), 0);
  ASSERT_EQ(panels.errors.size(), 1u);
  EXPECT_EQ(panels.errors[0], "Printer Port LPT2 Not Found");
  EXPECT_EQ(fake.claims, 0);

  // A command that went on regardless would find nothing answering and drive nothing.
  init();
  start();
  send_byte(0xA0);
  EXPECT_EQ(isack(), 0);
  stop();
  EXPECT_TRUE(fake.log.empty());
}

TEST_F(link_test, an_invalid_printer_port_with_no_port_selected_yet_is_refused) {
  printer_port = 9;
  EXPECT_EQ(set_port(), 0);
  EXPECT_EQ(panels.errors.size(), 1u);
  EXPECT_EQ(fake.claims, 0);
}

TEST_F(link_test, release_ends_the_claim_and_the_next_command_claims_again) {
  select(1);
  EXPECT_EQ(release_port(), 1);
  EXPECT_EQ(fake.releases, 1);
  port_out(0x378, 0x01);
  EXPECT_TRUE(fake.log.empty());
  select(1);
  EXPECT_EQ(fake.claims, 2);
}

TEST_F(link_test, init_clears_xwr_powers_the_radio_stops_the_bus_and_keeps_bits_4_to_7) {
  for (uint8_t before : {0x00, 0xA7, 0xFF, 0x5C}) {
    SCOPED_TRACE(before);
    select(1);
    fake.data = before;
    uint64_t t0 = clock_now_ms();
    init();
    EXPECT_EQ(fake.data, uint8_t((before & 0xF0) | 0x08));
    EXPECT_EQ(clock_now_ms() - t0, 3100u);  // xwr off 100 ms, power up 3000 ms
    // Every write is preceded by its read: one read-modify-write per line change.
    ASSERT_EQ(fake.log.size() % 2, 0u);
    for (size_t i = 0; i < fake.log.size(); i += 2) {
      EXPECT_EQ(fake.log[i].kind, 'r');
      EXPECT_EQ(fake.log[i + 1].kind, 'w');
      EXPECT_EQ(fake.log[i + 1].value & 0xF0, before & 0xF0);
    }
    // xwr off, power on, then the four steps of the stop condition.
    EXPECT_EQ(fake.writes().size(), 6u);
  }
}

TEST_F(link_test, control_lines_change_one_bit_and_wait) {
  struct row {
    void (*fn)();
    uint8_t before, after;
    unsigned ms;
  };
  const row rows[] = {
      {xwr_on, 0x90, 0x94, 100},
      {xwr_off, 0x9F, 0x9B, 100},
      {power_on, 0x61, 0x69, 3000},
      {power_off, 0x6E, 0x66, 1000},
  };
  for (const row& r : rows) {
    select(1);
    fake.data = r.before;
    uint64_t t0 = clock_now_ms();
    r.fn();
    EXPECT_EQ(fake.data, r.after);
    EXPECT_EQ(fake.writes().size(), 1u);
    EXPECT_EQ(clock_now_ms() - t0, r.ms);
  }
}

// A long wait that a signal must cut short is waited in steps, each after a look at whether to
// stop: it ends at the first step boundary after the stop was asked for, never later.
uint64_t stop_from_ms = 0;
bool stop_due() { return clock_now_ms() >= stop_from_ms; }

TEST_F(link_test, a_wait_that_may_be_cut_short_ends_within_a_step_of_the_stop) {
  struct row {
    const char* name;
    uint64_t stop_from;  // ms into the wait
    bool whole;
    uint64_t lasts;  // ms
  } const rows[] = {
      {"never stopped", ~0ull, true, 3000},
      {"stopped before it began", 0, false, 0},
      {"stopped one millisecond in", 1, false, wait_step_ms},
      {"stopped on a step's boundary", 2 * wait_step_ms, false, 2 * wait_step_ms},
      {"stopped inside a step", 1234, false, (1234 / wait_step_ms + 1) * wait_step_ms},
      {"asked for in the last step, which ends the wait anyway", 2999, true, 3000},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    set_virtual_clock(true);
    stop_from_ms = r.stop_from;
    EXPECT_EQ(delay_ms_unless(3000, stop_due), r.whole);
    EXPECT_EQ(clock_now_ms(), r.lasts);
  }
}

// The radio's power-up wait is one: a termination signal already waiting ends it at once.
TEST_F(link_test, the_power_up_wait_is_cut_short_by_a_stop_signal) {
  catch_stop_signals();
  select(1);
  uint64_t t0 = clock_now_ms();
  power_on();
  EXPECT_EQ(clock_now_ms() - t0, 3000u) << "without a signal, the whole wait";
  raise(SIGINT);
  ASSERT_TRUE(stop_signal_seen());
  t0 = clock_now_ms();
  power_on();
  EXPECT_TRUE(fake.data & 0x08) << "the power is on all the same";
  EXPECT_EQ(clock_now_ms() - t0, 0u);
  catch_stop_signals();  // the next test starts without it
}

TEST_F(link_test, start_and_stop_are_the_bus_conditions) {
  select(1);
  fake.data = 0xF3;  // both lines pulled low
  start();
  // SDA released, SCL released, SDA falls while SCL is high, SCL low.
  EXPECT_EQ(fake.lines(), (std::vector<std::string>{"lh", "hh", "hl", "ll"}));
  fake.log.clear();
  stop();
  // SCL low, SDA low, SCL high, SDA rises while SCL is high.
  EXPECT_EQ(fake.lines(), (std::vector<std::string>{"ll", "ll", "hl", "hh"}));
  EXPECT_EQ(fake.data, 0xF0);
}

TEST_F(link_test, send_byte_A1_puts_each_bit_on_sda_while_scl_is_low_and_clocks_it) {
  select(1);
  fake.data = 0x51;  // SCL low, as start and isack leave it
  send_byte(0xA1);
  const std::string sda = "hlhllllh";  // bits 7..0 of 1010 0001
  std::vector<std::string> expected;
  for (char level : sda)
    for (char scl : std::string("llhl")) expected.push_back(std::string(1, scl) + level);
  EXPECT_EQ(fake.lines(), expected);
  for (uint8_t w : fake.writes()) EXPECT_EQ(w & 0xFC, 0x50);
}

TEST_F(link_test, get_byte_samples_before_each_clock_pulse) {
  select(1);
  fake.data = 0x01;
  // Status bit 7 as 1 0 1 0 0 0 0 1; the other status bits are noise.
  fake.status_script = {0x80 | 0x2A, 0x00 | 0x55, 0x80, 0x7F, 0x00, 0x10, 0x00, 0x80 | 0x7F};
  EXPECT_EQ(get_byte(), 0xA1);
  // Eight times: sample (with SCL low), then a pulse of three line changes.
  std::string kinds;
  for (const access& a : fake.log)
    if (a.kind != 'r') kinds += a.kind;
  EXPECT_EQ(kinds, "swwwswwwswwwswwwswwwswwwswwwswww");
  std::vector<std::string> scl;
  for (const std::string& l : fake.lines()) scl.push_back(l.substr(0, 1));
  for (size_t i = 0; i < scl.size(); i += 3)
    EXPECT_EQ(scl[i] + scl[i + 1] + scl[i + 2], "lhl");
}

TEST_F(link_test, isack_samples_sda_while_scl_is_high_without_releasing_it) {
  struct row {
    uint8_t status;
    int ack;
  };
  for (row r : {row{0x00, 1}, row{0x7F, 1}, row{0x80, 0}, row{0xFF, 0}}) {
    select(1);
    fake.data = 0x02;  // the last bit sent was 0: SDA held low
    fake.status_script = {r.status};
    EXPECT_EQ(isack(), r.ack);
    // SCL low, SCL high, sample, SCL low; SDA untouched throughout.
    std::vector<char> kinds;
    for (const access& a : fake.log)
      if (a.kind != 'r') kinds.push_back(a.kind);
    EXPECT_EQ(std::string(kinds.begin(), kinds.end()), "wwsw");
    EXPECT_EQ(fake.lines(), (std::vector<std::string>{"ll", "hl", "ll"}));
  }
}

TEST_F(link_test, with_the_pauses_off_the_bus_functions_never_wait) {
  scoped_bus_timing unpaced(no_pauses);
  select(1);
  uint64_t t0 = clock_now_us();
  start();
  send_byte(0x3C);
  isack();
  get_byte();
  clock_pulse();
  stop();
  EXPECT_EQ(clock_now_us(), t0);
}

// ---- the bus's phases --------------------------------------------------------------------

constexpr uint64_t not_seen = ~uint64_t(0);

// The shortest of each phase in the recorded accesses from `from` on (earlier ones only give
// the edges those phases begin at), measured from the levels and times of the data writes.
struct phases {
  uint64_t clock_low = not_seen, clock_high = not_seen, start_setup = not_seen,
           start_hold = not_seen, stop_setup = not_seen, bus_free = not_seen,
           data_setup = not_seen, data_valid = not_seen;
};

phases measure(const std::vector<access>& log, size_t from) {
  phases p;
  auto least = [](uint64_t& m, uint64_t since, uint64_t at) { m = std::min(m, at - since); };
  bool scl = true, sda = true;  // released
  uint64_t rose = 0, fell = 0, sda_at = 0, start_at = 0, stop_at = 0;
  bool began = false;
  for (size_t i = 0; i < log.size(); ++i) {
    const access& a = log[i];
    const bool counted = i >= from && began;
    if (a.kind == 's' && counted) least(p.data_valid, fell, a.at);
    if (a.kind != 'w') continue;
    const bool new_scl = !(a.value & 0x01), new_sda = !(a.value & 0x02);
    if (counted && new_scl != scl) {
      if (new_scl) {
        least(p.clock_low, fell, a.at);
        if (sda_at >= fell) least(p.data_setup, sda_at, a.at);
      } else {
        least(p.clock_high, rose, a.at);
        if (start_at >= rose) least(p.start_hold, start_at, a.at);
      }
    }
    if (counted && new_sda != sda && scl && new_scl) {
      if (new_sda) {
        least(p.stop_setup, rose, a.at);
      } else {
        least(p.start_setup, rose, a.at);
        least(p.bus_free, stop_at, a.at);
      }
    }
    if (new_scl != scl) (new_scl ? rose : fell) = a.at;
    if (new_sda != sda) {
      sda_at = a.at;
      if (scl && new_scl) (new_sda ? stop_at : start_at) = a.at;
    }
    scl = new_scl;
    sda = new_sda;
    began = true;  // the first write only sets the levels
  }
  return p;
}

TEST_F(link_test, every_phase_of_the_bus_lasts_at_least_its_least_time) {
  using seen = uint64_t phases::*;
  // The 24C16 datasheet's least times in ns, at 100 and at 400 kHz.
  struct phase {
    const char* name;
    seen measured;
    uint64_t standard, fast;
  };
  const phase low{"clock low", &phases::clock_low, 4700, 1300},
      high{"clock high", &phases::clock_high, 4000, 600},
      su_sta{"start set-up", &phases::start_setup, 4700, 600},
      hd_sta{"start hold", &phases::start_hold, 4000, 600},
      su_sto{"stop set-up", &phases::stop_setup, 4000, 600},
      buf{"bus free", &phases::bus_free, 4700, 1300},
      su_dat{"data set-up", &phases::data_setup, 250, 100},
      // the chip's longest delay from SCL falling to its next bit on SDA
      valid{"data valid", &phases::data_valid, 3500, 900};
  struct row {
    const char* name;
    void (*before)();  // brings the bus to where the sequence is used
    void (*sequence)();
    std::vector<phase> phases;  // each must occur in the sequence
  };
  const row rows[] = {
      {"start after a stop", [] { stop(); }, [] { start(); }, {su_sta, hd_sta, buf, high}},
      {"repeated start", [] { start(); send_byte(0xA0); isack(); }, [] { start(); },
       {low, su_dat, su_sta, hd_sta, high}},
      {"stop", [] { start(); send_byte(0x01); }, [] { stop(); }, {low, su_dat, su_sto}},
      {"a data bit", [] { start(); }, [] { send_byte(0x55); }, {low, high, su_dat}},
      {"an acknowledge", [] { start(); send_byte(0xA1); }, [] { isack(); },
       {low, high, valid}},
      {"a bit read", [] { start(); send_byte(0xA1); isack(); }, [] { get_byte(); },
       {low, high, valid}},
  };
  for (unsigned khz : {100u, 400u}) {
    const std::string speed = std::to_string(khz) + " kHz";
    ASSERT_TRUE(set_bus_khz(khz));
    scoped_bus_timing restore(get_bus_timing());
    for (uint32_t cost : {0u, 200u, 1000u}) {
      for (const row& r : rows) {
        SCOPED_TRACE(speed + ", " + std::to_string(cost) + " ns per access, " + r.name);
        select(1);
        fake.access_ns = cost;
        fake.data = 0;
        r.before();
        const size_t from = fake.log.size();
        r.sequence();
        const phases p = measure(fake.log, from);
        for (const phase& ph : r.phases) {
          ASSERT_NE(p.*ph.measured, not_seen) << ph.name << " does not occur";
          EXPECT_GE(p.*ph.measured, khz == 100 ? ph.standard : ph.fast) << ph.name;
        }
      }
    }
  }
}

TEST_F(link_test, port_accesses_slower_than_the_least_times_are_not_slowed_down) {
  // The link counts a phase from the end of the write that began it to the start of the write
  // that ends it (when inside an access the pin moves is not known), so a port whose one access
  // outlasts the longest phase never waits; one whose read and write only together do, waits.
  struct row {
    unsigned khz;
    uint32_t access_ns;
    bool waits;  // whether the link must add time of its own
  };
  const row rows[] = {{400, 1000, false}, {100, 5000, false}, {100, 2500, true},
                      {100, 1000, true},  {400, 200, true}};
  scoped_bus_timing restore(standard_mode_timing);
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.khz) + " kHz, " + std::to_string(r.access_ns) + " ns");
    ASSERT_TRUE(set_bus_khz(r.khz));
    select(1);
    fake.access_ns = r.access_ns;
    fake.data = 0;
    stop();
    delay_ms(100);  // as xwr_on waits before the first start
    fake.log.clear();
    const uint64_t t0 = clock_now_ns();
    start();
    send_byte(0xA5);
    isack();
    stop();
    const uint64_t accesses = fake.log.size() * r.access_ns;
    if (r.waits)
      EXPECT_GT(clock_now_ns() - t0, accesses);
    else
      EXPECT_EQ(clock_now_ns() - t0, accesses);
  }
}

TEST_F(link_test, the_pauses_follow_the_chosen_bus_speed) {
  struct row {
    unsigned khz;
    bool accepted;
    uint32_t clock_low;  // of the pauses in force afterwards
  };
  const row rows[] = {{400, true, 1300}, {100, true, 4700}, {0, false, 4700},
                      {200, false, 4700}, {1000, false, 4700}};
  scoped_bus_timing restore(standard_mode_timing);
  for (const row& r : rows) {
    EXPECT_EQ(set_bus_khz(r.khz), r.accepted) << r.khz;
    EXPECT_EQ(get_bus_timing().clock_low, r.clock_low) << r.khz;
  }
  // The sequences stay the same at every speed: only the time between the accesses differs.
  std::vector<std::vector<std::string>> seen;
  for (unsigned khz : {100u, 400u}) {
    set_bus_khz(khz);
    select(1);
    fake.data = 0;
    start();
    send_byte(0x96);
    isack();
    get_byte();
    stop();
    std::vector<std::string> kinds;
    for (const access& a : fake.log) kinds.push_back(std::string(1, a.kind) + char(a.value));
    seen.push_back(kinds);
  }
  set_bus_timing(no_pauses);
  select(1);
  fake.data = 0;
  start();
  send_byte(0x96);
  isack();
  get_byte();
  stop();
  std::vector<std::string> unpaced;
  for (const access& a : fake.log) unpaced.push_back(std::string(1, a.kind) + char(a.value));
  EXPECT_EQ(seen[0], unpaced);
  EXPECT_EQ(seen[1], unpaced);
}

// The real clock made to stand still, run backwards or leap, for the link's waits.
uint64_t faulty_reading = 0;
uint64_t readings = 0;
uint64_t stuck_clock() { ++readings; return faulty_reading; }
uint64_t backward_clock() { ++readings; return faulty_reading -= 10; }
uint64_t leaping_clock() { ++readings; return faulty_reading += 1000000000; }

TEST_F(link_test, a_clock_that_stands_still_goes_back_or_leaps_cannot_hold_the_bus) {
  set_virtual_clock(false);
  for (auto source : {stuck_clock, backward_clock, leaping_clock}) {
    faulty_reading = uint64_t(1) << 40;
    readings = 0;
    set_clock_source(source);
    select(1);
    fake.data = 0;
    start();
    send_byte(0xA1);
    isack();
    get_byte();
    stop();
    set_clock_source(nullptr);
    // Every wait ends after a bounded number of readings; the bus sequence is the usual one.
    EXPECT_LT(readings, 200u * (standard_mode_timing.clock_low + 1001));
    EXPECT_EQ(fake.writes().size(), 4u + 8 * 4 + 3 + 8 * 3 + 4);
  }
  set_virtual_clock(true);
}

TEST_F(link_test, a_virtual_clock_started_again_waits_no_longer_than_one_phase) {
  select(1);
  fake.data = 0;
  delay_ms(5000);
  start();
  send_byte(0xA1);
  // The link's marks now lie seconds ahead of the clock.
  set_virtual_clock(true);
  const uint64_t t0 = clock_now_ns();
  isack();
  stop();
  EXPECT_LE(clock_now_ns() - t0, 7u * standard_mode_timing.clock_low);
}

// ---- the machine's ports ---------------------------------------------------------------------

class real_port_test : public ::testing::Test {
 protected:
  panel_recorder panels;
  void SetUp() override {
    set_virtual_clock(true);
    set_panel_recorder(&panels);
    set_port_backend(nullptr);
    port = 0;
  }
  void TearDown() override {
    std::string ignored;
    port_release(ignored);
    set_panel_recorder(nullptr);
    set_virtual_clock(false);
  }
};

TEST_F(real_port_test, a_port_option_needs_lpt1_to_3_and_a_name) {
  std::string error;
  EXPECT_FALSE(set_port_name(0, "parport0", error));
  EXPECT_FALSE(set_port_name(4, "parport0", error));
  EXPECT_FALSE(set_port_name(1, "", error));
  EXPECT_FALSE(error.empty());
}

TEST_F(real_port_test, a_named_port_that_is_not_there_is_refused_and_not_driven) {
  std::string error;
  ASSERT_TRUE(set_port_name(3, "no-such-parport", error));
  printer_port = 3;
  EXPECT_EQ(set_port(), 0);
  EXPECT_EQ(panels.errors, std::vector<std::string>{"LPT3: No Port Named no-such-parport"});
  EXPECT_FALSE(port_claimed());
  EXPECT_EQ(port, 0);
}

TEST_F(real_port_test, without_a_port_that_opens_lpt1_is_not_found) {
  std::string why;
  if (real_port_backend().lpt_base(1, why) != 0) GTEST_SKIP() << "this machine has a parallel port";
  printer_port = 1;
  EXPECT_EQ(set_port(), 0);
  EXPECT_EQ(panels.errors, std::vector<std::string>{"Printer Port LPT1 Not Found"});
  EXPECT_FALSE(port_claimed());
  init();  // goes nowhere
  EXPECT_EQ(isack(), 0);
}

}  // namespace
