#include "sim/ft232h_emu.h"

#include <algorithm>

#include "platform/clock.h"

namespace {
// The MPSSE's opcodes this chip knows besides its data-shifting ones (0x10-0x3F, and the TMS
// ones below).
enum : uint8_t {
  set_low = 0x80,
  get_low = 0x81,
  set_high = 0x82,
  get_high = 0x83,
  loopback_on = 0x84,
  loopback_off = 0x85,
  set_divisor = 0x86,
  send_immediate = 0x87,
  wait_io_high = 0x88,
  wait_io_low = 0x89,
  div5_off = 0x8A,
  div5_on = 0x8B,
  three_phase_on = 0x8C,
  three_phase_off = 0x8D,
  clock_bits = 0x8E,
  clock_bytes = 0x8F,
  clock_until_high = 0x94,
  clock_until_low = 0x95,
  adaptive_on = 0x96,
  adaptive_off = 0x97,
  clock_bytes_until_high = 0x9C,
  clock_bytes_until_low = 0x9D,
  drive_zero = 0x9E,
  bad_command = 0xFA,
};

bool is_tms(uint8_t op) {
  return op == 0x4A || op == 0x4B || op == 0x6A || op == 0x6B || op == 0x6E || op == 0x6F;
}
bool is_shift(uint8_t op) { return op >= 0x10 && op <= 0x3F; }

bool bit(uint8_t v, int i) { return (v >> i) & 1; }
}  // namespace

ft232h_emu::ft232h_emu() { chip.memory.fill(0xFF); }

// ---- the USB side ------------------------------------------------------------------------------
ftdi_error ft232h_emu::usb_fault(long index) {
  if (unplug_at_transfer >= 0 && index >= unplug_at_transfer) unplugged = true;
  if (unplugged) return ftdi_error::gone;
  if (index == stall_at_transfer) stalled = true;
  if (stalled) {
    clock_advance_ns(uint64_t(ftdi_timeout_ms) * 1000000);
    return ftdi_error::timeout;
  }
  return ftdi_error::none;
}

ftdi_error ft232h_emu::open(const usb_programmer&) {
  if (missing || unplugged) return ftdi_error::not_found;
  if (deny_open) return ftdi_error::no_permission;
  if (held_elsewhere || opened) return ftdi_error::in_use;
  if (driver_bound) {
    if (detach_fails) return ftdi_error::detach_failed;
    driver_bound = false;
    detached = true;
  }
  opened = true;
  mpsse = false;
  ++opens;
  return ftdi_error::none;
}

bool ft232h_emu::close() {
  if (!opened) return true;
  opened = false;
  mpsse = false;
  ++closes;
  if (!detached) return true;
  detached = false;
  if (reattach_fails || unplugged) return false;  // no driver takes a device that has gone
  driver_bound = true;
  ++reattached;
  return true;
}

ftdi_error ft232h_emu::reset() {
  if (!opened) return ftdi_error::failed;
  if (unplugged) return ftdi_error::gone;
  stalled = false;
  hung = false;
  commands.clear();
  reply.clear();
  return ftdi_error::none;
}

ftdi_error ft232h_emu::set_latency(unsigned ms) {
  if (!opened || ms < 1 || ms > 255) return ftdi_error::failed;
  if (unplugged) return ftdi_error::gone;
  latency_ms = ms;
  return ftdi_error::none;
}

ftdi_error ft232h_emu::set_mpsse() {
  if (!opened) return ftdi_error::failed;
  if (unplugged) return ftdi_error::gone;
  mpsse = true;
  reset_engine();
  return ftdi_error::none;
}

void ft232h_emu::reset_engine() {
  // The MPSSE starts with every pin an input and the clock of the older chips.
  low_value = low_dir = high_value = high_dir = 0;
  drive_zero_low = 0;
  divisor = 0;
  divide_by_5 = true;
  three_phase = loopback = adaptive = false;
  commands.clear();
  reply.clear();
  flushed = true;
  settle();
}

ftdi_error ft232h_emu::write(const uint8_t* data, size_t len) {
  const long index = long(transfers++);
  if (!opened) return ftdi_error::failed;
  if (ftdi_error e = usb_fault(index); e != ftdi_error::none) return e;
  // A byte damaged on the cable reaches the engine as a command it does not know.
  if (index == garbage_at_transfer) commands.push_back(0xB2);
  commands.insert(commands.end(), data, data + len);
  bytes_in += len;
  run();
  // What the engine could not run stays in the chip's buffer; beyond it the USB write is not
  // taken.
  if (commands.size() > command_buffer) {
    clock_advance_ns(uint64_t(ftdi_timeout_ms) * 1000000);
    return ftdi_error::timeout;
  }
  return ftdi_error::none;
}

ftdi_error ft232h_emu::read(uint8_t* data, size_t len, size_t& got) {
  got = 0;
  const long index = long(transfers++);
  if (!opened) return ftdi_error::failed;
  if (ftdi_error e = usb_fault(index); e != ftdi_error::none) return e;
  ++round_trips;
  clock_advance_ns(uint64_t(round_trip_us) * 1000);
  if (!flushed && !reply.empty()) clock_advance_ns(uint64_t(latency_ms) * 1000000);
  const size_t wanted = index == short_at_transfer ? len / 2 : len;
  while (got < wanted) {
    if (reply.empty()) {
      run();  // a reply buffer that was full has room again
      if (reply.empty()) break;
    }
    data[got++] = reply.front();
    reply.pop_front();
  }
  if (index == short_at_transfer) reply.clear();
  if (got == len) return ftdi_error::none;
  clock_advance_ns(uint64_t(ftdi_timeout_ms) * 1000000);
  return ftdi_error::timeout;
}

// ---- the engine --------------------------------------------------------------------------------
size_t ft232h_emu::command_length() const {
  const uint8_t op = commands.front();
  if (is_shift(op)) {
    const bool writes = op & 0x10;
    if (op & 0x02) return writes ? 3 : 2;  // bits: a length, and the bits to put out
    if (!writes) return 3;
    if (commands.size() < 3) return 0;
    return 3 + size_t(commands[1] | (commands[2] << 8)) + 1;
  }
  if (is_tms(op)) return 3;
  switch (op) {
    case set_low:
    case set_high:
    case set_divisor:
    case clock_bytes:
    case clock_bytes_until_high:
    case clock_bytes_until_low:
    case drive_zero:
      return 3;
    case clock_bits:
      return 2;
    default:
      return 1;
  }
}

void ft232h_emu::run() {
  if (!mpsse) {
    commands.clear();  // the UART's bytes, not the engine's
    return;
  }
  chip.set_power(radio_on && chip_present);
  while (!hung && !commands.empty() && reply.size() < reply_buffer) {
    const size_t n = command_length();
    if (n == 0 || commands.size() < n) return;  // the rest comes in a later transfer
    std::vector<uint8_t> c(commands.begin(), commands.begin() + long(n));
    commands.erase(commands.begin(), commands.begin() + long(n));
    execute(c);
  }
}

uint64_t ft232h_emu::half_period_ps() const {
  const uint64_t base_mhz = divide_by_5 ? 12 : 60;
  return (uint64_t(divisor) + 1) * 1000000 / base_mhz;
}

void ft232h_emu::advance_ps(uint64_t ps) {
  ps_left += ps;
  clock_advance_ns(ps_left / 1000);
  ps_left %= 1000;
}

void ft232h_emu::settle() {
  auto drives_low = [&](int i) { return bit(low_dir, i) && !bit(low_value, i); };
  auto drives_high = [&](int i) {
    return bit(low_dir, i) && bit(low_value, i) && !bit(drive_zero_low, i);
  };
  const bool scl = !drives_low(0);
  const bool host_low = drives_low(1) || drives_low(2);
  const bool sda = !(host_low || chip.sda_pulled_low());
  if (scl_wire && !scl && sda != sda_wire) ++hold_violations;
  scl_wire = scl;
  sda_wire = sda;
  const uint64_t now = clock_now_ns();
  if (timing) timing->lines(scl_wire, sda_wire, chip.powered(), now);
  chip.bus(scl_wire, sda_wire, now / 1000);
  // The chip's answer to this change is on SDA at once.
  sda_wire = !(host_low || chip.sda_pulled_low());
  if (timing && sda_wire != sda) timing->lines(scl_wire, sda_wire, chip.powered(), now);
  const bool fight = (drives_high(1) || drives_high(2)) && !sda_wire;
  if (fight && !contending) ++contentions;
  contending = fight;
}

bool ft232h_emu::sample_sda() {
  if (timing) timing->sample(chip.powered(), clock_now_ns());
  return loopback ? bit(low_value, 1) : sda_wire;
}

void ft232h_emu::shift(uint8_t op, unsigned bits, const uint8_t* out, std::vector<uint8_t>& in) {
  const bool writes = op & 0x10, reads = op & 0x20, bit_mode = op & 0x02;
  const bool out_on_fall = op & 0x01, lsb_first = op & 0x08;
  const bool idle = bit(low_value, 0);
  const uint64_t half = half_period_ps();
  auto set_tck = [&](bool level) {
    low_value = uint8_t((low_value & ~1u) | (level ? 1u : 0u));
  };
  auto set_do = [&](unsigned k) {
    if (!writes) return;
    const uint8_t byte = out[bit_mode ? 0 : k / 8];
    const bool level = bit(byte, lsb_first ? int(k % 8) : 7 - int(k % 8));
    low_value = uint8_t((low_value & ~2u) | (level ? 2u : 0u));
  };
  uint8_t value = 0;
  for (unsigned k = 0; k < bits; ++k) {
    if (adaptive) {
      hung = true;  // no returned clock on AD7: the first edge is waited for for ever
      return;
    }
    // Setup: the data for this bit, the clock at rest (in two-phase clocking, that is where it
    // fell from the last bit, in the same instant).
    set_tck(idle);
    if (out_on_fall) set_do(k);
    settle();
    advance_ps(half);
    // The clock's pulse: data sampled at its leading edge.
    set_tck(!idle);
    if (!out_on_fall) set_do(k);
    settle();
    if (reads) {
      const bool b = sample_sda();
      value = lsb_first ? uint8_t((value >> 1) | (b ? 0x80 : 0)) : uint8_t((value << 1) | b);
      if (!bit_mode && k % 8 == 7) in.push_back(value);
    }
    advance_ps(half);
    if (three_phase) {
      // Hold: the clock back at rest, the data still there.
      set_tck(idle);
      settle();
      advance_ps(half);
    }
  }
  set_tck(idle);
  settle();
  if (reads && bit_mode) in.push_back(value);
}

// Clock pulses without data: two phases each, three-phase clocking or not (it shapes data bits).
void ft232h_emu::clocks(unsigned long count) {
  const uint64_t half = half_period_ps();
  const bool idle = bit(low_value, 0);
  for (unsigned long k = 0; k < count; ++k) {
    if (adaptive) {
      hung = true;
      return;
    }
    for (bool level : {!idle, idle}) {
      low_value = uint8_t((low_value & ~1u) | (level ? 1u : 0u));
      settle();
      advance_ps(half);
    }
  }
}

void ft232h_emu::execute(const std::vector<uint8_t>& c) {
  const uint8_t op = c[0];
  std::vector<uint8_t> in;
  if (is_shift(op)) {
    // A bit-mode length counts only its low three bits: 1 to 8 bits.
    const unsigned bits =
        (op & 0x02) ? (unsigned(c[1]) & 7) + 1 : (unsigned(c[1] | (c[2] << 8)) + 1) * 8;
    shift(op, bits, (op & 0x10) ? &c[(op & 0x02) ? 2 : 3] : nullptr, in);
  } else if (is_tms(op)) {
    // TMS (AD3) out, TDI held at bit 7 of the data, TDO read when asked. AD3 is not wired.
    const uint8_t held = bit(c[2], 7) ? 2 : 0;
    low_value = uint8_t((low_value & ~2u) | held);
    shift(uint8_t(op & 0x2B & ~0x10), (unsigned(c[1]) & 7) + 1, nullptr, in);
  } else {
    switch (op) {
      case set_low:
        low_value = c[1];
        low_dir = c[2];
        settle();
        advance_ps(pin_command_ns * 1000);
        break;
      case set_high:
        high_value = c[1];
        high_dir = c[2];
        advance_ps(pin_command_ns * 1000);
        break;
      case get_low: {
        // Inputs nobody drives read high (the chip's own pull-ups); SCL and SDA as wired.
        uint8_t v = uint8_t((low_value & low_dir) | ~low_dir);
        v = uint8_t((v & ~7u) | (scl_wire ? 1 : 0) | (sda_wire ? 6 : 0));
        in.push_back(v);
        break;
      }
      case get_high:
        in.push_back(uint8_t((high_value & high_dir) | ~high_dir));
        break;
      case loopback_on: loopback = true; break;
      case loopback_off: loopback = false; break;
      case set_divisor: divisor = uint16_t(c[1] | (c[2] << 8)); break;
      case send_immediate: flushed = true; break;
      case wait_io_high:
      case clock_until_high:
      case clock_bytes_until_high:
        break;  // GPIOL1 is not wired and reads high: no wait
      case wait_io_low:
      case clock_until_low:
        hung = true;  // ... and never goes low
        break;
      case clock_bytes_until_low: clocks((unsigned long)(c[1] | (c[2] << 8)) * 8 + 8); break;
      case div5_off: divide_by_5 = false; break;
      case div5_on: divide_by_5 = true; break;
      case three_phase_on: three_phase = true; break;
      case three_phase_off: three_phase = false; break;
      case clock_bits: clocks((unsigned long)c[1] + 1); break;
      case clock_bytes: clocks(((unsigned long)(c[1] | (c[2] << 8)) + 1) * 8); break;
      case adaptive_on: adaptive = true; break;
      case adaptive_off: adaptive = false; break;
      case drive_zero:
        drive_zero_low = c[1];
        settle();
        break;
      default:
        in = {bad_command, op};
        ++bad_commands;
        ++bad_by_opcode[op];
        break;
    }
  }
  if (!in.empty()) {
    reply.insert(reply.end(), in.begin(), in.end());
    flushed = false;
  }
}
