#include "app/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/usb.h"

const char* const usage_text =
    "Usage: rmp [OPTIONS] [CHANNEL-FILE]\n"
    "       rmp --convert IN OUT\n"
    "       rmp [OPTIONS] --read OUT | --write IN | --verify IN | --info\n"
    "       rmp [OPTIONS] --backup IMAGE | --restore IMAGE\n"
    "       rmp --list-ports [--probe [--i2c-address ADDR]]\n"
    "Program the QV-318 VHF radio through the MBT-5 EEPROM writer on a parallel\n"
    "port, or through an I2C adapter the kernel drives.\n"
    "\n"
    "  CHANNEL-FILE        a channel file, or a CSV channel list, to open at start\n"
    "  --simulate IMAGE    use the simulated radio, its EEPROM kept in the 2048-byte\n"
    "                      file IMAGE (created as an empty radio when missing)\n"
    "  --no-delays         with --simulate: run the radio's waits on a virtual clock\n"
    "  --trace FILE        with --simulate: record the writer's bus as a VCD trace\n"
    "  --bus-khz 100|400   the bus speed whose timing the writer keeps: 100\n"
    "                      (standard, the default) or 400 kHz (fast)\n"
    "  --access-ns N       with --simulate: the nanoseconds one port access takes on\n"
    "                      the host the simulated radio models (default 1000; 0 to\n"
    "                      1000000)\n"
    "  --port LPTn=NAME    use the parallel port NAME (such as parport1 or\n"
    "                      /dev/parport1) as LPT1, LPT2 or LPT3 instead of the n-th\n"
    "                      port found\n"
    "  --i2c DEVICE        reach the radio through the kernel's I2C adapter\n"
    "                      DEVICE (/dev/i2c-1, or the bus number 1) instead\n"
    "                      of the writer; the radio is switched on by hand\n"
    "  --i2c KIND[:PATH]   reach it through a USB programmer: ch341a or ft232h,\n"
    "                      the only one of that kind plugged in, or the one at\n"
    "                      the USB path PATH (ch341a:1-4.2, as --list-ports\n"
    "                      shows); --bus-khz sets its speed\n"
    "  --i2c-address ADDR  the 24C16's first device address (0x03 to 0x70,\n"
    "                      default 0x50); block b answers at ADDR + b\n"
    "  --power-gpio CHIP:LINE\n"
    "                      with --i2c: the GPIO line LINE of CHIP (gpiochip0:17,\n"
    "                      or a path to the chip's device) switches the radio's\n"
    "                      supply through a relay or a MOSFET, as the writer\n"
    "                      does (on for 3 s before a command, off and on after a\n"
    "                      Write); '!' before LINE when low means on\n"
    "  --list-ports        list the parallel ports, I2C adapters, USB programmers\n"
    "                      (with their paths and serial numbers) and GPIO chips,\n"
    "                      and exit\n"
    "  --probe             with --list-ports: ask each I2C adapter and\n"
    "                      programmer whether a 24C16 answers\n"
    "  --compatible-write  write the radio byte by byte with a fixed 10 ms wait each,\n"
    "                      and read it byte by byte, for a radio whose memory needs\n"
    "                      the old timing (the default writes only the changed\n"
    "                      16-byte pages)\n"
    "  --no-mouse          leave the mouse to the terminal (its own selection works\n"
    "                      without Shift); the program then takes keys only\n"
    "  --convert IN OUT    convert without the screen: IN is read as a CSV channel\n"
    "                      list when its first line is a CSV header, else as a\n"
    "                      channel file; OUT is written as CSV when its name ends in\n"
    "                      .csv, else as a channel file. Lines of IN left out or\n"
    "                      changed are listed on standard error. Exit status 0 when\n"
    "                      OUT was written, 1 when IN was refused or OUT could not\n"
    "                      be written (OUT is then left as it was)\n"
    "\n"
    "Radio commands without the screen (results on standard output, progress and\n"
    "messages on standard error; exit status 0 done, 1 a radio or file error, 2 a\n"
    "usage error):\n"
    "  --read OUT          read the radio into the channel file OUT, or a CSV list\n"
    "                      when OUT ends in .csv (written only when the whole radio\n"
    "                      was read)\n"
    "  --write IN          write the channel file or CSV list IN to the radio,\n"
    "                      verified, then restart it (a CSV list has no settings:\n"
    "                      the radio keeps its own)\n"
    "  --verify IN         read the radio and list each channel or setting that\n"
    "                      differs from IN (channels only for a CSV list); exit\n"
    "                      status 0 when they are equal, 1 when not\n"
    "  --info              show the radio's channel capacity, LCD display and protect\n"
    "                      options\n"
    "  --backup IMAGE      keep the radio's whole 2048-byte EEPROM in the file IMAGE\n"
    "  --restore IMAGE     write back the bytes of IMAGE that differ from the\n"
    "                      radio's, each verified (meant for the radio the image\n"
    "                      came from)\n"
    "  --repeat            with --write or --restore: one radio after another, asking\n"
    "                      on the terminal for the next one; exit status 1 if any\n"
    "                      radio failed\n"
    "  --quiet             no progress on standard error, only messages\n"
    "Every write (also Radio Write on the screen) first keeps the radio's EEPROM as\n"
    "YYYYMMDD-HHMMSS.img in $XDG_STATE_HOME/rmp/backups/ (else\n"
    "~/.local/state/rmp/backups/), the newest 50, and adds a line to\n"
    "$XDG_STATE_HOME/rmp/history.log.\n"
    "\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "  --                  end of options\n"
    "\n"
    "Open and Save work the same way: a file is opened as CSV when its first line is\n"
    "a CSV header (fields separated by commas, semicolons or tabs), and saved as CSV\n"
    "when its name ends in .csv (the settings are not part of CSV). Files over 16 MiB\n"
    "are refused; a file that is refused leaves the table, the settings and the file\n"
    "name as they were.\n"
    "\n"
    "The screen takes the terminal's size, 80 x 24 up to 300 x 100: the menu bar and\n"
    "the key line span the width, the channel list grows with the height (9 rows at\n"
    "80 x 25), the STATUS box stays against the right edge, the title box above the\n"
    "key line, and panels, prompts and messages open centred; a resize lays out\n"
    "anew at once everything that is open.\n"
    "\n"
    "Files: TARVOS.HLP (the help), HYPE.HLP (help on help), HELP.GLB (the help's\n"
    "globals) and the sample channel files SAMPLE.RMP and CLUB.RMP lie beside the\n"
    "program (/usr/lib/rmp once installed). The default printer port is kept in\n"
    "RMP.CFG: the user's own $XDG_CONFIG_HOME/rmp/RMP.CFG (else\n"
    "~/.config/rmp/RMP.CFG) when there is one, else the one beside the program.\n"
    "Options, Printer Port writes only the user's own copy.\n"
    "A real port needs read and write access to /dev/parportN (usually: membership of\n"
    "group lp). An I2C adapter needs read and write access to /dev/i2c-N: on Debian,\n"
    "membership of group i2c (adduser USER i2c, then log in again). A USB\n"
    "programmer needs the package's udev rule (the logged-in user and group\n"
    "plugdev may open it); unplug it and plug it in again once the rule is there.\n";

namespace {
struct named_command {
  const char* option;
  batch_command command;
};
constexpr named_command commands[] = {
    {"--read", batch_command::read},     {"--write", batch_command::write},
    {"--verify", batch_command::verify}, {"--info", batch_command::info},
    {"--backup", batch_command::backup}, {"--restore", batch_command::restore},
};

batch_command command_named(const char* option) {
  for (const named_command& c : commands)
    if (std::strcmp(option, c.option) == 0) return c.command;
  return batch_command::none;
}
}  // namespace

const char* command_name(batch_command c) {
  for (const named_command& n : commands)
    if (n.command == c) return n.option;
  return "";
}

options parse_options(int argc, char** argv) {
  options o;
  bool files_only = false;
  auto value = [&](int& i, const char* name) -> const char* {
    if (i + 1 >= argc) {
      o.error = std::string("option '") + name + "' needs a value";
      return nullptr;
    }
    return argv[++i];
  };
  // A whole decimal number from 0 to `most`; -1 for anything else.
  auto number = [](const char* v, long most) -> long {
    if (!*v || *v < '0' || *v > '9') return -1;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(v, &end, 10);
    return *end || errno || n > most ? -1 : n;
  };
  for (int i = 1; i < argc && o.error.empty(); ++i) {
    const char* a = argv[i];
    if (files_only || a[0] != '-' || std::strcmp(a, "-") == 0) {
      if (o.file.empty()) o.file = a;  // further names are ignored, as they always were
      continue;
    }
    if (std::strcmp(a, "--") == 0) {
      files_only = true;
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      o.help = true;
    } else if (std::strcmp(a, "--version") == 0) {
      o.version = true;
    } else if (std::strcmp(a, "--no-delays") == 0) {
      o.no_delays = true;
    } else if (std::strcmp(a, "--compatible-write") == 0) {
      o.compatible_write = true;
    } else if (std::strcmp(a, "--no-mouse") == 0) {
      o.no_mouse = true;
    } else if (std::strcmp(a, "--simulate") == 0) {
      if (const char* v = value(i, a)) o.simulate = v;
    } else if (std::strcmp(a, "--trace") == 0) {
      if (const char* v = value(i, a)) o.trace = v;
    } else if (std::strcmp(a, "--convert") == 0) {
      if (i + 2 >= argc) {
        o.error = "option '--convert' needs two values, IN and OUT";
        break;
      }
      o.convert = true;
      o.convert_in = argv[++i];
      o.convert_out = argv[++i];
    } else if (const batch_command c = command_named(a); c != batch_command::none) {
      const char* v = c == batch_command::info ? "" : value(i, a);
      if (!v) break;
      if (o.command != batch_command::none) {
        o.error = std::string("two commands at once: '") + command_name(o.command) + "' and '" +
                  a + "'";
        break;
      }
      o.command = c;
      o.command_file = v;
    } else if (std::strcmp(a, "--repeat") == 0) {
      o.repeat = true;
    } else if (std::strcmp(a, "--quiet") == 0) {
      o.quiet = true;
    } else if (std::strcmp(a, "--bus-khz") == 0) {
      const char* v = value(i, a);
      if (!v) break;
      if (std::strcmp(v, "100") != 0 && std::strcmp(v, "400") != 0) {
        o.error = std::string("bad --bus-khz value '") + v + "' (expected 100 or 400)";
        break;
      }
      o.bus_khz = unsigned(std::atoi(v));
    } else if (std::strcmp(a, "--access-ns") == 0) {
      const char* v = value(i, a);
      if (!v) break;
      long ns = number(v, 1000000);
      if (ns < 0) {
        o.error = std::string("bad --access-ns value '") + v + "' (expected 0 to 1000000)";
        break;
      }
      o.access_ns = uint32_t(ns);
    } else if (std::strcmp(a, "--i2c") == 0) {
      const char* v = value(i, a);
      if (!v) break;
      if (!*v) {
        o.error = "--i2c needs a device (/dev/i2c-1) or a bus number (1)";
        break;
      }
      o.i2c = v;
      // A word of letters and digits, with or without ":PATH", names a USB programmer's kind;
      // a kernel adapter is a bus number or a path.
      const std::string word = std::string(v).substr(0, std::strcspn(v, ":"));
      const bool is_kind = !word.empty() && std::islower((unsigned char)word[0]) &&
                           std::all_of(word.begin(), word.end(), [](char c) {
                             return std::islower((unsigned char)c) || std::isdigit((unsigned char)c);
                           });
      if (is_kind) {
        if (!usb_kind_named(word)) {
          o.error = "unknown programmer '" + word + "' for --i2c (the kinds: " + usb_kind_list() +
                    "; a device path has a '/')";
          break;
        }
        o.programmer = word;
        o.programmer_path_given = word.size() < o.i2c.size();
        if (o.programmer_path_given) o.programmer_path = o.i2c.substr(word.size() + 1);
      }
    } else if (std::strcmp(a, "--i2c-address") == 0) {
      const char* v = value(i, a);
      if (!v) break;
      const bool hex = v[0] == '0' && (v[1] == 'x' || v[1] == 'X');
      long n = -1;
      if (hex && std::isxdigit((unsigned char)v[2])) {
        char* end = nullptr;
        n = std::strtol(v + 2, &end, 16);
        if (*end || end - v > 6) n = -1;
      } else if (!hex) {
        n = number(v, 0x7F);
      }
      if (n < 0x03 || n > 0x77) {
        o.error = std::string("bad --i2c-address value '") + v + "' (expected 0x03 to 0x70)";
        break;
      }
      // The chip takes eight addresses from its first one, one per block of 256 bytes; above
      // 0x77 the bus's addresses are reserved (10-bit addressing), and nothing is sent there.
      if (n + 7 > 0x77) {
        char range[40];
        std::snprintf(range, sizeof range, "0x%02lX-0x%02lX", n, n + 7);
        o.error = std::string("--i2c-address ") + v + ": the 24C16's eight blocks would answer at " +
                  range + ", past 0x77 (the first address goes up to 0x70)";
        break;
      }
      o.i2c_address = uint8_t(n);
      o.i2c_address_given = true;
    } else if (std::strcmp(a, "--power-gpio") == 0) {
      const char* v = value(i, a);
      if (!v) break;
      gpio_line_name name;
      if (!parse_gpio_line(v, name, o.error)) break;
      o.power_gpio = name;
    } else if (std::strcmp(a, "--list-ports") == 0) {
      o.list_ports = true;
    } else if (std::strcmp(a, "--probe") == 0) {
      o.probe = true;
    } else if (std::strcmp(a, "--port") == 0) {
      const char* v = value(i, a);
      if (!v) break;
      if (std::strncmp(v, "LPT", 3) != 0 || v[3] < '1' || v[3] > '3' || v[4] != '=' || !v[5]) {
        o.error = std::string("bad --port value '") + v + "' (expected LPT1=NAME, LPT2=NAME or LPT3=NAME)";
        break;
      }
      o.ports.emplace_back(v[3] - '0', v + 5);
    } else {
      o.error = std::string("unknown option '") + a + "'";
    }
  }
  if (o.error.empty() && !o.i2c.empty() && !o.ports.empty())
    o.error = "--i2c and --port both choose how the radio is reached: give one of them";
  if (o.error.empty() && !o.i2c.empty() && !o.simulate.empty())
    o.error = "--i2c and --simulate both choose the radio: give one of them";
  if (o.error.empty() && o.i2c_address_given && !o.programmer.empty())
    o.error = "--i2c-address is for a kernel adapter: a programmer's 24C16 answers at 0x50";
  if (o.error.empty() && o.power_gpio && o.i2c.empty())
    o.error = std::string("--power-gpio needs --i2c: ") +
              (o.simulate.empty() ? "the writer switches the radio itself"
                                  : "the simulated radio is switched by its writer");
  if (o.error.empty() && o.i2c_address_given && o.i2c.empty() && !o.list_ports)
    o.error = "--i2c-address needs --i2c (or --list-ports --probe)";
  if (o.error.empty() && o.probe && !o.list_ports) o.error = "--probe needs --list-ports";
  if (o.error.empty() && o.list_ports && (o.convert || o.command != batch_command::none))
    o.error = std::string("two commands at once: '--list-ports' and '") +
              (o.convert ? "--convert" : command_name(o.command)) + "'";
  if (o.error.empty() && o.list_ports && !o.file.empty())
    o.error = "--list-ports takes no CHANNEL-FILE";
  if (o.error.empty() && o.convert && !o.file.empty())
    o.error = "--convert takes no CHANNEL-FILE (IN and OUT name the files)";
  if (o.error.empty() && o.convert && o.command != batch_command::none)
    o.error = std::string("two commands at once: '--convert' and '") + command_name(o.command) + "'";
  const bool writes = o.command == batch_command::write || o.command == batch_command::restore;
  if (o.error.empty() && o.repeat && !writes)
    o.error = "--repeat needs --write or --restore";
  if (o.error.empty() && o.quiet && o.command == batch_command::none)
    o.error = "--quiet needs a radio command (--read, --write, --verify, --info, --backup or --restore)";
  if (o.error.empty() && o.command != batch_command::none && !o.file.empty())
    o.error = std::string("'") + command_name(o.command) + "' takes no CHANNEL-FILE";
  if (o.error.empty() && o.command != batch_command::none && o.command_file.empty() &&
      o.command != batch_command::info)
    o.error = std::string("option '") + command_name(o.command) + "' needs a file name";
  if (o.error.empty() && o.no_delays && o.simulate.empty())
    o.error = "--no-delays needs --simulate (a real radio needs its real waits)";
  if (o.error.empty() && !o.trace.empty() && o.simulate.empty())
    o.error = "--trace needs --simulate";
  if (o.error.empty() && o.access_ns && o.simulate.empty())
    o.error = "--access-ns needs --simulate (it models the host for the simulated radio)";
  return o;
}
