// The bus below the radio commands: the radio's 24C16 reached by transfers, not by line changes.
// The commands (Read, Write, Information, the Fast Write, the sequential reads, the backup and
// the restore) talk to the EEPROM only through the interface radio_bus() returns. The writer link
// on a printer port is the first interface (link.*); any other (a kernel I2C adapter, say) stands
// beside it by implementing the same operations with the same results.
//
// Addresses are the EEPROM's 11-bit addresses (0-2047): the interface makes the device address
// from the block bits (bits 10-8) as the chip expects them, 1010bbbR.
//
// Who does what:
// - A missing acknowledge is never an error of the interface: it is no_ack, and the transfer is
//   abandoned at that byte. The commands turn it into their messages.
// - The bus never retries what the chip refused or what stayed failed: a caller that wants one
//   more try calls again. An adapter's own failure that may pass at once (a bus busy for a moment,
//   arbitration lost) is the interface's to try once more before it says failed, so that a failed
//   transfer has failed for good and nothing is said of one that went through.
// - The bus waits only for what its own timing needs. Waiting for a write cycle to end is the
//   caller's: it polls, and it bounds how long. An interface whose transfer could block (an
//   adapter in the kernel) bounds it itself and returns failed when that bound passes.
#pragma once
#include <cstdint>
#include <string>

enum class bus_status {
  ok,      // the whole transfer was done and every byte the chip had to acknowledge was
  no_ack,  // the chip did not acknowledge (not there, unpowered, or busy in a write cycle)
  failed,  // the interface itself could not carry the transfer; error() says why
};

struct eeprom_bus {
  virtual ~eeprom_bus() = default;

  // ---- one command's use of the interface ----------------------------------------------------
  // Claims the interface for one command. 1 when it is ready; 0 after its message (no such
  // port, no permission), and then nothing else of the interface is driven until the next claim.
  virtual int claim() = 0;
  // What the last claim that failed showed, for the history of a write; empty after one that
  // succeeded.
  virtual std::string claim_failure() const { return {}; }
  // Brings the radio up for the transfers that follow: power on and the wait for the radio to
  // start, where the interface can switch power; the writer's line to the radio (xwr) on.
  virtual void bring_up() = 0;
  // The end of the command's transfers (the writer's xwr off).
  virtual void wind_down() = 0;
  // Gives the interface back. 0 after its message when something was lost on the way (the
  // simulated radio's image could not be saved), else 1.
  virtual int release() = 0;

  // Whether power_on and power_off switch the radio. An interface that cannot leaves them
  // doing nothing, and the command tells the user to switch the radio off and on instead.
  virtual bool switches_power() const = 0;
  virtual void power_on() = 0;   // including the wait for the radio to start
  virtual void power_off() = 0;  // including the wait for it to go down

  // ---- transfers -----------------------------------------------------------------------------
  // Writes `len` bytes (1-16) at `addr` in one transfer; they must lie in one 16-byte page, as
  // the chip's counter wraps round inside it. ok when every byte was acknowledged: the chip's
  // write cycle then runs (see poll). At a missing acknowledge nothing of the transfer is
  // committed by the chip. The acknowledges of data bytes ending in a 0 bit cannot be told from
  // the writer's own level on the link, so only a read-back proves what was stored.
  virtual bus_status write(unsigned addr, const uint8_t* data, unsigned len) = 0;
  // Reads `len` bytes (1-2048) from `addr` in one transfer: a random read for one byte, a
  // sequential read for more; the chip's counter runs on over pages and blocks and wraps at
  // 2048. ok when the chip acknowledged its addresses and all `len` bytes were read. Data bytes
  // carry no acknowledge of the chip: a radio that stops answering half-way reads 0xFF from
  // there on, so a caller that must know it answered throughout polls it afterwards. On any
  // other status the buffer holds nothing to be used, not even in part.
  virtual bus_status read(unsigned addr, uint8_t* data, unsigned len) = 0;
  // Whether the last read that did not return ok had been acknowledged at its start: the chip
  // answered, then stopped. An interface that reads in pieces, each acknowledged, sees that; one
  // that reads on as 0xFF (the writer) returns ok instead, and never does.
  virtual bool read_began() const { return false; }
  // One look at whether the chip answers at the device address of `addr`: ok when it
  // acknowledges (there, and not in a write cycle), no_ack when not. Once: the caller repeats it
  // to wait for a write cycle, with its own pause and limit.
  virtual bus_status poll(unsigned addr) = 0;

  // Why the last transfer that returned failed did, in words for the user.
  virtual std::string error() const { return {}; }

  // ---- optional ------------------------------------------------------------------------------
  // A page written (as write), its write cycle waited for (at most limit_ms from the write's
  // end) and the page read back into `back` (as read), for an interface that carries the three
  // in fewer round trips than one after another: a USB programmer puts the wait inside one
  // exchange. false when the interface does not offer it: the caller then writes, polls and
  // reads itself. Else `status` is what the three came to; ok: `back` holds the chip's page.
  virtual bool page_cycle(unsigned addr, const uint8_t* data, unsigned len, uint8_t* back,
                          unsigned limit_ms, bus_status& status) {
    (void)addr, (void)data, (void)len, (void)back, (void)limit_ms, (void)status;
    return false;
  }
};

// The device address of EEPROM address `addr` as it goes on the bus: 1010, the block bits, and
// the write form's 0 (the read form has bit 0 set).
uint8_t device_address(unsigned addr);

// The interface the commands use: the writer link unless another was chosen.
eeprom_bus& radio_bus();
// Chooses the interface the commands use from now on; null gives the writer link back. The
// interface is the caller's and must outlive its use.
void use_radio_bus(eeprom_bus* bus);
