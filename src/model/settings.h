// The radio settings record: one global per radio-wide setting, the main window's list position,
// the change flag, and the checks of the three dial-code text forms.
//
// Every choice setting holds a small code starting at 1. Channel files, the EEPROM encoding and the
// settings panels all use these codes; nobody redefines them.
#pragma once

// Longest dial string (ANI memory, auto dialer memories); the buffers hold one more for the terminator.
constexpr int dial_string_length = 24;
constexpr int auto_dialer_count = 7;

// ---- radio options ------------------------------------------------------------------------
extern int printer_port;   // 1 LPT1, 2 LPT2, 3 LPT3                                  (at load 1)
extern int lcd_display;    // 1 channel display, 2 frequency display                   (1)
extern int write_protect;  // 1 yes (protected), 2 no                                  (1)

// ---- DTMF functions -----------------------------------------------------------------------
extern int ani_timing;     // 1 PTT off->on, 2 PTT on->off, 3 both, 4 ANI disabled     (4)
extern char ani_memory[dial_string_length + 1];  // 0 to 24 DTMF digits                 ("")
extern int c1wait;         // wait before the first digit: 1 0.1 s, 2 0.4 s, 3 0.7 s, 4 1.0 s (1)
extern int bptime;         // burst/pause time: 1 50 ms, 2 80 ms, 3 160 ms, 4 200 ms     (1)
extern int c1tran;         // length of the first digit: 1 50 ms, 2 80 ms, 3 160 ms, 4 200 ms (1)
extern int dtmfcall;       // pager mode: 1 off, 2 3 columns, 3 7 columns, 4 7 columns + answer (1)
extern char self_code[4];  // exactly 3 decimal digits                                 ("000")
extern char middle_code[2];  // exactly 1 DTMF digit                                   ("#")
extern int groupcall;      // 1 on, 2 off                                              (1)
extern int aof;            // answer: 1 permitted, 2 not permitted                     (1)
extern int answer;         // 1 self code, 2 environmental code, 3 single tone, 4 off  (1)

// ---- user's and miscellaneous functions ---------------------------------------------------
extern int bcl;            // busy channel lock-out: 1 on, 2 off                       (2)
extern int bs;             // battery save: 1 on, 2 off                                (1)
extern int tot;            // time-out timer, 1 to 16 = (tot - 1) * 30 seconds          (1)
extern int transfer;       // user may change transmit power: 1 permitted, 2 not       (1)
extern int monitor;        // monitor function: 1 available, 2 not available           (1)
extern int ctcss;          // user may change CTCSS: 1 permitted, 2 not                (1)
extern int scan;           // scan function: 1 available, 2 not available              (1)
extern int beep;           // beep sound: 1 on, 2 off                                  (1)
// Auto dialer memories 1 to 7 (entry 0 is memory 1), each 0 to 24 DTMF digits.         (7 x "")
extern char auto_dialer_memory[auto_dialer_count][dial_string_length + 1];
extern char env_code[4];   // environmental code, exactly 3 decimal digits              ("000")
extern int power;          // transmit power: 1 low, 2 high                            (1)

constexpr int tot_codes = 16;  // tot runs 1..16, i.e. 0..450 seconds

// ---- main window ---------------------------------------------------------------------------
// 1-based indices into channel_list of the first visible and of the selected row of the main
// list box; the list box updates them and they survive reloading the table.
extern int channel_start;   // (1)
extern int channel_select;  // (1); the selected channel number is channel_select - 1

// 1 when leaving or replacing the table would lose nothing. Set by new_channel_list, a
// successful save and the user's Yes in the unsaved-table guard; cleared by an accepted channel
// edit, blanking a channel, a completed radio read and OK in the DTMF, user's and miscellaneous
// functions panels.
extern int is_saved;  // (0)

// Puts every setting above (printer_port included, the main window's variables and is_saved not)
// back to its value at load.
void reset_radio_settings();

// ---- dial-code validators -----------------------------------------------------------------
// Each returns 1 for a valid text, or shows its message with error_panel and returns 0.

// A dial string: 0-9, A-D, * and #, up to the terminator or a newline (which is cut off).
// Lower-case a-f are raised in place first, so e and f are shown upper case after the refusal.
int validate_ani_memory(char* text);
// Exactly three decimal digits at the start of the text.
int validate_self_code(const char* text);
// The first character is one DTMF digit (a-f raised in place). An empty text fails.
int validate_middle_code(char* text);
