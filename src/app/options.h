// The command line: rmp [OPTIONS] [CHANNEL-FILE].
#pragma once
#include <string>
#include <utility>
#include <vector>

struct options {
  bool help = false;
  bool version = false;
  std::string file;                    // the channel file to open at start; empty: none
  std::string simulate;                // --simulate IMAGE: the simulated radio's EEPROM image
  bool no_delays = false;              // --no-delays: waits run on the virtual clock
  bool no_mouse = false;               // --no-mouse: leave the mouse to the terminal
  std::vector<std::pair<int, std::string>> ports;  // --port LPTn=NAME
  std::string trace;                   // --trace FILE: VCD trace of the simulated bus
  bool compatible_write = false;       // --compatible-write: the radio written byte by byte
  std::string error;                   // set when the command line is refused
};

// Parses argv; on a refusal `error` holds a one-line message and the caller exits with status 2.
options parse_options(int argc, char** argv);

// The --help text.
extern const char* const usage_text;
