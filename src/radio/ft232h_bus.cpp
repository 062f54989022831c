#include "radio/ft232h_bus.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/ftdi.h"
#include "platform/message.h"
#include "stdpanel/panels.h"

namespace {

// ---- the MPSSE's commands ----------------------------------------------------------------------
enum : uint8_t {
  bytes_out_on_fall = 0x11,  // bytes out, MSB first, changed on the falling edge
  bit_out_on_fall = 0x13,    // bits out, the same
  bytes_in_on_rise = 0x20,   // bytes in, MSB first, sampled on the rising edge
  bit_in_on_rise = 0x22,     // bits in, the same
  set_low_pins = 0x80,
  set_divisor = 0x86,
  send_immediate = 0x87,
  div5_off = 0x8A,
  three_phase_on = 0x8C,
  loopback_off = 0x85,
  clock_bytes = 0x8F,
  adaptive_off = 0x97,
  drive_zero = 0x9E,
  bad_command = 0xFA,
};
// Opcodes the chip does not know, which it answers bad_command and the opcode: the first reply
// of a claim proves the MPSSE runs and its replies are in step; every stream ends with the other.
constexpr uint8_t hello = 0xAA;
constexpr uint8_t end_marker = 0xAB;

// The low pins: AD0 SCL, AD1 SDA out, AD2 SDA in (never driven).
constexpr uint8_t scl = 0x01, sda = 0x02;
constexpr uint8_t drive_both = scl | sda;  // directions: SCL and SDA driven (low, or let go)
constexpr uint8_t drive_scl = scl;         // SDA tristated: the chip's to drive
constexpr uint8_t drive_none = 0;          // both tristated: the bus let go

// ---- the bus's times ---------------------------------------------------------------------------
// The 24C16's least times in ns, standard mode (100 kHz) and fast mode (400 kHz).
struct line_times {
  unsigned high, low, start_setup, start_hold, stop_setup, bus_free;
};
constexpr line_times standard_mode{4000, 4700, 4700, 4000, 4000, 4700};
constexpr line_times fast_mode{600, 1300, 600, 600, 600, 1300};

// The least a command that sets the pins takes, which a hold of the lines is counted in.
constexpr unsigned pin_command_ns = 100;
// The longest write cycle of the 24C16's data sheet: a page write's stream waits this long
// before it reads the page back.
constexpr unsigned write_cycle_wait_us = 5000;

const line_times& times_for(unsigned khz) { return khz == 400 ? fast_mode : standard_mode; }

// The length of one of the three phases of a bit: a third of the bit, and no shorter than the
// clock's least high time, as the high phase is one of them.
double half_period_ns(unsigned khz) {
  return std::max(double(times_for(khz).high), 1e6 / (3.0 * khz));
}

unsigned commands_for(double ns) {
  return ns <= 0 ? 0 : unsigned((ns + pin_command_ns - 1) / pin_command_ns);
}

}  // namespace

uint16_t ft232h_divisor(unsigned khz) {
  // A phase lasts (1 + divisor) periods of the 60 MHz clock.
  const double periods = half_period_ns(khz) * 60 / 1000;
  return uint16_t(unsigned(periods + 0.999) - 1);
}

// ---- one stream of commands --------------------------------------------------------------------
struct ft232h_bus::stream {
  const line_times& t;
  double half;            // ns of one phase of a bit
  std::vector<uint8_t> bytes;
  unsigned replies = 0;   // reply bytes the stream asks for
  bool scl_high;          // where SCL is: high at rest, low inside a transfer

  stream(unsigned khz, bool at_rest)
      : t(times_for(khz)), half(half_period_ns(khz)), scl_high(at_rest) {}

  void pins(uint8_t value, uint8_t dir, unsigned times = 1) {
    for (unsigned i = 0; i < times; ++i) bytes.insert(bytes.end(), {set_low_pins, value, dir});
  }
  // SCL kept low long enough before it rises: the bit's hold phase has passed already.
  void low_before_rise(uint8_t value) { pins(value, drive_both, commands_for(t.low - half)); }

  void start() {
    if (!scl_high) {
      pins(sda, drive_both);  // SDA let go while SCL is low: no stop
      low_before_rise(sda);
    }
    pins(scl | sda, drive_both, commands_for(std::max(t.start_setup, t.bus_free)));
    pins(scl, drive_both, commands_for(t.start_hold));  // SDA falls with SCL high: the start
    pins(0, drive_both);
    low_before_rise(0);
    scl_high = false;
  }
  void stop() {
    pins(0, drive_both);
    low_before_rise(0);
    pins(scl, drive_both, commands_for(t.stop_setup));
    pins(scl | sda, drive_both);  // SDA rises with SCL high: the stop
    scl_high = true;
  }
  // A byte out and the chip's acknowledge read back; the index of its reply.
  unsigned put(uint8_t byte) {
    bytes.insert(bytes.end(), {bytes_out_on_fall, 0, 0, byte});
    pins(0, drive_scl);  // SDA let go for the acknowledge
    bytes.insert(bytes.end(), {bit_in_on_rise, 0});
    pins(sda, drive_both);
    return replies++;
  }
  // A byte in, then the acknowledge (or, for the last byte, none); the index of its reply.
  unsigned get(bool ack) {
    pins(0, drive_scl);
    bytes.insert(bytes.end(), {bytes_in_on_rise, 0, 0});
    pins(ack ? 0 : sda, drive_both);
    bytes.insert(bytes.end(), {bit_out_on_fall, 0, uint8_t(ack ? 0x00 : 0x80)});
    pins(sda, drive_both);
    return replies++;
  }
  // A wait with both lines let go: clocks that reach no pin. Each clock is counted as two phases,
  // the shortest it takes.
  void wait_us(unsigned us) {
    const double clock_ns = 2 * half;
    const unsigned clocks = unsigned(us * 1000.0 / clock_ns + 0.999);
    const unsigned n = (clocks + 7) / 8;
    pins(scl | sda, drive_none);
    bytes.insert(bytes.end(), {clock_bytes, uint8_t((n - 1) & 0xFF), uint8_t((n - 1) >> 8)});
    pins(scl | sda, drive_both);
  }
  void end() { bytes.insert(bytes.end(), {end_marker, send_immediate}); }
};

// ---- the interface -----------------------------------------------------------------------------
ft232h_bus::ft232h_bus(usb_programmer programmer_, unsigned khz_)
    : programmer(std::move(programmer_)), khz(khz_ == 400 ? 400 : 100) {}

int ft232h_bus::claim() {
  if (opened) get_ftdi_device().close();
  opened = false;
  lost = false;
  gone = false;
  failure_said = false;
  last_error.clear();
  claim_error.clear();
  poll_ahead = false;
  reset_power_asks();

  std::string error;
  if (!ftdi_start(programmer, error)) {
    error_panel(error.c_str());
    claim_error = error;
    return 0;
  }
  opened = true;
  // The MPSSE set up for I2C: the 60 MHz clock undivided, no adaptive clocking, three phases,
  // the divisor, the pins only ever driving low, both lines let go.
  const uint16_t d = ft232h_divisor(khz);
  const uint8_t setup[] = {hello,         div5_off,     adaptive_off, three_phase_on,
                           loopback_off,  set_divisor,  uint8_t(d & 0xFF), uint8_t(d >> 8),
                           drive_zero,    0x07,         0x00,         set_low_pins,
                           scl | sda,     drive_both,   end_marker,   send_immediate};
  const uint8_t expected[] = {bad_command, hello, bad_command, end_marker};
  uint8_t reply[sizeof expected] = {};
  size_t got = 0;
  ftdi_device& device = get_ftdi_device();
  ftdi_error e = device.write(setup, sizeof setup);
  if (e == ftdi_error::none) e = device.read(reply, sizeof reply, got);
  if (e == ftdi_error::none && std::memcmp(reply, expected, sizeof reply) == 0) return 1;
  error = e == ftdi_error::none || e == ftdi_error::timeout
              ? message_fill(usb_messages::mpsse_silent, {"FT232H", programmer.path})
              : ftdi_message(e, device.detail());
  device.close();
  opened = false;
  error_panel(error.c_str());
  claim_error = error;
  return 0;
}

int ft232h_bus::release() {
  ask_off_if_stopped();
  poll_ahead = false;
  if (!opened) return 1;
  if (!lost) {
    stream s(khz, true);
    s.pins(scl | sda, drive_none);  // the lines let go for whatever comes after
    get_ftdi_device().write(s.bytes.data(), s.bytes.size());
  }
  opened = false;
  // A programmer that has gone takes no driver; the kernel binds one when it is plugged in again.
  if (!get_ftdi_device().close() && !gone) error_panel(ftdi_reattach_message().c_str());
  return 1;
}

bus_status ft232h_bus::failure(const std::string& message, ftdi_error why) {
  lost = true;
  gone = why == ftdi_error::gone;
  poll_ahead = false;
  last_error = message;
  if (!failure_said) {
    failure_said = true;
    error_panel(message.c_str());
  }
  return bus_status::failed;
}

bool ft232h_bus::send_only(const stream& s) {
  if (lost || !opened) return false;
  ftdi_device& device = get_ftdi_device();
  const ftdi_error e = device.write(s.bytes.data(), s.bytes.size());
  if (e == ftdi_error::none) return true;
  failure(ftdi_message(e, device.detail()), e);
  return false;
}

bus_status ft232h_bus::exchange(const stream& s, std::vector<uint8_t>& reply) {
  if (!opened) return failure("FT232H: Not Claimed for This Command");
  if (lost) return bus_status::failed;
  ftdi_device& device = get_ftdi_device();
  ftdi_error e = device.write(s.bytes.data(), s.bytes.size());
  if (e != ftdi_error::none) return failure(ftdi_message(e, device.detail()), e);
  reply.assign(s.replies + 2, 0);
  size_t got = 0;
  e = device.read(reply.data(), reply.size(), got);
  if (e == ftdi_error::timeout && got > 0)
    return failure(message_fill(usb_messages::short_reply,
                                {"FT232H", std::to_string(got), std::to_string(reply.size())}));
  if (e != ftdi_error::none) return failure(ftdi_message(e, device.detail()), e);
  if (reply[s.replies] != bad_command || reply[s.replies + 1] != end_marker)
    return failure(message_fill(usb_messages::out_of_step, {"FT232H"}));
  reply.resize(s.replies);
  return bus_status::ok;
}

namespace {
// The chip's acknowledge of a byte out, as put() reads it: the one bit read lands in bit 0.
bool acked(uint8_t reply) { return (reply & 0x01) == 0; }
}  // namespace

bool ft232h_bus::page_fits(unsigned addr, unsigned len) const {
  return len >= 1 && len <= 16 && (addr % 16) + len <= 16;
}

void ft232h_bus::add_write(stream& s, unsigned addr, const uint8_t* data, unsigned len) const {
  s.start();
  s.put(device_address(addr));
  s.put(uint8_t(addr & 0xFF));
  for (unsigned i = 0; i < len; ++i) s.put(data[i]);
  s.stop();
}

bus_status ft232h_bus::write(unsigned addr, const uint8_t* data, unsigned len) {
  poll_ahead = false;
  addr %= 2048;
  if (lost) return bus_status::failed;
  if (!page_fits(addr, len)) return failure(message_fill(usb_messages::cannot_transfer, {label()}));
  stream s(khz, true);
  add_write(s, addr, data, len);
  s.end();
  std::vector<uint8_t> reply;
  if (bus_status st = exchange(s, reply); st != bus_status::ok) return st;
  return std::all_of(reply.begin(), reply.end(), acked) ? bus_status::ok : bus_status::no_ack;
}

bool ft232h_bus::page_cycle(unsigned addr, const uint8_t* data, unsigned len, uint8_t* back,
                            unsigned limit_ms, bus_status& status) {
  poll_ahead = false;
  addr %= 2048;
  if (lost) return status = bus_status::failed, true;
  if (!page_fits(addr, len))
    return status = failure(message_fill(usb_messages::cannot_transfer, {label()})), true;
  // The write, the longest write cycle waited out with the lines let go, and the page read
  // back: the read-back's acknowledged address is the poll that says the cycle is over.
  const uint8_t device = device_address(addr);
  stream s(khz, true);
  add_write(s, addr, data, len);
  s.wait_us(write_cycle_wait_us);
  s.start();
  const unsigned ahead = s.put(device);
  s.put(uint8_t(addr & 0xFF));
  s.start();
  s.put(uint8_t(device | 1));
  const unsigned data_from = s.replies;
  for (unsigned i = 0; i < len; ++i) s.get(i + 1 < len);
  s.stop();
  s.end();
  std::vector<uint8_t> reply;
  if (bus_status st = exchange(s, reply); st != bus_status::ok) return status = st, true;
  if (!std::all_of(reply.begin(), reply.begin() + ahead, acked))
    return status = bus_status::no_ack, true;
  if (std::all_of(reply.begin() + ahead, reply.begin() + data_from, acked)) {
    std::copy(reply.begin() + data_from, reply.begin() + data_from + len, back);
    return status = bus_status::ok, true;
  }
  // A slower part still in its cycle.
  status = finish_page_cycle(*this, addr, back, len, write_cycle_wait_us / 1000, limit_ms);
  return true;
}

bus_status ft232h_bus::poll(unsigned addr) {
  if (lost) return bus_status::failed;
  const uint8_t device = device_address(addr % 2048);
  if (poll_ahead && device == ahead_device) {
    poll_ahead = false;
    return bus_status::ok;
  }
  poll_ahead = false;
  stream s(khz, true);
  s.start();
  const unsigned ack = s.put(device);  // the write form, then a stop: nothing is written
  s.stop();
  s.end();
  std::vector<uint8_t> reply;
  if (bus_status st = exchange(s, reply); st != bus_status::ok) return st;
  return acked(reply[ack]) ? bus_status::ok : bus_status::no_ack;
}

bus_status ft232h_bus::read(unsigned addr, uint8_t* data, unsigned len) {
  poll_ahead = false;
  if (lost) return bus_status::failed;
  if (len < 1 || len > 2048) return failure(message_fill(usb_messages::cannot_transfer, {label()}));
  return read_now(addr % 2048, data, len);
}

bus_status ft232h_bus::read_now(unsigned addr, uint8_t* data, unsigned len) {
  const uint8_t device = device_address(addr);
  std::vector<uint8_t> reply;
  unsigned done = 0;
  bool first = true;
  while (done < len) {
    stream s(khz, first);
    unsigned acks = 0;
    if (first) {
      s.start();
      acks = s.put(device);
      s.put(uint8_t(addr & 0xFF));
      s.start();
      s.put(uint8_t(device | 1));
    }
    // Room for the acknowledges, the poll and the end marker in this round trip's reply.
    const unsigned room = reply_limit - s.replies - 1 - 2;
    const unsigned n = std::min(room, len - done);
    const unsigned data_from = s.replies;
    for (unsigned i = 0; i < n; ++i) s.get(done + i + 1 < len);
    const bool last = done + n == len;
    unsigned probe = 0;
    if (last) {
      s.stop();
      // The poll a caller makes to learn that the chip answered to the end.
      s.start();
      probe = s.put(device);
      s.stop();
    }
    s.end();
    if (bus_status st = exchange(s, reply); st != bus_status::ok) return st;
    if (first && !(acked(reply[acks]) && acked(reply[acks + 1]) && acked(reply[acks + 2]))) {
      if (!last) {
        stream rest(khz, false);
        rest.stop();
        if (!send_only(rest)) return bus_status::failed;
      }
      return bus_status::no_ack;
    }
    std::copy(&reply[data_from], &reply[data_from] + n, data + done);
    done += n;
    first = false;
    if (last) {
      poll_ahead = acked(reply[probe]);
      ahead_device = device;
    }
  }
  return bus_status::ok;
}
