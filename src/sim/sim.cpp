#include "sim/sim.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/fileio.h"

namespace {
constexpr uint16_t lpt_bases[3] = {0x378, 0x278, 0x3BC};  // the usual PC addresses

// Why the image cannot be claimed: another program holds it, or its lock file cannot be made.
std::string in_use_text(const std::string& image) {
  return image + ": Simulated Radio In Use by Another Program";
}
std::string lock_failed_text(const std::string& image) {
  return image + ".lock: " + std::strerror(errno);
}
}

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

bool sim_radio::load(const std::string& path, std::string& error) {
  image_path = path;
  std::string bytes;
  if (!read_image(bytes, error)) {
    if (errno != ENOENT) return false;
    // Programs started together may all find it missing: it is made under the claim, so that
    // one of them makes it and the others take it as made. Made without the claim, one could
    // replace the image another has begun to write, or rename a temporary file another is
    // still filling.
    file_claim creating;
    if (!image_claim.held()) {
      switch (claim_file(image_path, creating)) {
        case claim_result::claimed:
          break;
        case claim_result::in_use:
          // Its holder may have made it by now.
          if (read_image(bytes, error)) return take(bytes, error);
          if (errno == ENOENT) error = in_use_text(image_path);
          return false;
        case claim_result::failed:
          error = lock_failed_text(image_path);
          return false;
      }
    }
    if (read_image(bytes, error)) return take(bytes, error);
    if (errno != ENOENT) return false;
    chip.memory = empty_image();
    return save(error);
  }
  return take(bytes, error);
}

// Reads without ever waiting in the open: a FIFO or a device is refused, as the other file
// arguments are, and a directory too. false with errno ENOENT when there is no image, and with
// the reason otherwise.
bool sim_radio::read_image(std::string& bytes, std::string& error) const {
  if (fio_read_file(image_path.c_str(), bytes, eeprom_24c16::size)) return true;
  const int why = errno;
  if (why != ENOENT)
    error = image_path + ": " +
            (errno == EISDIR  ? "is a directory"
             : errno == EINVAL ? "not a regular file"
             : errno == EFBIG  ? "not a 2048-byte EEPROM image"
                               : std::strerror(errno));
  errno = why;
  return false;
}

bool sim_radio::take(const std::string& bytes, std::string& error) {
  if (bytes.size() != eeprom_24c16::size) {
    error = image_path + ": not a 2048-byte EEPROM image";
    return false;
  }
  std::memcpy(chip.memory.data(), bytes.data(), eeprom_24c16::size);
  return true;
}

bool sim_radio::save(std::string& error) {
  if (image_path.empty()) return true;
  std::string temp = image_path + ".tmp";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    error = temp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(chip.memory.data(), 1, chip.memory.size(), f) == chip.memory.size();
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), image_path.c_str()) != 0) {
    error = image_path + ": image not saved (" + std::strerror(errno) + ")";
    std::remove(temp.c_str());
    return false;
  }
  ++saves;
  return true;
}

void sim_radio::store_page(unsigned address) {
  if (image_path.empty()) return;
  // Opened for each page, so that the file a save has renamed into place is the one written.
  std::FILE* f = std::fopen(image_path.c_str(), "r+b");
  if (!f) return;
  if (std::fseek(f, long(address), SEEK_SET) == 0)
    std::fwrite(&chip.memory[address], 1, eeprom_24c16::page_size, f);
  std::fclose(f);
}

void sim_radio::reset_counts() {
  chip.bytes_received = 0;
  chip.bytes_committed = 0;
  chip.bytes_sent = 0;
  data_writes = data_reads = status_reads = 0;
}

uint16_t sim_radio::lpt_base(int n, std::string& why) {
  if (n < 1 || n > 3) {
    why = "Printer Port Must Be LPT1, LPT2 or LPT3";
    return 0;
  }
  return lpt_bases[n - 1];
}

port_device* sim_radio::claim(uint16_t base, std::string& error) {
  bool known = false;
  for (uint16_t b : lpt_bases) known = known || b == base;
  if (!known) {
    error = "No Printer Port At This Address";
    return nullptr;
  }
  if (!image_path.empty()) {
    // The radio is one program's for the whole command, as a real port is; another program's
    // command may have changed it since the last one here, so the EEPROM is what the file holds.
    switch (claim_file(image_path, image_claim)) {
      case claim_result::claimed:
        break;
      case claim_result::in_use:
        error = in_use_text(image_path);
        return nullptr;
      case claim_result::failed:
        error = lock_failed_text(image_path);
        return nullptr;
    }
    if (!load(image_path, error)) {
      image_claim.release();
      return nullptr;
    }
  }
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

bool sim_open(const std::string& image_path, std::string& error) {
  auto radio = std::make_unique<sim_radio>();
  if (!radio->load(image_path, error)) return false;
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
  return program_radio->load(program_radio->image_path, error);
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
    notes.push_back("the simulated EEPROM saw the " + std::to_string(t.khz()) +
                    " kHz bus timing broken: " + t.summary());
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
