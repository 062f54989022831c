#include "app/options.h"

#include <cstring>

const char* const usage_text =
    "Usage: rmp [OPTIONS] [CHANNEL-FILE]\n"
    "Program the QV-318 VHF radio through the MBT-5 EEPROM writer on a parallel port.\n"
    "\n"
    "  CHANNEL-FILE        a channel file to open at start\n"
    "  --simulate IMAGE    use the simulated radio, its EEPROM kept in the 2048-byte file IMAGE\n"
    "                      (created as an empty 200-channel radio when missing)\n"
    "  --no-delays         with --simulate: run the radio's waits on a virtual clock\n"
    "  --trace FILE        with --simulate: record the writer's bus as a VCD trace in FILE\n"
    "  --port LPTn=NAME    use the parallel port NAME (such as parport1 or /dev/parport1) as\n"
    "                      LPT1, LPT2 or LPT3 instead of the n-th port found\n"
    "  --compatible-write  write the radio byte by byte with a fixed 10 ms wait each, and read\n"
    "                      it byte by byte, for a radio whose memory needs the old timing\n"
    "                      (the default writes only the changed 16-byte pages)\n"
    "  --no-mouse          leave the mouse to the terminal (its own selection works without\n"
    "                      Shift); the program then takes keys only\n"
    "  --help              show this help and exit\n"
    "  --version           show the version and exit\n"
    "  --                  end of options\n"
    "\n"
    "RMP.CFG (the default port), TARVOS.HLP and HYPE.HLP are read from the program's directory.\n"
    "A real port needs read and write access to /dev/parportN (usually: membership of group lp).\n";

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
  if (o.error.empty() && o.no_delays && o.simulate.empty())
    o.error = "--no-delays needs --simulate (a real radio needs its real waits)";
  if (o.error.empty() && !o.trace.empty() && o.simulate.empty())
    o.error = "--trace needs --simulate";
  return o;
}
