// The printer-port seam. The writer link above it thinks like a PC program: LPT1-LPT3 have base
// I/O addresses in a table (0 when there is no such port), the data register is at the base and
// the status register at base + 1. Underneath, a backend supplies the ports: the machine's
// parallel ports through libieee1284, the simulated radio, or a test's fake.
//
// A port is claimed for the whole of one command and released at its end; outside a claim the
// registers go nowhere, so an unselectable port is never driven.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// ---- what the ports say --------------------------------------------------------------------
namespace port_messages {
constexpr const char* not_lpt = "Printer Port Must Be LPT1, LPT2 or LPT3";
constexpr const char* none_selected = "No Printer Port Selected";
constexpr const char* no_port_named = "LPT%s: No Port Named %s";
constexpr const char* not_found = "Printer Port LPT%s Not Found";
constexpr const char* no_port_at_address = "No Printer Port At This Address";
constexpr const char* permission_denied = "%s: Permission Denied (Is the User in Group lp?)";
constexpr const char* out_of_memory = "%s: Out of Memory";
constexpr const char* cannot_open = "%s: Port Cannot Be Opened (Error %s)";
}  // namespace port_messages

// ---- the three registers of one port ------------------------------------------------------
struct port_device {
  virtual ~port_device() = default;
  virtual void write_data(uint8_t value) = 0;
  virtual uint8_t read_data() = 0;
  // The status register as a PC reads it: bit 7 is BUSY, inverted by the port.
  virtual uint8_t read_status() = 0;
};

// ---- where the ports come from -------------------------------------------------------------
struct port_backend {
  virtual ~port_backend() = default;
  // Base address of LPTn (n 1-3), or 0 with the reason in `why` when there is no such port.
  virtual uint16_t lpt_base(int n, std::string& why) = 0;
  // Opens and claims the port at `base` for one command; null and the reason when it cannot.
  virtual port_device* claim(uint16_t base, std::string& error) = 0;
  // Gives the claimed port back; false and the reason when something was lost on the way out.
  virtual bool release(port_device* device, std::string& error) = 0;
};

// Installs a backend (not owned); null goes back to the machine's parallel ports. A port still
// claimed from the old backend is released first.
void set_port_backend(port_backend* backend);
port_backend& get_port_backend();

// The machine's parallel ports (libieee1284).
port_backend& real_port_backend();

// --port LPTn=NAME: LPTn is the port libieee1284 calls NAME (parport0) or whose device file is
// NAME (/dev/parport0), instead of the n-th port found. false and the reason for a bad option.
bool set_port_name(int n, const std::string& name, std::string& error);

// The machine's parallel ports as LPT1-LPT3 map them, for --list-ports: one line each of
// LPTn, the port's name and its device file.
struct parallel_port_info {
  int lpt = 0;         // 1-3
  std::string name;    // parport0
  std::string device;  // /dev/parport0; empty when it has none
};
std::vector<parallel_port_info> list_parallel_ports();

// ---- the link's view -----------------------------------------------------------------------
// Base address of LPTn from the current backend; 0 (and why) when there is none or n is not 1-3.
uint16_t printer_port_base(int n, std::string& why);

// Claims the port at `base` for the current command (a claim still held is released first).
// false and the reason when there is no port at that address or it cannot be opened.
bool port_claim(uint16_t base, std::string& error);
// Ends the claim; false and the reason when the backend lost something. No claim: true.
bool port_release(std::string& error);
bool port_claimed();

// Register access by I/O address. Only the claimed port answers: writes elsewhere go nowhere
// and reads elsewhere float high (0xFF), as an empty I/O address does.
void port_out(uint16_t address, uint8_t value);
uint8_t port_in(uint16_t address);
