// Fast Write: the Write command's result with far fewer waits. It starts from the radio's whole
// EEPROM as the Write's backup read it, without reading it again; only the 16-byte pages holding a byte that must change are written, each as one
// page write followed by acknowledge polling and a read-back. A page that fails is written once
// more byte by byte the compatible way (of a channel page that was read back, only the channel
// blocks that came back wrong), and only when that fails too does the Write end, with the
// compatible Write's message for the block. The order is the compatible Write's (information
// block, DTMF information block, channels), so a Write cut short leaves what it would leave.
#pragma once
#include <array>
#include <cstdint>

#include <string>

#include "radio/eeprom.h"
#include "radio/sinks.h"

// What a complete compatible Write of the channel table and the settings leaves in a radio that
// holds `current`: the two information blocks as read with the settings encoded into them (their
// reserved bytes and bits kept), the channel blocks up to the capacity coded in `current`, and
// every other byte as it is. Reads the table and the settings; changes nothing.
eeprom_image plan_write(const eeprom_image& current);

enum class fast_write_outcome {
  done,     // the radio now holds the whole table
  failed,   // stopped at a fault, after its message
  stopped,  // the progress sink asked it to stop, between two pages (no message)
};
struct fast_write_result {
  fast_write_outcome outcome = fast_write_outcome::failed;
  bool written = false;    // something was written to the radio
  int last_verified = -1;  // the last channel of the last channel page verified; -1 for none
  std::string message;     // the message shown for a fault
};

// Fast Write into the radio the preparation has brought up, which holds `current` (the backup
// read within the same power-up, its information blocks parsed), after the capacity check. Its
// stages are the compatible Write's: the information blocks, then the channels (the channel a
// page starts with, and channel pages done, reported to `progress`); it stops between pages when
// `progress` asks to.
fast_write_result fast_write(const eeprom_image& current, progress_sink& progress);

// The restore the same way: every 16-byte page in which `target` differs from `current` (what
// the radio holds, read within the same power-up) written whole, polled and read back; a page
// that fails is written once more byte by byte the compatible way, and only when a byte fails
// there too does the restore end, with "Restore Failed; Byte N" (shown by the caller through
// `message`). Progress and stops as the compatible restore's: the first byte of a page that
// differs, and differing bytes done of those there are; a stop between pages. last_verified is
// not used.
fast_write_result fast_restore(const eeprom_image& current, const eeprom_image& target,
                               progress_sink& progress);
