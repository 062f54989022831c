// What the renderer costs at two screen sizes: the whole program on the headless backend at
// 80 x 25 and at 200 x 60, every present turned into terminal bytes by the terminal's own screen
// writer (xterm-256color capabilities). Prints the first paint's bytes and time and the bytes and
// time of a one-row move of the channel list, averaged over many moves.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/keys.h"
#include "platform/terminal.h"
#include "ui/tcua.h"
#include "ui/window.h"

namespace {

struct measured_backend : headless_backend {
  screen_writer writer;
  std::vector<size_t> bytes;   // per present
  std::vector<double> micros;  // per present: the writer's frame, cells to bytes
  std::string out;

  explicit measured_backend(terminal_caps caps) : writer(std::move(caps)) {}
  void present(const screen_element* cells, const cursor_state& cursor) override {
    headless_backend::present(cells, cursor);
    out.clear();
    const auto t0 = std::chrono::steady_clock::now();
    writer.frame(cells, cursor, out);
    const auto t1 = std::chrono::steady_clock::now();
    bytes.push_back(out.size());
    micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
};

terminal_caps xterm_256() {
  terminal_caps c;
  c.colors = 256;
  c.hide = "\033[?25l";
  c.show = "\033[?12l\033[?25h";
  c.shape_block = "\033[1 q";
  c.shape_underline = "\033[3 q";
  return c;
}

struct figures {
  size_t first_bytes = 0;
  double first_us = 0;
  double move_bytes = 0, move_us = 0;
};

figures run(int rows, int cols, int moves) {
  measured_backend b(xterm_256());
  b.rows = rows;
  b.cols = cols;
  b.writer.set_size(rows, cols);
  set_screen_backend(&b);
  set_virtual_clock(true);
  set_speaker_bell(false);
  set_screen_size(design_rows, design_cols);
  init_tcua(0, 0);
  exploding_boxes = 0;
  new_channel_list();
  reset_radio_settings();
  channel_start = channel_select = 1;
  // Down and back up within the first rows, so every move is a one-row move that scrolls nothing.
  for (int i = 0; i < moves; ++i) b.keys.push_back(i % 8 < 4 ? keys::down : keys::up);
  b.keys.push_back(keys::alt_x);
  run_program(nullptr);
  set_screen_backend(nullptr);
  figures f;
  f.first_bytes = b.bytes.at(0);
  f.first_us = b.micros.at(0);
  // Presents 1 .. moves follow one move each.
  for (int i = 1; i <= moves; ++i) {
    f.move_bytes += double(b.bytes.at(size_t(i)));
    f.move_us += b.micros.at(size_t(i));
  }
  f.move_bytes /= moves;
  f.move_us /= moves;
  return f;
}

}  // namespace

int main() {
  const int moves = 4000;
  const figures small = run(25, 80, moves);
  const figures big = run(60, 200, moves);
  std::printf("%-10s %12s %12s %14s %12s\n", "screen", "first bytes", "first us", "move bytes",
              "move us");
  std::printf("%-10s %12zu %12.1f %14.1f %12.2f\n", "80 x 25", small.first_bytes, small.first_us,
              small.move_bytes, small.move_us);
  std::printf("%-10s %12zu %12.1f %14.1f %12.2f\n", "200 x 60", big.first_bytes, big.first_us,
              big.move_bytes, big.move_us);
  std::printf("one-row move, 200 x 60 / 80 x 25: %.3f of the bytes (goal: within 10 %%)\n",
              big.move_bytes / small.move_bytes);
  std::printf("first paint at 200 x 60: %zu bytes (goal <= 65536), %.2f ms (goal <= 20 ms)\n",
              big.first_bytes, big.first_us / 1000.0);
  return 0;
}
