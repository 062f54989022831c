// A radio command's progress and messages without the screen, on standard error. On a terminal
// the progress is one line redrawn in place (at most ten times a second): the stage, the channel
// or byte, the percentage, a bar and the time left. Anywhere else (a log, a pipe) each stage
// gets one line of its own, so the log stays readable.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "radio/sinks.h"

struct line_progress : progress_sink {
  // `to` is where it writes; `terminal` says whether it may redraw in place; `quiet` drops the
  // progress (messages are still written).
  line_progress(std::FILE* to, bool terminal, bool quiet);
  ~line_progress() override;

  void phase(radio_phase p) override;
  void item(int number) override;
  void done(int done, int total) override;
  // SIGINT or SIGTERM has arrived.
  bool stop_requested() override;

  // Writes a message on a line of its own ("rmp: " and the text), after ending a bar in progress.
  void message(const char* text);
  // Ends a bar in progress with its line end, so that what follows starts on a fresh line.
  void end_line();

 private:
  void draw(bool now);

  std::FILE* out;
  bool terminal, quiet;
  radio_phase current = radio_phase::power_up;
  int number = -1;             // the channel or byte at work; -1 before the first
  int done_count = 0, total = 0;
  uint64_t phase_start_ms = 0;  // when the stage began, for the time left
  uint64_t drawn_ms = 0;        // when the bar was last drawn
  bool drawn_once = false;      // the bar of this stage has been drawn
  bool line_open = false;       // a bar is on the terminal without its line end
};

// The stage as the progress line names it ("Writing").
const char* phase_text(radio_phase p);
// The bar line for a stage, drawn `width` cells wide: "Writing channel 005  57% [####    ] 0:12
// left". `left_ms` is negative when the time left is not known yet.
std::string progress_bar_line(radio_phase p, int number, int done, int total, long left_ms,
                              int width);

// The sinks under a command line's run: messages go to the progress line's stream.
struct line_messages : message_sink {
  explicit line_messages(line_progress& progress) : p(progress) {}
  void message(const char* text) override;
  void capacity_exceeded(int channel, int capacity) override;
  std::string last;  // the last message, for the one-line result of a radio

 private:
  line_progress& p;
};
