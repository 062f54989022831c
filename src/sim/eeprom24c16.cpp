#include "sim/eeprom24c16.h"

void eeprom_24c16::set_power(bool on) {
  if (on == supply) return;
  supply = on;
  // Whatever the chip was doing is gone, a write cycle included; a power failure ends when the
  // supply is switched off.
  power_failed = false;
  cycle_start = cycle_end = 0;
  reset_bus();
}

bool eeprom_24c16::busy(uint64_t now_us) const {
  // A clock that went back (a test restarting the virtual clock) ends the cycle.
  if (cycle_never_ends && cycle_end > cycle_start) return true;
  return now_us >= cycle_start && now_us < cycle_end;
}

void eeprom_24c16::bus(bool new_scl, bool new_sda, uint64_t now_us) {
  bool old_scl = scl, old_sda = sda;
  scl = new_scl;
  sda = new_sda;
  // Unpowered or inside its write cycle the chip does not listen at all.
  if (!powered() || busy(now_us)) return;
  if (old_scl && new_scl) {
    if (old_sda && !new_sda) on_start(now_us);
    else if (!old_sda && new_sda) on_stop(now_us);
  } else if (!old_scl && new_scl) {
    on_rise();
  } else if (old_scl && !new_scl) {
    on_fall();
  }
}

void eeprom_24c16::reset_bus() {
  state = phase::idle;
  pull_low = false;
  bits = 0;
  shift = 0;
  latched.fill(false);
  write_pending = false;
}

void eeprom_24c16::on_start(uint64_t) {
  // A START (also a repeated one) abandons a write that has not been stopped.
  reset_bus();
  state = phase::receive;
  next = expect::device;
}

void eeprom_24c16::on_stop(uint64_t now_us) {
  pull_low = false;
  state = phase::idle;
  if (!write_pending) return;
  for (unsigned i = 0; i < page_size; ++i) {
    if (!latched[i]) continue;
    uint8_t value = latch[i];
    if (in_fault_window(mismatch_at_write, mismatch_count, bytes_committed)) value ^= 0x01;
    ++bytes_committed;
    ++writes;
    memory[latch_page + i] = value;
  }
  latched.fill(false);
  committed_page = latch_page;
  write_pending = false;
  cycle_start = now_us;
  cycle_end = now_us + write_cycle_us;
}

void eeprom_24c16::on_rise() {
  if (state == phase::receive && bits < 8) {
    shift = uint8_t((shift << 1) | (sda ? 1 : 0));
    ++bits;
  } else if (state == phase::master_ack) {
    master_acked = !sda;
  }
}

void eeprom_24c16::on_fall() {
  switch (state) {
    case phase::idle:
      break;
    case phase::receive:
      if (bits == 8) byte_received();
      break;
    case phase::ack:
      pull_low = false;
      if (reading) {
        load_out();
      } else {
        state = phase::receive;
        bits = 0;
        shift = 0;
      }
      break;
    case phase::transmit:
      if (out_bit > 0) {
        --out_bit;
        pull_low = !((out >> out_bit) & 1);
      } else {
        pull_low = false;  // the master's acknowledge bit
        master_acked = false;
        state = phase::master_ack;
      }
      break;
    case phase::master_ack:
      if (master_acked)
        load_out();  // sequential read
      else
        state = phase::idle;
      break;
  }
}

void eeprom_24c16::load_out() {
  if (power_lost_at_sent >= 0 && bytes_sent == (unsigned long)power_lost_at_sent) {
    power_failed = true;
    reset_bus();
    return;
  }
  ++bytes_sent;
  out = memory[pointer];
  pointer = (pointer + 1) % size;
  out_bit = 7;
  pull_low = !(out & 0x80);
  state = phase::transmit;
}

void eeprom_24c16::byte_received() {
  unsigned long index = bytes_received++;
  if (power_lost_at_byte >= 0 && index == (unsigned long)power_lost_at_byte) {
    power_failed = true;
    reset_bus();
    return;
  }
  if (in_fault_window(nack_at_byte, nack_count, index)) {
    // Not heard: no acknowledge, nothing taken over, wait for the next START.
    state = phase::idle;
    return;
  }
  switch (next) {
    case expect::device:
      if ((shift & 0xF0) != 0xA0) {  // another device's address
        state = phase::idle;
        return;
      }
      reading = shift & 1;
      pointer = (unsigned(shift & 0x0E) << 7) | (pointer & 0xFF);
      next = expect::word;
      break;
    case expect::word:
      pointer = (pointer & 0x700) | shift;
      latch_page = pointer & ~(page_size - 1);
      latched.fill(false);
      data_bytes = 0;
      next = expect::data;
      break;
    case expect::data:
      if (first_byte_only && data_bytes++ > 0) break;  // acknowledged, not taken
      latch[pointer % page_size] = shift;
      latched[pointer % page_size] = true;
      write_pending = true;
      // Within a page the counter wraps: a longer write overwrites the page's start.
      pointer = latch_page | ((pointer + 1) % page_size);
      break;
  }
  state = phase::ack;
  pull_low = true;
}

bool eeprom_24c16::in_fault_window(long at, long count, unsigned long index) const {
  return at >= 0 && index >= (unsigned long)at && index < (unsigned long)at + (unsigned long)count;
}
