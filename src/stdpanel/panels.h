// The standard panels every part of the program uses for its messages and questions: a Yes/No
// confirmation, an error message that waits for a key (and its numbered form), and the
// critical-error panel that answers a failing file operation.
#pragma once
#include <deque>
#include <string>
#include <vector>

// Shows the question in a dialog whose top is screen row `row`; 1 for Yes, 0 for No or Esc.
int confirmation_panel(int row, const char* message);
// Shows the message in an error window and returns after any key.
void error_panel(const char* message);
// An instruction to the user (switch the radio on, off and on), in the error panel's look and
// keys under a title of its own: it follows a command that went well as often as one that did not.
void instruction_panel(const char* message);
// Without the screen (the command line's commands) messages go elsewhere: while a route is
// installed, error_panel hands it the message instead of opening a window. Null removes it.
using message_route = void (*)(const char* message);
void set_message_route(message_route route);
// Formats a message holding one %d with value (below 80 characters) and shows it as error_panel.
void diagnostic_error(const char* format, int value);

// Critical-error responses, as bits of the allowed mask and as the answer returned.
enum cerror_response { cerror_ignore = 0, cerror_retry = 1, cerror_fail = 3 };
constexpr unsigned cerror_allow_fail = 0x08, cerror_allow_retry = 0x10, cerror_allow_ignore = 0x20;
// The critical-error panel: error code 0..12 (others show "(no message available)") and the
// allowed responses in the high byte of ax; returns the chosen response. With no response allowed
// it reports the error as unrecoverable and stops the program.
int cerror_panel(int code, unsigned ax);
// The 13 critical-error texts, by code; "(no message available)" above 12.
const char* cerror_message(int code);

// ---- test seam ----------------------------------------------------------------------------
// While a recorder is installed every panel records what it showed. With `answer_only` set the
// panels do not draw or read keys at all: confirmation_panel takes the next entry of `answers`
// (No when empty) and cerror_panel the next entry of `cerror_answers` (fail when empty).
struct panel_recorder {
  bool answer_only = true;
  std::vector<std::string> errors;     // every error_panel and instruction_panel message, in order
  std::vector<std::string> instructions;  // the instruction_panel messages among them
  std::vector<std::string> questions;  // every confirmation_panel message, in order
  std::vector<int> cerrors;            // every cerror_panel code, in order
  std::deque<int> answers;             // 1 Yes, 0 No
  std::deque<int> cerror_answers;      // cerror_response values
};
void set_panel_recorder(panel_recorder* recorder);  // null removes it
panel_recorder* get_panel_recorder();
