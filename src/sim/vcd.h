// A value-change dump of the writer's lines (SCL, SDA, power), readable by logic-analyser tools.
// Time advances one unit per recorded change, so the trace shows the order of the bus events and
// not the wall time (the waits would otherwise be millions of empty samples).
#pragma once
#include <cstdio>
#include <string>

struct vcd_trace {
  ~vcd_trace() { close(); }

  bool open(const std::string& path, std::string& error);
  void close();
  bool is_open() const { return file != nullptr; }
  // Records the lines when any of them differs from the last record.
  void record(bool scl, bool sda, bool power);
  // Puts what was recorded into the file, so a run that ends abruptly keeps it.
  void flush();

 private:
  std::FILE* file = nullptr;
  unsigned long long time = 0;
  int last_scl = -1, last_sda = -1, last_power = -1;
};
