// Fast Write: the Write command's result with far fewer waits. The radio's current contents are
// read first; only the 16-byte pages holding a byte that must change are written, each as one
// page write followed by acknowledge polling and a read-back. A page that fails is written once
// more byte by byte the compatible way (of a channel page that was read back, only the channel
// blocks that came back wrong), and only when that fails too does the Write end, with the
// compatible Write's message for the block. The order is the compatible Write's (information
// block, DTMF information block, channels), so a Write cut short leaves what it would leave.
#pragma once
#include <array>
#include <cstdint>

#include "ui/window.h"

// --compatible-write: every byte by its own write, a fixed 10 ms wait and a byte-by-byte
// read-back, and Read by random reads, for a radio whose memory needs the old timing.
extern bool compatible_write;

using eeprom_image = std::array<uint8_t, 2048>;

// What a complete compatible Write of the channel table and the settings leaves in a radio that
// holds `current`: the two information blocks as read with the settings encoded into them (their
// reserved bytes and bits kept), the channel blocks up to the capacity coded in `current`, and
// every other byte as it is. Reads the table and the settings; changes nothing.
eeprom_image plan_write(const eeprom_image& current);

// Fast Write into the radio the preparation has brought up and whose information blocks it has
// read, after the capacity check; shows its progress in the command's dialog `d`. 1 when the
// radio now holds the whole table; 0 after the message.
int fast_write(dialog_handle* d);
