// Writing the EEPROM a page at a time: up to 16 bytes after one address, stored together in one
// write cycle that starts at the stop, and acknowledge polling to learn when that cycle is over
// instead of waiting out the longest one.
#pragma once
#include <cstdint>

constexpr unsigned page_size = 16;
// The longest a write cycle may take before polling gives up: twice the slowest parts' 10 ms.
constexpr unsigned poll_limit_ms = 20;

// Writes `len` bytes (1 to page_size) from buf at `addr` in one transfer; the bytes must lie in
// one page, since the EEPROM's counter wraps round inside it. 1 when every byte was acknowledged;
// 0 at the first missing acknowledge (or when the bus could not carry the transfer), and nothing
// of the page is stored. The acknowledges of bytes ending in a 0 bit cannot be told from the
// writer's own level: only a read-back proves the page.
int page_write(const void* buf, unsigned addr, unsigned len);

// Polls until the EEPROM acknowledges again after the write cycle started by a write at `addr`,
// waiting 1 ms between polls. 1 when it did within poll_limit_ms; 0 when it did not, which counts
// as a missing acknowledge.
int ack_poll(unsigned addr);

// A page written, its write cycle polled for and the page read back into `back` (len bytes): 1
// when all three went through within poll_limit_ms, 0 when any did not. The bus does the three
// at once where it can (page_cycle), else they are page_write, ack_poll and a sequential read.
int page_cycle(const void* buf, unsigned addr, unsigned len, uint8_t* back);
