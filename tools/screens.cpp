// rmp_screens: the program draws its own pictures for the README. Each picture is one run of the
// whole program on the headless backend (the simulated radio, the virtual clock), driven by a key
// script; at the marked point the 80 x 25 video buffer is written as an SVG: one rectangle per
// run of a background colour, one text run per run of a foreground colour, in the program's 16
// colours and a monospace font, the box-drawing characters as text.
//
//   rmp_screens OUTDIR     writes OUTDIR/<name>.svg for every picture below
//
// The run is made repeatable: it works in a directory of its own with fixed file times, UTC, and
// the per-user configuration pointed into that directory. The pictures show the paths an
// installed copy shows: the tool sets up, in a mount namespace of its own, the program's files in
// /usr/lib/rmp (over an overlay of /usr/lib) and a home directory /home/user (on a tmpfs over
// /home) to start in, so nothing of the machine's is touched.
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "files/filecmd.h"
#include "help/help.h"
#include "help/mischelp.h"
#include "menus/menu_commands.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/progdir.h"
#include "radio/commands.h"
#include "sim/sim.h"
#include "stdpanel/filehelp.h"
#include "stdpanel/help_hook.h"
#include "stdpanel/panels.h"
#include "ui/help_hook.h"
#include "ui/tcua.h"
#include "ui/window.h"

namespace fs = std::filesystem;

namespace {
// ---- SVG ------------------------------------------------------------------------------------

constexpr int cell_w = 9, cell_h = 18, font_px = 15;

// The 16 colours of the text screen.
const char* const palette[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                 "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                 "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

std::string xml_text(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string svg_of(const screen_element* cells, int rows, int cols) {
  std::string s;
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                "viewBox=\"0 0 %d %d\">\n",
                cols * cell_w, rows * cell_h, cols * cell_w,
                rows * cell_h);
  s += buf;
  s += "<g shape-rendering=\"crispEdges\">\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols;) {
      int bg = (cells[r * cols + c].attr >> 4) & 7, e = c;
      while (e < cols && ((cells[r * cols + e].attr >> 4) & 7) == bg) ++e;
      std::snprintf(buf, sizeof buf, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n",
                    c * cell_w, r * cell_h, (e - c) * cell_w, cell_h, palette[bg]);
      s += buf;
      c = e;
    }
  }
  s += "</g>\n<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"";
  s += std::to_string(font_px) + "\" xml:space=\"preserve\">\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols;) {
      int fg = cells[r * cols + c].attr & 15, e = c;
      std::string text;
      bool blank = true;
      while (e < cols && (cells[r * cols + e].attr & 15) == fg) {
        uint8_t ch = cells[r * cols + e].ch;
        if (ch != 0 && ch != ' ' && ch != 0xFF) blank = false;
        text += ch == 0 ? std::string(" ") : cp437_utf8(ch);
        ++e;
      }
      if (!blank) {
        // textLength keeps every run on the cell grid whatever the font's own advance.
        std::snprintf(buf, sizeof buf,
                      "<text x=\"%d\" y=\"%d\" fill=\"%s\" textLength=\"%d\" "
                      "lengthAdjust=\"spacingAndGlyphs\">",
                      c * cell_w, r * cell_h + cell_h - 5, palette[fg], (e - c) * cell_w);
        s += buf;
        s += xml_text(text) + "</text>\n";
      }
      c = e;
    }
  }
  s += "</g>\n</svg>\n";
  return s;
}

// ---- scripted runs ----------------------------------------------------------------------------

// The free space of the disk the pictures are made on is not the program's to show: the file
// list's frame shows a fixed figure instead.
void fix_free_space(screen_element* cells, int rows, int cols) {
  for (int r = 0; r < rows; ++r) {
    std::string row;
    for (int c = 0; c < cols; ++c) row += char(cells[r * cols + c].ch);
    size_t files = row.find(" files");
    if (files == std::string::npos) files = row.find(" file");
    size_t k = row.rfind('K', files);
    if (files == std::string::npos || k == std::string::npos) continue;
    size_t start = k;
    while (start > 0 && row[start - 1] >= '0' && row[start - 1] <= '9') --start;
    if (start == k) continue;
    size_t count_start = row.rfind('\xCD', files);  // the frame line before the file count
    if (count_start == std::string::npos || count_start < k) continue;
    std::string fixed = "65536K";
    std::string rebuilt = fixed + std::string(count_start - k - 1 + (k - start) + 1 - fixed.size(), '\xCD');
    for (size_t i = 0; i < rebuilt.size(); ++i) cells[r * cols + start + i].ch = uint8_t(rebuilt[i]);
  }
}

struct picture {
  const char* name;
  const char* file;                 // channel file opened at start, or null
  std::vector<key_code> before;     // keys up to the moment of the picture
  // When set, the picture is taken at the first present at which this holds, instead of at the
  // next key read after `before`.
  std::function<bool()> when;
  const char* list = nullptr;       // bytes of a CSV list written as `file` for this picture only
  int rows = design_rows, cols = design_cols;  // the terminal's size
};

// A club's repeater list as directories hand it out: some of it the radio holds, some not.
constexpr const char* club_list =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
    "RxDtcsCode,CrossMode,Mode\r\n"
    "1,\"Hilltop, North\",145.612500,-,0.600000,Tone,100.0,88.5,023,NN,023,Tone->Tone,FM\r\n"
    "2,Town,145.750000,-,0.600000,TSQL,88.5,123.0,023,NN,023,Tone->Tone,FM\r\n"
    "3,Digital,145.587500,-,0.600000,DTCS,88.5,88.5,023,NN,023,Tone->Tone,FM\r\n"
    "7,Simplex,145.500000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM\r\n"
    "12,UHF link,439.500000,-,7.600000,Tone,88.5,88.5,023,NN,023,Tone->Tone,FM\r\n"
    "20,Airband,124.725000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,AM\r\n"
    "31,Weather,162.550000,off,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM\r\n"
    "40,Marine 16,156.800000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM\r\n";

std::string row_text(int r) {
  std::string s;
  for (int c = 0; c < screen_cols; ++c) s += char(video_buffer[r * screen_cols + c].ch);
  return s;
}

bool write_progress_half_done() {
  for (int r = 0; r < screen_rows; ++r) {
    std::string row = row_text(r);
    size_t at = row.find("Channels Complete");
    if (at == std::string::npos) continue;
    int percent = std::atoi(row.c_str() + at + 17);
    return percent >= 40;
  }
  return false;
}

struct picture_backend : headless_backend {
  const picture* pic = nullptr;
  size_t next = 0;
  bool taken = false;
  std::vector<screen_element> shot;
  int shot_rows = 0, shot_cols = 0;
  size_t quit = 0;

  void take() {
    shot.assign(video_buffer, video_buffer + screen_rows * screen_cols);
    shot_rows = screen_rows;
    shot_cols = screen_cols;
    taken = true;
  }
  void present(const screen_element* cells, const cursor_state& c) override {
    headless_backend::present(cells, c);
    if (!taken && pic->when && next == pic->before.size() && pic->when()) take();
  }
  uint16_t get_key() override {
    ++keys_read;
    if (next < pic->before.size()) return pic->before[next++];
    if (!taken) take();
    // Then out of every panel and the program, without saving.
    static const key_code out[] = {keys::esc, keys::esc, keys::esc, keys::esc, keys::alt_x,
                                   keys::alt_y};
    if (++quit > 600) throw script_exhausted();
    return out[quit % 6];
  }
  uint16_t poll_key() override { return 0; }
};

key_code ch(char c) { return ascii_key(c); }

std::vector<picture> pictures() {
  return {
      {"main-window", "SAMPLE.RMP", {keys::down, keys::down, keys::down, keys::down, keys::down}, {}},
      {"channel-edit", "SAMPLE.RMP", {keys::down, keys::down, keys::down, keys::down, keys::down,
                                       keys::down, keys::down, keys::enter}, {}},
      {"radio-menu", "SAMPLE.RMP", {keys::alt_r}, {}},
      {"file-prompt", "SAMPLE.RMP", {keys::f3}, {}},
      {"help", "SAMPLE.RMP", {keys::f1}, {}},
      {"radio-write", "SAMPLE.RMP", {keys::alt_r, ch('w')}, write_progress_half_done},
      {"dtmf-settings", "SAMPLE.RMP", {keys::alt_o, ch('d')}, {}},
      {"import-report", "club-list.csv", {}, {}, club_list},
      {"large-window", "SAMPLE.RMP", {keys::down, keys::down, keys::down, keys::down, keys::down,
                                       keys::down, keys::down, keys::enter}, {}, nullptr, 40, 120},
  };
}

// ---- the installed layout ------------------------------------------------------------------

const fs::path installed_dir = "/usr/lib/rmp", home_dir = "/home/user";

bool write_text(const char* path, const std::string& text) {
  std::ofstream f(path);
  f << text;
  return bool(f.flush());
}

// Enters a mount namespace (and, for an ordinary user, a user namespace mapping the user to
// itself) in which installed_dir holds `files` and home_dir is an empty directory.
bool enter_installed_layout(const std::vector<std::pair<std::string, std::string>>& files,
                            std::string& why) {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  auto fail = [&why](const char* what) {
    why = std::string(what) + ": " + std::strerror(errno);
    return false;
  };
  if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) return fail("unshare");
  if (uid != 0) {
    const std::string u = std::to_string(uid) + " " + std::to_string(uid) + " 1\n";
    const std::string g = std::to_string(gid) + " " + std::to_string(gid) + " 1\n";
    if (!write_text("/proc/self/setgroups", "deny") || !write_text("/proc/self/uid_map", u) ||
        !write_text("/proc/self/gid_map", g))
      return fail("the user namespace's id maps");
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return fail("mount /");
  // The tmpfs over /home also holds the overlay's own layers, beside the home directory.
  if (mount("rmp-home", "/home", "tmpfs", 0, nullptr) != 0) return fail("tmpfs on /home");
  fs::create_directories(home_dir);
  const fs::path scratch = "/home/.layers";
  fs::create_directories(scratch / "upper");
  fs::create_directories(scratch / "work");
  const std::string layers = "lowerdir=/usr/lib,upperdir=" + (scratch / "upper").string() +
                             ",workdir=" + (scratch / "work").string();
  if (mount("overlay", "/usr/lib", "overlay", 0, layers.c_str()) != 0)
    return fail("overlay on /usr/lib");
  fs::create_directories(installed_dir);
  for (const auto& [name, bytes] : files)
    std::ofstream(installed_dir / name, std::ios::binary) << bytes;
  return true;
}

std::string file_bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void set_fixed_times(const fs::path& dir) {
  utimbuf t{};
  t.actime = t.modtime = 1798099200;  // 2026-12-25 00:00 UTC
  for (const auto& e : fs::directory_iterator(dir)) utime(e.path().c_str(), &t);
}

int run(const fs::path& out) {
  // The file prompt shows the directory it lists, so the pictures are taken in one fixed place;
  // a lock keeps two runs from sharing it.
  // Every user's runs share the lock, so its owner leaves it writable for all; one that is there
  // is opened without O_CREAT, which a sticky /tmp refuses on another user's file.
  const fs::path work = "/tmp/rmp-screens";
  int lock = open("/tmp/rmp-screens.lock", O_RDWR | O_CLOEXEC);
  if (lock < 0 && errno == ENOENT)
    lock = open("/tmp/rmp-screens.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock >= 0) fchmod(lock, 0666);
  if (lock < 0 || flock(lock, LOCK_EX) != 0) {
    std::fprintf(stderr, "rmp_screens: cannot lock /tmp/rmp-screens.lock: %s\n", std::strerror(errno));
    return 1;
  }
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path self = fs::canonical("/proc/self/exe").parent_path();
  std::vector<std::pair<std::string, std::string>> data;
  for (const char* f : {"TARVOS.HLP", "HYPE.HLP", "HELP.GLB", "SAMPLE.RMP", "CLUB.RMP"})
    data.emplace_back(f, file_bytes(self / f));
  // The output directory may lie under /home: it is written through a descriptor opened first.
  fs::create_directories(out);
  const int out_dir = open(out.c_str(), O_DIRECTORY | O_PATH | O_CLOEXEC);
  if (out_dir < 0) {
    std::fprintf(stderr, "rmp_screens: %s: %s\n", out.c_str(), std::strerror(errno));
    return 1;
  }
  const fs::path out_path = "/proc/self/fd/" + std::to_string(out_dir);
  if (std::string why; !enter_installed_layout(data, why)) {
    std::fprintf(stderr, "rmp_screens: cannot set up the installed layout (%s)\n", why.c_str());
    return 1;
  }
  setenv("TZ", "UTC", 1);
  setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (work / "state").c_str(), 1);
  setenv("HOME", home_dir.c_str(), 1);
  int status = 0;
  for (const picture& p : pictures()) {
    // Each picture starts from the same files and an empty radio, in the home directory.
    const fs::path demo = home_dir;
    for (const auto& e : fs::directory_iterator(demo)) fs::remove_all(e.path());
    for (const char* f : {"SAMPLE.RMP", "CLUB.RMP"}) fs::copy_file(installed_dir / f, demo / f);
    if (p.list) std::ofstream(demo / p.file, std::ios::binary) << p.list;
    set_fixed_times(demo);
    fs::current_path(demo);

    program_dir = installed_dir.string() + "/";
    std::snprintf(help_file, sizeof help_file, "%s", default_dir("TARVOS.HLP"));
    std::snprintf(help_global_file, sizeof help_global_file, "%s", default_dir("HELP.GLB"));
    std::string error;
    if (!sim_open((work / "radio.img").string(), error)) {
      std::fprintf(stderr, "rmp_screens: %s\n", error.c_str());
      return 1;
    }
    picture_backend b;
    b.pic = &p;
    b.rows = p.rows;
    b.cols = p.cols;
    std::memset(video_buffer, 0, sizeof video_buffer);
    set_screen_backend(&b);
    set_virtual_clock(true);
    set_speaker_bell(false);
    menu_commands = {open_file, save_file, saveas_file, read_all, write_all, information,
                     help_system, nullptr};
    stdpanel_help = help_system;
    tcua_help = help_system;
    new_channel_list();
    channel_start = channel_select = 1;  // the list as at a first start
    init_tcua(2, 0);
    exploding_boxes = 0;
    try {
      run_program(p.file);
    } catch (const script_exhausted&) {
      std::fprintf(stderr, "rmp_screens: %s: the program did not end\n", p.name);
      status = 1;
    }
    set_screen_backend(nullptr);
    sim_close();
    fs::remove(work / "radio.img");
    if (!b.taken) {
      std::fprintf(stderr, "rmp_screens: %s: the moment of the picture never came\n", p.name);
      status = 1;
      continue;
    }
    fix_free_space(b.shot.data(), b.shot_rows, b.shot_cols);
    std::ofstream(out_path / (std::string(p.name) + ".svg"), std::ios::binary)
        << svg_of(b.shot.data(), b.shot_rows, b.shot_cols);
  }
  fs::current_path("/");
  fs::remove_all(work);
  close(out_dir);
  close(lock);
  return status;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rmp_screens OUTDIR\n");
    return 2;
  }
  try {
    return run(fs::absolute(argv[1]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rmp_screens: %s\n", e.what());
    return 1;
  }
}
