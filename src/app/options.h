// The command line: rmp [OPTIONS] [CHANNEL-FILE], rmp --convert IN OUT, or one radio command
// without the screen.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gpio.h"

// The radio commands that run without the screen.
enum class batch_command { none, read, write, verify, info, backup, restore };

struct options {
  bool help = false;
  bool version = false;
  std::string file;                    // the channel file to open at start; empty: none
  std::string simulate;                // --simulate IMAGE: the simulated radio's EEPROM image
  bool no_delays = false;              // --no-delays: waits run on the virtual clock
  bool no_mouse = false;               // --no-mouse: leave the mouse to the terminal
  std::vector<std::pair<int, std::string>> ports;  // --port LPTn=NAME
  std::string trace;                   // --trace FILE: VCD trace of the simulated bus
  batch_command command = batch_command::none;  // --read OUT, --write IN, ... ; none: the screen
  std::string command_file;            // the command's OUT, IN or IMAGE
  bool repeat = false;                 // --repeat: the same write for one radio after another
  bool quiet = false;                  // --quiet: no progress on standard error
  unsigned bus_khz = 100;              // --bus-khz: the bus speed whose timing the link keeps
  std::optional<uint32_t> access_ns;   // --access-ns: one port access on the simulated host
  bool compatible_write = false;       // --compatible-write: the radio written byte by byte
  std::string i2c;                     // --i2c DEVICE: the radio on this kernel I2C adapter
  std::string programmer;              // --i2c KIND[:PATH]: a USB programmer's kind ("ch341a")
  std::string programmer_path;         // ... and its USB path, when given
  bool programmer_path_given = false;  // a ':' followed the kind
  uint8_t i2c_address = 0x50;          // --i2c-address: the 24C16's first device address
  bool i2c_address_given = false;
  std::optional<gpio_line_name> power_gpio;  // --power-gpio CHIP:LINE: the radio's supply switched
  bool list_ports = false;             // --list-ports: list the ports and adapters, and leave
  bool probe = false;                  // --probe: with --list-ports, ask each adapter for the chip
  bool convert = false;                // --convert IN OUT: convert a file and leave, no screen
  std::string convert_in, convert_out;
  std::string error;                   // set when the command line is refused
};

// Parses argv; on a refusal `error` holds a one-line message and the caller exits with status 2.
options parse_options(int argc, char** argv);

// The option that names a radio command ("--read" ...); empty for none.
const char* command_name(batch_command c);

// The --help text.
extern const char* const usage_text;
