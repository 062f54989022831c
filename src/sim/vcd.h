// A value-change dump of the writer's lines (SCL, SDA, power, xwr), readable by logic-analyser
// tools. Each change carries its time on the program's clock in nanoseconds, so the bus's phases,
// the power-up wait and the write cycles show at their length. Changes told for the same moment
// are one change: the last levels told for it are the ones written.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct vcd_trace {
  ~vcd_trace() { close(); }

  bool open(const std::string& path, std::string& error);
  void close();
  bool is_open() const { return file != nullptr; }
  // The lines at `now_ns`; written when any of them differs from what the trace last showed. A
  // time before the last one told (a clock started again) is taken as that last time.
  void record(uint64_t now_ns, bool scl, bool sda, bool power, bool xwr);
  // Puts what was recorded into the file, so a run that ends abruptly keeps it.
  void flush();

 private:
  static constexpr int lines_traced = 4;  // SCL, SDA, power, xwr
  std::FILE* file = nullptr;
  bool any = false;              // whether a first record was made
  uint64_t pending_time = 0;     // the moment whose levels are not written yet
  int pending[lines_traced]{};   // its levels
  int written[lines_traced]{};   // the levels the file shows
  bool dumped = false;           // whether the initial values are in the file
  bool pending_open = false;     // whether `pending` still waits to be written

  void write_pending();
};
