// The simulated radio: an MBT-5 writer on the printer port, the radio's power and its 24C16
// EEPROM, plugged in as the printer-port backend in place of the hardware.
//
// The writer is passive: every data-register write sets the lines, data bit 0 pulls SCL low,
// bit 1 pulls SDA low, bit 3 powers the radio, and status bit 7 reads the SDA line. What xwr
// does inside the writer is not modelled; the bus reaches the EEPROM while the radio has power.
// The simulated writer answers on each of LPT1-LPT3.
//
// The EEPROM lives in a 2048-byte image file, created as an empty 200-channel radio when missing;
// a directory, a FIFO or a device is refused. A command claims the image for itself (a lock on
// the image file, which leaves nothing beside it), as a real port is claimed, and takes the
// EEPROM from the file then: a second program is refused while one command runs, and sees what
// the first one wrote once it is over. The file is only ever written in place, so it keeps its
// inode, owner, mode, other names and the link that leads to it. Every page the chip commits
// goes into the file at once, as a real EEPROM keeps it however the program ends (a crash or
// SIGKILL included); whatever else differs from the file is written when a command releases the
// port, and when the program ends in the middle of one. A command that changed nothing writes
// nothing.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/filelock.h"
#include "platform/port.h"
#include "sim/bus_timing_check.h"
#include "sim/eeprom24c16.h"
#include "sim/vcd.h"

struct sim_radio : port_backend, port_device {
  eeprom_24c16 chip;
  bool radio_present = true;  // false: the writer is there, no radio behind it
  std::string image_path;     // empty: memory only, nothing saved
  vcd_trace trace;            // records while open
  bus_timing_check timing;    // the datasheet's bus timing, checked on the wired lines

  // What one port access takes on the host being modelled: on the virtual clock each access
  // moves the clock on by this much; on the real clock the chip sees every access this much later
  // than the one before, on top of the time it really took. About an ISA I/O cycle by default.
  uint32_t access_ns = 1000;
  // false: the lines go unwatched, neither traced nor checked against the bus timing, and a port
  // access takes no time even on the virtual clock. For runs where only the bytes matter
  // (fuzzing); the chip still answers as it always does.
  bool timed = true;

  // Register accesses so far, for measurements.
  unsigned long data_writes = 0, data_reads = 0, status_reads = 0;
  unsigned long claims = 0, releases = 0, saves = 0;

  // An empty 200-channel radio with every setting at its value at load.
  static std::array<uint8_t, eeprom_24c16::size> empty_image();

  sim_radio() { chip.memory = empty_image(); }

  // Takes the image from `path`, or creates it there when it does not exist and `make_missing`
  // says so (else the radio is empty until a command's claim makes it). Programs started
  // together make it once, whole. A file of any other size is refused and left alone.
  bool load(const std::string& path, std::string& error, bool make_missing = true);
  // Writes the bytes that differ from the image file into it, in place, and pushes them to the
  // medium. false, saying which bytes did not reach the file, when some did not.
  bool save(std::string& error);

  // Arms nothing, clears the fault counters: faults count from here.
  void reset_counts();

  uint8_t data_register() const { return data; }
  bool power() const { return data & 0x08; }
  bool xwr() const { return data & 0x04; }
  // A command holds the image (between claim and release).
  bool image_claimed() const { return image_claim.held(); }
  // SDA as the wire carries it: high unless the writer or the EEPROM pulls it low.
  bool sda_line() const { return !(data & 0x02) && !chip.sda_pulled_low(); }
  bool scl_line() const { return !(data & 0x01); }

  // port_backend
  uint16_t lpt_base(int n, std::string& why) override;
  port_device* claim(uint16_t base, std::string& error) override;
  bool release(port_device* device, std::string& error) override;
  // port_device
  void write_data(uint8_t value) override;
  uint8_t read_data() override;
  uint8_t read_status() override;

 private:
  uint8_t data = 0;  // the data register: every line released, radio off
  file_claim image_claim;  // the image, held from a command's claim of the port to its release
  // What the image file holds, as far as this radio has read and written it.
  std::array<uint8_t, eeprom_24c16::size> on_file{};
  bool unsynced = false;   // written since the file was last pushed to the medium
  uint64_t slower_ns = 0;  // on the real clock: how much later the modelled host is by now

  // The time at the end of one more port access.
  uint64_t access();
  // The wired lines as they are now, to the trace and the timing check.
  void show_lines(uint64_t now_ns);
  // Claims the image, making it when missing, and takes the EEPROM from it; false with the
  // reason, holding nothing.
  bool claim_image(std::string& error);
  // Takes the EEPROM from the claimed file; false with the reason, the claim released.
  bool read_claimed(std::string& error);
  // false, the error in the radio's own words for a file of the wrong size or a directory.
  bool refused(std::string& error) const;
  // Takes the EEPROM from an image file's bytes; false with the reason when they are not one.
  bool take(const std::string& bytes, std::string& error);
  // Puts the page at `address` into the image file in place. A failure shows when the command
  // releases the port, whose save writes what is still missing and says which bytes it cannot.
  void store_page(unsigned address);
};

// ---- the program's simulated radio (--simulate IMAGE) ---------------------------------------
// Opens IMAGE and installs the simulated radio as the printer-port backend. A missing image is
// made now when `make_missing` says so, else by the first command that reaches the radio, so
// that a command refused before then leaves none. false and the reason when the image cannot be
// read (or made).
bool sim_open(const std::string& image_path, std::string& error, bool make_missing = true);
// The next radio is connected: the installed radio takes the image from its file again (made
// by its command's claim when missing), as a radio just plugged in, without power. false and the
// reason when it cannot.
bool sim_reconnect(std::string& error);
// Uninstalls it (the real ports come back) and forgets it, and says what the user should hear of
// it at the end, one line each: a bus trace that could not be written completely, the bus timing
// rules the EEPROM saw broken.
std::vector<std::string> sim_close();
// Saves the installed radio's image now, as a real EEPROM would keep every byte it has taken:
// for a program told to end in the middle of a command. true when there is nothing to save;
// outside a command the file already holds everything, and may since hold another program's
// writes, so nothing is saved then.
bool sim_save(std::string& error);
// The installed simulated radio, or null.
sim_radio* sim_instance();
// Starts recording the bus into a VCD file (SCL, SDA, power, xwr); false and the reason when the file
// cannot be written or no simulated radio is installed.
bool sim_trace(const std::string& vcd_path, std::string& error);
