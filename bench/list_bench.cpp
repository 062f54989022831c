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

#include "model/channel.h"
#include "model/undo.h"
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
counts run(const std::vector<key_code>& script, int selected_at_start, bool marking = false) {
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
  int mark = 0;
  if (marking) set_list_mark(l, &mark);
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

  // The same rows marked with Shift-Down: the first starts the mark, each one after extends it.
  std::vector<key_code> marking(3, keys::pgdn);
  marking.insert(marking.end(), 8, keys::shift_down);
  const counts plain = run(inside, 1), marked = run(marking, 1, true);
  report("Shift-Down extending a mark by a row ", marked, 4);
  const figures plain_bytes = summarise(from(plain.bytes, 3));
  const figures marked_bytes = summarise(from(marked.bytes, 4));
  std::printf("  bytes of a marking move / a plain move: %.2f (goal: at most 2)\n",
              plain_bytes.mean > 0 ? marked_bytes.mean / plain_bytes.mean : 0.0);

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

  // The same for Shift-Down and Shift-Up: the marked rows are drawn as well.
  std::vector<key_code> many_marking;
  for (int i = 0; i < 5000; ++i)
    many_marking.push_back(i % 16 < 8 ? keys::shift_down : keys::shift_up);
  t0 = std::chrono::steady_clock::now();
  run(many_marking, 1, true);
  t1 = std::chrono::steady_clock::now();
  std::printf("marking move draw + diff + write time: %.2f us per key\n",
              std::chrono::duration<double, std::micro>(t1 - t0).count() /
                  double(many_marking.size()));

  // 1000 undo steps of single edits, as the edit panel's OK makes them.
  new_channel_list();
  clear_undo_history("UNTITLED");
  const size_t empty = undo_memory();
  for (int i = 0; i < 1000; ++i) {
    change_begins("UNTITLED");
    char row[channel_row_size];
    const bool odd_round = i / channel_count % 2;  // every edit changes its row
    merge_channel(row, i % channel_count, odd_round ? "145.5000" : "146.0000", 1, " 00.6000", 1,
                  1, 1);
    replace_channel(i % channel_count, row);
    change_ends("UNTITLED");
  }
  std::printf("undo history after 1000 single edits: %d steps, %zu bytes (%.1f bytes a step; "
              "one table is %d bytes)\n",
              undo_steps(), undo_memory() - empty,
              double(undo_memory() - empty) / double(std::max(undo_steps(), 1)),
              channel_count * channel_row_length);
  return 0;
}
