#include "sim/sim.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/in_use.h"
#include "platform/message.h"

// What the simulated radio says about its image; IMAGE goes first ("IMAGE: why").
namespace sim_messages {
constexpr const char* radio = "%s: Simulated Radio";
constexpr const char* not_an_image = "%s: not a 2048-byte EEPROM image";
constexpr const char* a_directory = "%s: is a directory";
constexpr const char* not_saved = "%s: Image Not Saved (%s)";
constexpr const char* bytes_not_saved = "%s: %s not saved (%s)";
constexpr const char* not_claimed = "not claimed";
constexpr const char* timing_broken = "the simulated EEPROM saw the %s kHz bus timing broken: %s";
}  // namespace sim_messages

namespace {
constexpr uint16_t lpt_bases[3] = {0x378, 0x278, 0x3BC};  // the usual PC addresses

std::string in_use_text(const std::string& image) {
  return in_use_message(message_fill(sim_messages::radio, {image}));
}

// The addresses in `lost`, as "bytes 16-31 and 1000-1007".
std::string address_ranges(const std::vector<bool>& lost) {
  std::vector<std::string> runs;
  for (size_t a = 0; a < lost.size(); ++a) {
    if (!lost[a]) continue;
    size_t b = a;
    while (b + 1 < lost.size() && lost[b + 1]) ++b;
    runs.push_back(a == b ? std::to_string(a) : std::to_string(a) + "-" + std::to_string(b));
    a = b;
  }
  std::string text = runs.size() == 1 && runs[0].find('-') == std::string::npos ? "byte " : "bytes ";
  for (size_t i = 0; i < runs.size(); ++i)
    text += (i == 0 ? "" : i + 1 == runs.size() ? " and " : ", ") + runs[i];
  return text;
}
}  // namespace

std::array<uint8_t, eeprom_24c16::size> sim_radio::empty_image() {
  std::array<uint8_t, eeprom_24c16::size> m;
  m.fill(0xFF);  // erased cells
  // Information block, DTMF information block and 200 channel blocks: all zero first.
  std::memset(&m[0], 0, 16);
  std::memset(&m[48], 0, 128);
  std::memset(&m[176], 0, 200 * 8);  // every channel block "not in use"

  m[0] = 0xA5;   // memory valid
  m[1] = 0x5A;   // protect on
  m[2] = 0x96;   // channel display
  m[6] = 0x01;   // highest channel 199, in BCD
  m[7] = 0x99;
  m[12] = 0x00;  // beep on, low power

  uint8_t* d = &m[48];
  // Self code and environmental code 000, every digit count 0.
  d[16] = 0xF5;  // group call, battery save, scan, CTCSS change, power change, monitor; no BCL
  d[17] = 0x00;  // burst time 50 ms, first-digit wait 0.1 s, DTMF call off, ANI disabled
  d[18] = 0x14;  // first digit 50 ms, answer with self code, answer permitted
  d[20] = 0x0F;  // middle code #
  d[21] = 0x00;  // no time-out
  return m;
}

bool sim_radio::load(const std::string& path, std::string& error, bool make_missing) {
  image_path = path;
  std::string bytes;
  if (image_claim.held()) return read_claimed(error);
  // Not claimed: a program may start while another one's command holds the radio, and takes
  // the image again when its own command claims it.
  if (read_unclaimed(image_path, bytes, eeprom_24c16::size, error)) return take(bytes, error);
  if (errno != ENOENT) return refused(error);
  chip.memory = empty_image();
  if (!make_missing) return true;
  if (!claim_image(error)) return false;
  image_claim.release();
  return true;
}

bool sim_radio::claim_image(std::string& error) {
  // Programs started together may all find it missing: each makes its own whole image under a
  // name of its own and gives it the image's name only where there is none, so that one of them
  // makes it and the others claim the one made.
  for (int tries = 0; tries < 8; ++tries) {
    claim_result r = claim_file(image_path, image_claim, error);
    if (r == claim_result::missing)
      r = claim_new_file(image_path,
                         std::string_view(reinterpret_cast<const char*>(empty_image().data()),
                                          eeprom_24c16::size),
                         image_claim, error);
    switch (r) {
      case claim_result::claimed:
        return read_claimed(error);
      case claim_result::in_use:
        error = in_use_text(image_path);
        return false;
      case claim_result::failed:
        return refused(error);
      case claim_result::missing:
        break;  // made by another program meanwhile, or taken away again: once more
    }
  }
  error = image_path + ": " + std::strerror(ENOENT);
  return false;
}

bool sim_radio::read_claimed(std::string& error) {
  std::string bytes;
  if (!claimed_read(image_claim, bytes, eeprom_24c16::size, error) || !take(bytes, error)) {
    refused(error);
    image_claim.release();
    return false;
  }
  return true;
}

bool sim_radio::refused(std::string& error) const {
  if (errno == EFBIG) error = message_fill(sim_messages::not_an_image, {image_path});
  if (errno == EISDIR) error = message_fill(sim_messages::a_directory, {image_path});
  return false;
}

bool sim_radio::take(const std::string& bytes, std::string& error) {
  if (bytes.size() != eeprom_24c16::size) {
    error = message_fill(sim_messages::not_an_image, {image_path});
    return false;
  }
  std::memcpy(chip.memory.data(), bytes.data(), eeprom_24c16::size);
  on_file = chip.memory;
  return true;
}

bool sim_radio::save(std::string& error) {
  if (image_path.empty()) return true;
  // Only what differs from the file is written, in place: a command that changed nothing leaves
  // the file untouched, and one on a full file system writes into the bytes the image has.
  std::vector<bool> lost(eeprom_24c16::size, false);
  bool any_lost = false;
  int why = 0;
  for (unsigned a = 0; a < eeprom_24c16::size;) {
    if (chip.memory[a] == on_file[a]) {
      ++a;
      continue;
    }
    unsigned end = a + 1;
    while (end < eeprom_24c16::size && chip.memory[end] != on_file[end]) ++end;
    if (!image_claim.held()) {
      why = EBADF;
    } else if (claimed_write(image_claim, a, &chip.memory[a], end - a)) {
      std::memcpy(&on_file[a], &chip.memory[a], end - a);
      unsynced = true;
    } else {
      why = errno;
    }
    for (unsigned b = a; b < end && why; ++b) lost[b] = chip.memory[b] != on_file[b];
    any_lost = any_lost || why;
    a = end;
  }
  if (unsynced && image_claim.held()) {
    if (!claimed_sync(image_claim)) {
      error = message_fill(sim_messages::not_saved, {image_path, std::strerror(errno)});
      return false;
    }
    unsynced = false;
  }
  if (any_lost) {
    error = message_fill(sim_messages::bytes_not_saved,
                         {image_path, address_ranges(lost),
                          why == EBADF ? sim_messages::not_claimed : std::strerror(why)});
    return false;
  }
  ++saves;
  return true;
}

void sim_radio::store_page(unsigned address) {
  if (image_path.empty() || !image_claim.held()) return;
  // A failure is left for the release, whose save writes what is still missing and says which
  // bytes it cannot.
  if (claimed_write(image_claim, address, &chip.memory[address], eeprom_24c16::page_size)) {
    std::memcpy(&on_file[address], &chip.memory[address], eeprom_24c16::page_size);
    unsynced = true;
  }
}

void sim_radio::reset_counts() {
  chip.bytes_received = 0;
  chip.bytes_committed = 0;
  chip.bytes_sent = 0;
  data_writes = data_reads = status_reads = 0;
}

uint16_t sim_radio::lpt_base(int n, std::string& why) {
  if (n < 1 || n > 3) {
    why = port_messages::not_lpt;
    return 0;
  }
  return lpt_bases[n - 1];
}

port_device* sim_radio::claim(uint16_t base, std::string& error) {
  bool known = false;
  for (uint16_t b : lpt_bases) known = known || b == base;
  if (!known) {
    error = port_messages::no_port_at_address;
    return nullptr;
  }
  // The radio is one program's for the whole command, as a real port is; another program's
  // command may have changed it since the last one here, so the EEPROM is what the file holds.
  if (!image_path.empty() && !claim_image(error)) return nullptr;
  ++claims;
  return this;
}

bool sim_radio::release(port_device*, std::string& error) {
  ++releases;
  // The command's last wait (the restart's power-up) ends here, after the last line change.
  if (timed) trace.end_at(is_virtual_clock() ? clock_now_ns() : clock_now_ns() + slower_ns);
  trace.flush();
  const bool saved = save(error);
  image_claim.release();
  return saved;
}

uint64_t sim_radio::access() {
  if (!timed) return clock_now_ns();
  if (is_virtual_clock()) {
    clock_advance_ns(access_ns);
    return clock_now_ns();
  }
  slower_ns += access_ns;
  return clock_now_ns() + slower_ns;
}

void sim_radio::show_lines(uint64_t now_ns) {
  if (!timed) return;
  trace.record(now_ns, scl_line(), sda_line(), power(), xwr());
  timing.lines(scl_line(), sda_line(), chip.powered(), now_ns);
}

void sim_radio::write_data(uint8_t value) {
  ++data_writes;
  // The new levels are on the lines once the access is over.
  const uint64_t now = access();
  data = value;
  chip.set_power(radio_present && power());
  show_lines(now);
  const unsigned long committed = chip.writes;
  chip.bus(scl_line(), sda_line(), now / 1000);
  if (chip.writes != committed) store_page(chip.committed_page);
  // The EEPROM answers a falling clock edge by changing what it drives, at the same moment.
  show_lines(now);
}

uint8_t sim_radio::read_data() {
  ++data_reads;
  access();
  return data;
}

uint8_t sim_radio::read_status() {
  ++status_reads;
  // The line is sampled as the access begins.
  const uint64_t at = access();
  if (timed) timing.sample(chip.powered(), at - access_ns);
  // The writer's other status pins are unconnected and read high.
  return uint8_t((sda_line() ? 0x80 : 0x00) | 0x7F);
}

namespace {
std::unique_ptr<sim_radio> program_radio;

// A fatal report ends the program with exit(), perhaps in the middle of a command.
void save_at_exit() {
  std::string error;
  sim_save(error);
}
}  // namespace

bool sim_open(const std::string& image_path, std::string& error, bool make_missing) {
  auto radio = std::make_unique<sim_radio>();
  if (!radio->load(image_path, error, make_missing)) return false;
  set_port_backend(radio.get());
  if (!program_radio) std::atexit(save_at_exit);
  program_radio = std::move(radio);
  return true;
}

bool sim_reconnect(std::string& error) {
  if (!program_radio) {
    error = "no simulated radio";
    return false;
  }
  program_radio->chip.set_power(false);
  program_radio->chip.bytes_received = program_radio->chip.bytes_committed = 0;
  return program_radio->load(program_radio->image_path, error, false);
}

bool sim_save(std::string& error) {
  return !program_radio || !program_radio->image_claimed() || program_radio->save(error);
}

std::vector<std::string> sim_close() {
  std::vector<std::string> notes;
  if (!program_radio) return notes;
  set_port_backend(nullptr);
  std::string error;
  if (!program_radio->trace.close(error)) notes.push_back(error);
  const bus_timing_check& t = program_radio->timing;
  if (t.total())
    notes.push_back(
        message_fill(sim_messages::timing_broken, {std::to_string(t.khz()), t.summary()}));
  program_radio.reset();
  return notes;
}

sim_radio* sim_instance() { return program_radio.get(); }

bool sim_trace(const std::string& vcd_path, std::string& error) {
  if (!program_radio) {
    error = "no simulated radio";
    return false;
  }
  return program_radio->trace.open(vcd_path, error);
}
