#include "radio/ch341a_bus.h"

#include <algorithm>
#include <cstring>

#include "platform/clock.h"
#include "platform/message.h"
#include "stdpanel/panels.h"

namespace ch341a_bus_messages {
constexpr const char* cannot_transfer = "%s: The Programmer Cannot Make This Transfer";
}  // namespace ch341a_bus_messages

// ---- the stream --------------------------------------------------------------------------------
namespace {
// The chip's commands: the I2C stream, and its sub-commands.
constexpr uint8_t cmd_i2c_stream = 0xAA;
constexpr uint8_t stm_start = 0x74, stm_stop = 0x75, stm_out = 0x80, stm_in = 0xC0,
                  stm_speed = 0x60, stm_wait_ms = 0x50, stm_end = 0x00;
constexpr size_t most_in = 32;  // bytes one "in" command reads
constexpr uint8_t ep_out = 0x02, ep_in = 0x82;
}  // namespace

size_t ch341a_stream::reply_count() const {
  size_t n = 0;
  for (size_t r : replies) n += r;
  return n;
}

void ch341a_stream::command(const uint8_t* bytes, size_t n, size_t gives) {
  const bool open = !replies.empty();
  if (!open || out.size() - packet_begin + n > ch341a_packet ||
      replies.back() + gives > ch341a_packet) {
    if (open) out.resize(packet_begin + ch341a_packet, stm_end);  // the rest of it ignored
    packet_begin = out.size();
    out.push_back(cmd_i2c_stream);
    replies.push_back(0);
  }
  out.insert(out.end(), bytes, bytes + n);
  replies.back() += gives;
}

void ch341a_stream::speed(unsigned khz) {
  const uint8_t c = uint8_t(stm_speed | (khz == 400 ? 2 : 1));
  command(&c, 1, 0);
}

void ch341a_stream::start() { command(&stm_start, 1, 0); }
void ch341a_stream::stop() { command(&stm_stop, 1, 0); }

void ch341a_stream::byte_out(uint8_t b) {
  const uint8_t c[2] = {stm_out, b};
  command(c, 2, 1);
}

void ch341a_stream::bytes_in(size_t n) {
  while (n > 1) {
    // As many as the packet still has room to give back, the last byte kept for its own command.
    size_t room = replies.empty() ? 0 : ch341a_packet - replies.back();
    if (room == 0 || out.size() - packet_begin + 1 > ch341a_packet) room = ch341a_packet;
    const size_t k = std::min({n - 1, room, most_in});
    const uint8_t c = uint8_t(stm_in | k);
    command(&c, 1, k);
    n -= k;
  }
  if (n == 1) command(&stm_in, 1, 1);
}

void ch341a_stream::wait_ms(unsigned ms) {
  while (ms > 0) {
    const unsigned k = std::min(ms, 15u);
    const uint8_t c = uint8_t(stm_wait_ms | k);
    command(&c, 1, 0);
    ms -= k;
  }
}

void ch341a_stream::end() {
  if (!replies.empty() && out.size() - packet_begin < ch341a_packet) out.push_back(stm_end);
}

// ---- the bus -----------------------------------------------------------------------------------
ch341a_bus::ch341a_bus(usb_programmer programmer, unsigned khz_)
    : device(std::move(programmer)), khz(khz_) {}

bool ch341a_bus::connect(std::string& error) {
  std::string note;
  usb_close(session, note);
  last_error.clear();
  if (!usb_open(device, label(), session, error)) return false;
  ch341a_stream s;
  s.speed(khz);
  s.end();
  std::vector<uint8_t> none;
  if (!run(s, none)) {
    error = last_error;
    usb_close(session, note);
    return false;
  }
  return true;
}

void ch341a_bus::disconnect() {
  std::string note;
  usb_close(session, note);
}

int ch341a_bus::claim() {
  claim_error.clear();
  failure_said = true;  // a failure of the claim is said as the claim's, below
  reset_power_asks();
  std::string error;
  const bool ok = connect(error);
  failure_said = false;
  if (!ok) {
    error_panel(error.c_str());
    claim_error = error;
    return 0;
  }
  return 1;
}

int ch341a_bus::release() {
  ask_off_if_stopped();
  std::string note;
  usb_close(session, note);
  if (!note.empty()) error_panel(note.c_str());
  return 1;
}

bus_status ch341a_bus::fail(const std::string& why) {
  last_error = why;
  if (!failure_said) {
    failure_said = true;
    error_panel(why.c_str());
  }
  return bus_status::failed;
}

bool ch341a_bus::run(ch341a_stream& s, std::vector<uint8_t>& reply) {
  reply.assign(s.reply_count(), 0);
  size_t at_reply = 0;
  for (size_t first = 0; first < s.replies.size(); first += ch341a_packets_per_exchange) {
    const size_t last = std::min(s.replies.size(), first + ch341a_packets_per_exchange);
    const size_t begin = first * ch341a_packet;
    const size_t end = std::min(s.out.size(), last * ch341a_packet);
    size_t expect = 0;
    for (size_t p = first; p < last; ++p) expect += s.replies[p];
    std::string error;
    ++exchange_count;
    if (!usb_exchange(session, ep_out, s.out.data() + begin, end - begin, ep_in,
                      reply.data() + at_reply, expect, error)) {
      fail(error);
      return false;
    }
    at_reply += expect;
  }
  return true;
}

bus_status ch341a_bus::write(unsigned addr, const uint8_t* data, unsigned len) {
  addr %= 2048;
  if (len < 1 || len > 16 || (addr % 16) + len > 16)
    return fail(message_fill(ch341a_bus_messages::cannot_transfer, {label()}));
  ch341a_stream s;
  add_write(s, addr, data, len);
  s.end();
  std::vector<uint8_t> reply;
  if (!run(s, reply)) return bus_status::failed;
  return std::all_of(reply.begin(), reply.end(), ch341a_acked) ? bus_status::ok
                                                               : bus_status::no_ack;
}

void ch341a_bus::add_write(ch341a_stream& s, unsigned addr, const uint8_t* data, unsigned len) {
  s.start();
  s.byte_out(device_address(addr));
  s.byte_out(uint8_t(addr & 0xFF));
  for (unsigned i = 0; i < len; ++i) s.byte_out(data[i]);
  s.stop();
}

void ch341a_bus::add_read(ch341a_stream& s, unsigned addr, unsigned len) {
  // The address set by a write of it alone, then the read form after a repeated start.
  s.start();
  s.byte_out(device_address(addr));
  s.byte_out(uint8_t(addr & 0xFF));
  s.start();
  s.byte_out(uint8_t(device_address(addr) | 1));
  s.bytes_in(len);
  s.stop();
}

bus_status ch341a_bus::read(unsigned addr, uint8_t* data, unsigned len) {
  if (len < 1 || len > 2048) return fail(message_fill(ch341a_bus_messages::cannot_transfer, {label()}));
  addr %= 2048;
  ch341a_stream s;
  add_read(s, addr, len);
  s.end();
  std::vector<uint8_t> reply;
  if (!run(s, reply)) return bus_status::failed;
  if (!std::all_of(reply.begin(), reply.begin() + 3, ch341a_acked)) return bus_status::no_ack;
  std::memcpy(data, reply.data() + 3, len);
  return bus_status::ok;
}

bus_status ch341a_bus::poll(unsigned addr) {
  // A one-byte read at the device address: acknowledged unless the chip is busy or not there.
  ch341a_stream s;
  s.start();
  s.byte_out(uint8_t(device_address(addr % 2048) | 1));
  s.bytes_in(1);
  s.stop();
  s.end();
  std::vector<uint8_t> reply;
  if (!run(s, reply)) return bus_status::failed;
  return ch341a_acked(reply[0]) ? bus_status::ok : bus_status::no_ack;
}

bool ch341a_bus::page_cycle(unsigned addr, const uint8_t* data, unsigned len, uint8_t* back,
                            unsigned limit_ms, bus_status& status) {
  addr %= 2048;
  if (len < 1 || len > 16 || (addr % 16) + len > 16) {
    status = fail(message_fill(ch341a_bus_messages::cannot_transfer, {label()}));
    return true;
  }
  // The write, the longest write cycle waited out on the programmer, and the read-back: the
  // read-back's acknowledged address is the poll that says the cycle is over.
  ch341a_stream s;
  add_write(s, addr, data, len);
  s.wait_ms(ch341a_write_cycle_ms);
  add_read(s, addr, len);
  s.end();
  std::vector<uint8_t> reply;
  if (!run(s, reply)) return status = bus_status::failed, true;
  const auto written_end = reply.begin() + 2 + len;
  if (!std::all_of(reply.begin(), written_end, ch341a_acked)) return status = bus_status::no_ack, true;
  if (std::all_of(written_end, written_end + 3, ch341a_acked)) {
    std::memcpy(back, reply.data() + 2 + len + 3, len);
    return status = bus_status::ok, true;
  }
  // A slower part still in its cycle: polled (each poll a round trip) up to the limit, then read.
  const uint64_t until = clock_now_us() + uint64_t(limit_ms - std::min(limit_ms, ch341a_write_cycle_ms)) * 1000;
  for (;;) {
    const bus_status p = poll(addr);
    if (p == bus_status::failed) return status = p, true;
    if (p == bus_status::ok) break;
    if (clock_now_us() >= until) return status = bus_status::no_ack, true;
    delay_ms(1);
  }
  status = read(addr, back, len);
  return true;
}
