// How much of the screen a selection move in the main channel list changes: the terminal backend
// sends only the cells that differ from the last present, so this counts, present by present,
// the cells of the video buffer that changed and the bytes the terminal's screen writer makes of
// them. A move by one row inside the view should change the two rows (pointer column and text)
// and the scroll thumb, nothing else.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/terminal.h"
#include "platform/keys.h"
#include "ui/list.h"

namespace {

// Counts the cells each present would send, and the bytes a 16-colour terminal would get.
struct diff_backend : headless_backend {
  std::vector<screen_element> last{size_t(screen_rows * screen_cols)};
  std::vector<int> changed;  // per present, after the first
  std::vector<int> bytes;    // likewise
  bool first = true;
  screen_writer writer{[] {
    terminal_caps caps;
    caps.colors = 16;
    return caps;
  }()};
  std::string out;
  void present(const screen_element* cells, const cursor_state& cursor) override {
    int n = 0;
    for (int i = 0; i < screen_rows * screen_cols; ++i)
      if (cells[i].ch != last[size_t(i)].ch || cells[i].attr != last[size_t(i)].attr) ++n;
    std::copy(cells, cells + screen_rows * screen_cols, last.begin());
    out.clear();
    writer.frame(cells, cursor, out);
    if (!first) {
      changed.push_back(n);
      bytes.push_back(int(out.size()));
    }
    first = false;
  }
};

struct counts {
  std::vector<int> cells, bytes;
};

struct figures {
  int min = 0, max = 0;
  double mean = 0;
};

figures summarise(const std::vector<int>& v) {
  figures f;
  if (v.empty()) return f;
  f.min = *std::min_element(v.begin(), v.end());
  f.max = *std::max_element(v.begin(), v.end());
  double sum = 0;
  for (int n : v) sum += n;
  f.mean = sum / double(v.size());
  return f;
}

// Runs one visit of the main window's list over `script` and returns what each key after the
// first present changed.
counts run(const std::vector<key_code>& script, int selected_at_start) {
  diff_backend b;
  set_screen_backend(&b);
  set_virtual_clock(true);
  set_speaker_bell(false);
  std::memset(video_buffer, 0, sizeof video_buffer);
  init_tcua(0, 0);
  exploding_boxes = 0;

  static std::vector<std::string> rows;
  static std::vector<const char*> list;
  if (rows.empty()) {
    for (int i = 0; i < 200; ++i) {
      char row[64];
      std::snprintf(row, sizeof row, "  %3d    \xB3 %8.4f  \xB3 %+7.4f  \xB3  Enc  \xB3 %5.1f  ", i,
                    146.0 + i * 0.0125, i % 3 ? 0.6 : -0.6, 67.0 + i % 40);
      rows.push_back(std::string(row).substr(0, 46));
    }
    for (const auto& r : rows) list.push_back(r.c_str());
  }

  const key_code critical[] = {keys::esc};
  dialog_handle* d = create_dialog(1, 1, 12, 50, "CHANNELS.RMP", critical, 1);
  int start = 1, selected = selected_at_start;
  list_handle* l = create_list(d, 2, 1, 9, 48, list.data(), 200, &start, &selected, nullptr);
  for (key_code k : script) b.keys.push_back(k);
  b.keys.push_back(keys::esc);
  dialog_list(l);
  remove_list(l);
  remove_dialog(d);
  set_screen_backend(nullptr);
  // Every present after the first follows one key.
  return {b.changed, b.bytes};
}

std::vector<int> from(const std::vector<int>& v, size_t first) {
  return std::vector<int>(v.begin() + long(std::min(first, v.size())), v.end());
}

void report(const char* what, const counts& c, size_t skip) {
  figures cells = summarise(from(c.cells, skip)), bytes = summarise(from(c.bytes, skip));
  std::printf("%s: %d..%d cells changed (mean %.1f), %d..%d bytes sent (mean %.1f)\n", what,
              cells.min, cells.max, cells.mean, bytes.min, bytes.max, bytes.mean);
}

}  // namespace

int main() {
  // Inside the view: three pages down shows items 25..33, where the thumb steps between 28 and
  // 29; then selection 25 -> 33 by Down and back by Up. Only the single-row moves are counted.
  std::vector<key_code> inside(3, keys::pgdn);
  inside.insert(inside.end(), 8, keys::down);
  inside.insert(inside.end(), 8, keys::up);
  report("list move by one row inside the view", run(inside, 1), 3);
  std::printf("  (the two rows are %d cells; the thumb adds 2 when it moves)\n", 2 * 47);

  // Past the last row: every Down scrolls the view by one.
  std::vector<key_code> scrolling(28, keys::down);
  report("list move that scrolls the view     ", run(scrolling, 1), 8);

  // Cost of a move: drawing, the diff and the screen writer, without a terminal.
  std::vector<key_code> many;
  for (int i = 0; i < 5000; ++i) many.push_back(i % 16 < 8 ? keys::down : keys::up);
  auto t0 = std::chrono::steady_clock::now();
  run(many, 1);
  auto t1 = std::chrono::steady_clock::now();
  std::printf("list move draw + diff + write time: %.2f us per key\n",
              std::chrono::duration<double, std::micro>(t1 - t0).count() / double(many.size()));
  return 0;
}
