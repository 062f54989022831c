// Entry point: the command line, the platform brought up (radio backend, clock, terminal), one run
// of the program, and the terminal given back on every way out.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/options.h"
#include "app/startup.h"
#include "help/mischelp.h"
#include "model/channel.h"
#include "platform/clock.h"
#include "platform/fileio.h"
#include "platform/port.h"
#include "platform/progdir.h"
#include "platform/terminal.h"
#include "platform/video.h"
#include "sim/sim.h"
#include "stdpanel/panels.h"
#include "ui/tcua.h"
#include "ui/window.h"

namespace {
int refuse(const std::string& message, int status) {
  std::fprintf(stderr, "rmp: %s\n", message.c_str());
  if (status == 2) std::fprintf(stderr, "Try 'rmp --help' for more information.\n");
  return status;
}
}  // namespace

int main(int argc, char** argv) {
  options o = parse_options(argc, argv);
  if (!o.error.empty()) return refuse(o.error, 2);
  if (o.help) {
    std::fputs(usage_text, stdout);
    return 0;
  }
  if (o.version) {
    std::puts("rmp 6.0 (QV-318)");
    return 0;
  }

  std::string error;
  for (const auto& [n, name] : o.ports)
    if (!set_port_name(n, name, error)) return refuse(error, 2);
  if (!o.simulate.empty()) {
    if (!sim_open(o.simulate, error)) return refuse(error, 1);
    if (!o.trace.empty() && !sim_trace(o.trace, error)) return refuse(error, 1);
    if (o.no_delays) set_virtual_clock(true);
  }

  set_program_dir(argv[0]);
  std::snprintf(help_file, sizeof help_file, "%s", default_dir("TARVOS.HLP"));
  new_channel_list();

  if (!terminal_open(error)) return refuse(error, 1);
  set_screen_backend(terminal_screen());
  init_tcua(2, 0);
  exploding_boxes = 0;
  set_critical_error_handler(cerror_panel);

  run_program(o.file.empty() ? nullptr : o.file.c_str());

  platform_present();
  terminal_close();
  set_screen_backend(nullptr);
  sim_close();
  std::fputs(closing_line, stdout);
  return 0;
}
