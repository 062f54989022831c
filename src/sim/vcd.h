// A value-change dump of the writer's lines (SCL, SDA, power, xwr), readable by logic-analyser
// tools. Each change carries its time on the program's clock, so the bus's phases, the power-up
// wait and the write cycles show at their length. The unit is 100 ns: fine enough for the
// shortest phase of the fast bus (a data set-up of 100 ns), coarse enough that a decoder that
// samples every unit gets through the seconds of a whole Write. Changes told for the same unit
// are one change: the last levels told for it are the ones written.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

struct vcd_trace {
  ~vcd_trace() { close(); }

  static constexpr uint64_t unit_ns = 100;  // the file's time unit

  bool open(const std::string& path, std::string& error);
  // Ends the file; false and the reason when any of it could not be written.
  bool close(std::string& error);
  void close() {
    std::string ignored;
    close(ignored);
  }
  bool is_open() const { return file != nullptr; }
  // The lines at `now_ns`; written when any of them differs from what the trace last showed. A
  // time before the last one told (a clock started again) is taken as that last time.
  void record(uint64_t now_ns, bool scl, bool sda, bool power, bool xwr);
  // Puts what was recorded into the file, so a run that ends abruptly keeps it.
  void flush();
  // A command ended at `now_ns`: the file, when closed, runs at least until then, so that the
  // wait after the last change (the radio's restart) shows at its length.
  void end_at(uint64_t now_ns);

 private:
  static constexpr int lines_traced = 4;  // SCL, SDA, power, xwr
  std::FILE* file = nullptr;
  std::string path;              // for the message when writing fails
  bool any = false;              // whether a first record was made
  uint64_t pending_time = 0;     // the unit whose levels are not written yet
  int pending[lines_traced]{};   // its levels
  int written[lines_traced]{};   // the levels the file shows
  bool dumped = false;           // whether the initial values are in the file
  bool pending_open = false;     // whether `pending` still waits to be written
  uint64_t end_time = 0;         // the unit the last command ended in

  void write_pending();
};
