// Where a radio command reports while it works: its progress and its messages. On the screen the
// progress is the command's dialog and a message is an error panel; from the command line both
// go to standard error. The commands know only these two interfaces.
#pragma once

// The stages of a command, in the order a Write goes through them.
enum class radio_phase {
  power_up,   // selecting the port, powering the radio, reading the information block
  backup,     // reading the whole EEPROM before anything is written
  blocks,     // writing the two information blocks
  reading,    // reading the channel blocks
  writing,    // writing the channel blocks
  restoring,  // writing back the bytes of an image that differ
  resetting,  // switching the radio off and on after a complete write
};

struct progress_sink {
  virtual ~progress_sink() = default;
  // A new stage begins.
  virtual void phase(radio_phase p) = 0;
  // Channel `number` (or, while backing up and restoring, the byte at that address) is next.
  virtual void item(int number) { (void)number; }
  // `done` of `total` channels (or bytes) of the current stage are done.
  virtual void done(int done, int total) = 0;
  // true once the user has asked the command to stop; it then stops at the next channel.
  virtual bool stop_requested() { return false; }
};

struct message_sink {
  virtual ~message_sink() = default;
  // A message that ends the command or tells of a fault, in the program's own words.
  virtual void message(const char* text) = 0;
  // The table uses `channel`, which the radio of `capacity` channels cannot hold.
  virtual void capacity_exceeded(int channel, int capacity) = 0;
};
