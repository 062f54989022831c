#include "sim/ch341a_emu.h"

#include <algorithm>

#include "platform/clock.h"

ch341a_emu::ch341a_emu() { chip.memory.fill(0xFF); }

// ---- the stream ------------------------------------------------------------------------------
void ch341a_emu::packet(const uint8_t* p, size_t len) {
  ++packets;
  if (len == 0) return;
  if (p[0] != 0xAA) {  // another of the chip's commands: not used by this programmer
    ++protocol_errors;
    return;
  }
  chip.set_power(radio_on && chip_present);
  std::vector<uint8_t> reply;
  for (size_t i = 1; i < len;) {
    const uint8_t c = p[i++];
    if (c == 0x00) break;
    if (c == 0x74) {
      master.start();
    } else if (c == 0x75) {
      master.stop();
    } else if ((c & 0xC0) == 0x80) {
      const size_t n = c & 0x3F;
      if (i + (n ? n : 1) > len) {
        ++protocol_errors;  // the command's bytes go past the packet
        break;
      }
      if (n == 0) {
        reply.push_back(master.write_byte(p[i++]) ? 0x00 : 0x80);
      } else {
        for (size_t k = 0; k < n; ++k) master.write_byte(p[i++]);
      }
    } else if ((c & 0xC0) == 0xC0) {
      const size_t n = c & 0x3F;
      if (n > ch341a_packet_size) {
        ++protocol_errors;
        break;
      }
      if (n == 0) {
        reply.push_back(master.read_byte(false));
      } else {
        for (size_t k = 0; k < n; ++k) reply.push_back(master.read_byte(true));
      }
    } else if ((c & 0xF8) == 0x60) {
      static constexpr unsigned speeds[] = {20, 100, 400, 750};
      khz = master.khz = speeds[c & 3];
    } else if ((c & 0xF0) == 0x40) {
      clock_advance_ns(uint64_t(c & 0x0F) * 1000);
    } else if ((c & 0xF0) == 0x50) {
      clock_advance_ns(uint64_t(c & 0x0F) * 1000000);
    } else {
      ++protocol_errors;
      break;
    }
  }
  if (reply.size() > ch341a_packet_size) {
    ++protocol_errors;
    reply.resize(ch341a_packet_size);
  }
  if (!reply.empty()) replies.push_back(std::move(reply));
}

void ch341a_emu::take(const uint8_t* out, size_t len) {
  for (size_t at = 0; at < len; at += ch341a_packet_size)
    packet(out + at, std::min(ch341a_packet_size, len - at));
}

size_t ch341a_emu::queued() const {
  size_t n = 0;
  for (const std::vector<uint8_t>& r : replies) n += r.size();
  return n;
}

size_t ch341a_emu::give(uint8_t* in, size_t max) {
  size_t n = 0;
  while (!replies.empty() && n < max) {
    std::vector<uint8_t>& r = replies.front();
    const size_t k = std::min(r.size(), max - n);
    std::copy(r.begin(), r.begin() + long(k), in + n);
    n += k;
    const bool short_packet = r.size() < ch341a_packet_size;
    r.erase(r.begin(), r.begin() + long(k));
    if (!r.empty()) break;  // the rest waits for the next transfer
    replies.pop_front();
    if (short_packet) break;
  }
  return n;
}

// ---- usb_library -------------------------------------------------------------------------------
std::vector<usb_programmer> ch341a_emu::devices() {
  std::vector<usb_programmer> all = others;
  if (!unplugged) {
    usb_programmer me = self;
    me.kind.clear();
    all.insert(all.begin(), me);
  }
  return all;
}

usb_status ch341a_emu::open(int bus, int address) {
  if (unplugged || bus != self.bus || address != self.address) return usb_status::no_device;
  if (deny_open) return usb_status::access;
  ++opens;
  is_open = true;
  return usb_status::ok;
}

usb_status ch341a_emu::kernel_driver_active(int, bool& active) {
  if (unplugged) return usb_status::no_device;
  active = !driver.empty();
  return usb_status::ok;
}

usb_status ch341a_emu::detach_kernel_driver(int) {
  if (unplugged) return usb_status::no_device;
  if (driver.empty()) return usb_status::not_found;
  detached_driver = driver;
  driver.clear();
  ++detaches;
  return usb_status::ok;
}

usb_status ch341a_emu::attach_kernel_driver(int) {
  if (unplugged) return usb_status::no_device;
  if (reattach_fails) return usb_status::busy;
  if (detached_driver.empty()) return usb_status::not_found;
  driver = detached_driver;
  ++attaches;
  return usb_status::ok;
}

usb_status ch341a_emu::claim_interface(int) {
  if (unplugged) return usb_status::no_device;
  if (held_elsewhere || !driver.empty()) return usb_status::busy;
  claimed = true;
  ++claims;
  return usb_status::ok;
}

usb_status ch341a_emu::release_interface(int) {
  if (unplugged) return usb_status::no_device;
  if (!claimed) return usb_status::not_found;
  claimed = false;
  ++releases;
  return usb_status::ok;
}

usb_status ch341a_emu::exchange(uint8_t out_ep, const uint8_t* out, size_t out_len, uint8_t in_ep,
                                uint8_t* in, size_t in_len, size_t& got, unsigned timeout_ms) {
  got = 0;
  const long index = long(exchanges++);
  if (index == unplug_at_exchange) unplugged = true;
  if (unplugged) return usb_status::no_device;
  if (!is_open || !claimed || out_ep != 0x02 || in_ep != 0x82) return usb_status::io;
  clock_advance_ns(uint64_t(latency_us) * 1000);
  if (index == timeout_at_exchange) {
    clock_advance_ns(uint64_t(timeout_ms) * 1000000);
    return usb_status::timeout;
  }
  take(out, out_len);
  if (index == long_at_exchange) replies.push_back({0x00});
  size_t have = queued();
  if (index == short_at_exchange) {
    size_t keep = have / 2;
    std::deque<std::vector<uint8_t>> kept;
    for (std::vector<uint8_t>& r : replies) {
      if (keep == 0) break;
      if (r.size() > keep) r.resize(keep);
      keep -= r.size();
      kept.push_back(r);
    }
    replies = kept;
    have = queued();
  }
  if (have > in_len) {
    got = give(in, in_len);
    replies.clear();
    return usb_status::overflow;
  }
  while (got < have) {
    const size_t n = give(in + got, have - got);
    if (n == 0) break;
    got += n;
  }
  if (got < in_len) {
    clock_advance_ns(uint64_t(timeout_ms) * 1000000);
    return usb_status::timeout;
  }
  return usb_status::ok;
}

void ch341a_emu::close() {
  is_open = false;
  claimed = false;
}
