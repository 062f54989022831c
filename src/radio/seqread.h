// Reading the EEPROM with one address for many bytes, through the radio's bus: the sequential read
// (the address set by a dummy write, then byte after byte, each acknowledged by the master). The
// EEPROM's counter runs on over pages and blocks and wraps at 2048.
//
// The data bytes of a read carry no acknowledge of the EEPROM: a radio that stops answering
// half-way is read as 0xFF from there on. Only the address bytes tell whether it answered.
#pragma once
#include <cstdint>

// Reads `len` bytes from `addr` in one transfer. 1 when the EEPROM acknowledged the device
// address, the word address and the read form of the device address and all `len` bytes came;
// 0 when not, and buf is not to be used. A `len` of 0 reads nothing and returns 1.
int sequential_read(void* buf, unsigned addr, unsigned len);

// A sequential read of `len` bytes from `addr` that also asks, at its end, whether the radio
// still answers, so that a radio that stopped half-way is not read as 0xFF bytes. 1 when the
// bytes in buf are the radio's; 0 when they are not to be used. `answered`, when given, says
// whether the radio acknowledged the read (and so was there at its start).
int answered_read(void* buf, unsigned addr, unsigned len, bool* answered = nullptr);

// Read's channel by one sequential read of its block, retried once when unanswered. A block that
// fails a check may be a radio that stopped answering half-way through it, so it is read again
// byte by byte (read_channel), which tells the two apart and gives the command's message.
// 1 when done; 0 after the message.
int read_channel_sequential(int number);
