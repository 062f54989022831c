// The radio commands without the screen: rmp --read, --write, --verify, --info, --backup and
// --restore. They run the same radio cores and file functions as the menus; results go to
// standard output, progress and messages to standard error.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "app/options.h"

struct batch_streams {
  std::FILE* out;        // results: verify's differences, info's lines, one line per radio
  std::FILE* err;        // progress and messages
  std::FILE* in;         // --repeat: the answers to "Connect the next radio ..."
  bool err_is_terminal;  // the progress may redraw its line in place
  // Called before each radio after the first of --repeat: the next radio is connected. false
  // with the reason when it cannot be reached; null when nothing has to be done.
  std::function<bool(std::string&)> next_radio;
};

// Exit status of a batch command.
constexpr int batch_done = 0;        // done (--verify: the radio equals the file)
constexpr int batch_failed = 1;      // a radio or file error (--verify: they differ)
constexpr int batch_usage = 2;       // a usage error

// Runs the command of `o` (o.command is not none). The port and the simulated radio are set up
// by the caller.
int run_batch(const options& o, const batch_streams& io);
