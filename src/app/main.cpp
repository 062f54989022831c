// Entry point: the command line, the platform brought up (radio backend, clock, terminal), one run
// of the program, and the terminal given back on every way out.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/convert.h"
#include "app/list_ports.h"
#include "app/batch.h"
#include "app/options.h"
#include "app/programmer_bus.h"
#include "app/startup.h"
#include "files/emergency.h"
#include "files/filecmd.h"
#include "help/help.h"
#include "help/mischelp.h"
#include "menus/menu_commands.h"
#include "model/config.h"
#include "model/channel.h"
#include "model/status_box.h"
#include "platform/clock.h"
#include "platform/fileio.h"
#include "platform/i2c.h"
#include "platform/message.h"
#include "platform/port.h"
#include "platform/progdir.h"
#include "platform/signals.h"
#include "platform/usb.h"
#include "platform/terminal.h"
#include "platform/video.h"
#include "platform/visible.h"
#include "radio/commands.h"
#include "radio/bus.h"
#include "radio/fastwrite.h"
#include "radio/gpio_power.h"
#include "radio/i2c_bus.h"
#include "radio/link.h"
#include "sim/sim.h"
#include "stdpanel/filehelp.h"
#include "stdpanel/help_hook.h"
#include "stdpanel/panels.h"
#include "ui/tcua.h"
#include "ui/help_hook.h"
#include "ui/window.h"

namespace main_messages {
constexpr const char* emergency_copy = "unsaved changes kept in %s";
}  // namespace main_messages

namespace {
// The help viewer keeps its pattern in a short buffer of its own; the file prompt works on
// buffers of the longest path, so it gets one and the viewer the pattern cut to fit.
key_code help_file_panel(const char* title, int first_field, char* name, char* pattern,
                         _history_data* history, key_code extra_key, const char* extra_text) {
  static_assert(help_path_max <= file_path_size);
  char wide_name[file_path_size], wide_pattern[file_path_size];
  std::snprintf(wide_name, sizeof wide_name, "%s", name);
  std::snprintf(wide_pattern, sizeof wide_pattern, "%s", pattern);
  key_code k = file_panel(title, first_field, wide_name, wide_pattern, history, extra_key,
                          extra_text);
  std::memcpy(name, wide_name, help_path_max - 1);
  name[help_path_max - 1] = '\0';
  size_t n = strnlen(wide_pattern, 12);  // the viewer's pattern holds 12 characters
  std::memcpy(pattern, wide_pattern, n);
  pattern[n] = '\0';
  return k;
}

// Everything that offers help or runs a command of a higher module reaches it through these.
void connect_commands() {
  // The history of writes names the file the table came from.
  menu_commands = {open_file,   save_file,  saveas_file, read_all,
                   [] { write_all_named(filename); }, information, help_system, nullptr};
  stdpanel_help = help_system;
  tcua_help = help_system;
  help_file_prompt = help_file_panel;
}

// Told to end (hang-up, termination): the simulated radio keeps what it has taken so far, and
// unsaved work is kept in a copy beside the current file.
void save_emergency_copy() {
  std::string image_error;
  bool image_saved = sim_save(image_error);
  std::string path = emergency_save(filename);
  terminal_close();  // so that the notes land on the user's screen, not the program's
  // What a radio command stopped by the signal had to say (how far a Write got, say).
  for (const std::string& text : take_unshown_messages())
    std::fprintf(stderr, "rmp: %s\n", visible(text).c_str());
  if (!image_saved) std::fprintf(stderr, "rmp: %s\n", visible(image_error).c_str());
  if (!path.empty())
    std::fprintf(stderr, "rmp: %s\n",
                 message_fill(main_messages::emergency_copy, {visible(path)}).c_str());
}

int refuse(const std::string& message, int status) {
  std::fprintf(stderr, "rmp: %s\n", visible(message).c_str());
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
  if (o.convert) return convert_file(o.convert_in.c_str(), o.convert_out.c_str(), stderr);
  if (o.list_ports) {
    list_ports(list_parallel_ports(), "/sys", o.probe, o.i2c_address, stdout);
    return list_programmers(o.probe, o.bus_khz, stdout);
  }

  compatible_write = o.compatible_write;
  std::string error;
  set_bus_khz(o.bus_khz);
  for (const auto& [n, name] : o.ports)
    if (!set_port_name(n, name, error)) return refuse(error, 2);
  // The radio through a kernel I2C adapter: every radio command, on the screen and off it, uses
  // it in place of the writer, and the STATUS box names it where it names the printer port.
  static i2c_bus adapter(o.i2c, o.i2c_address);
  static std::unique_ptr<hand_powered_bus> programmer;
  if (!o.programmer.empty()) {
    // A USB programmer: chosen once at the start, found again by its path at each command.
    usb_programmer chosen;
    if (!usb_choose(o.programmer, o.programmer_path, o.programmer_path_given, chosen, error))
      return refuse(error, 1);
    programmer = make_programmer_bus(chosen, o.bus_khz, error);
    if (!programmer) return refuse(error, 1);
    use_radio_bus(programmer.get());
    set_status_adapter(programmer->label());
  } else if (!o.i2c.empty()) {
    use_radio_bus(&adapter);
    const int bus = i2c_bus_number(i2c_device_path(o.i2c));
    set_status_adapter(bus >= 0 ? "I2C-" + std::to_string(bus) : "I2C");
  }
  // A GPIO line switches the radio for whichever interface was chosen: the writer's power-up and
  // restart in place of asking the user.
  if (o.power_gpio) {
    static gpio_powered_bus powered(radio_bus(), *o.power_gpio);
    use_radio_bus(&powered);
  }
  if (!o.simulate.empty()) {
    set_status_adapter("Simulated");
    // A command makes a missing image when it reaches the radio, so that one refused before
    // then (its input file, say) leaves none; the screen makes it at once, ready to be used.
    if (!sim_open(o.simulate, error, o.command == batch_command::none)) return refuse(error, 1);
    sim_instance()->timing.set_khz(o.bus_khz);
    if (o.access_ns) sim_instance()->access_ns = *o.access_ns;
    if (!o.trace.empty() && !sim_trace(o.trace, error)) return refuse(error, 1);
    if (o.no_delays) set_virtual_clock(true);
  }

  set_program_dir(argv[0]);
  if (o.command != batch_command::none) {
    // The same port as on the screen: the default one RMP.CFG names.
    load_config(default_dir("RMP.CFG"));
    batch_streams io{stdout, stderr, stdin, fio_is_terminal(stderr), nullptr};
    // Another simulated radio is another image: the one now in the file.
    if (sim_instance()) io.next_radio = sim_reconnect;
    const int status = run_batch(o, io);
    for (const std::string& note : sim_close())
      std::fprintf(stderr, "rmp: %s\n", visible(note).c_str());
    return status;
  }
  std::snprintf(help_file, sizeof help_file, "%s", default_dir("TARVOS.HLP"));
  // The globals belong with the help file beside the program, wherever the program is started.
  std::snprintf(help_global_file, sizeof help_global_file, "%s", default_dir("HELP.GLB"));
  new_channel_list();

  set_terminal_mouse(!o.no_mouse);
  if (!terminal_open(error)) return refuse(error, 1);
  set_screen_backend(terminal_screen());
  set_speaker_bell(true);
  set_shutdown_hook(save_emergency_copy);
  connect_commands();
  init_tcua(2, 0);
  exploding_boxes = 0;
  set_critical_error_handler(cerror_panel);

  run_program(o.file.empty() ? nullptr : o.file.c_str());

  platform_present();
  terminal_close();
  set_screen_backend(nullptr);
  const std::vector<std::string> notes = sim_close();
  std::fputs(closing_line, stdout);
  for (const std::string& note : notes) std::fprintf(stderr, "rmp: %s\n", visible(note).c_str());
  return 0;
}
