// The channel table: 200 channels, each held as its 46-character text row. The row is at once the
// main list box line, the channel file line and the source and target of an EEPROM channel block,
// so every change rebuilds the whole row with merge_channel and every reader takes it apart with
// split_channel.
//
// Row layout (columns from 0, bars are CP437 0xB3):
//   "  nnn   | fff.ffff  | sOO.oooo | Mode  | Tone "
//   2-4 channel number, 10-17 frequency in MHz, 22-29 offset in MHz with its sign in 22,
//   33-37 CTCSS mode ("None", "Tone", "T/TSQ"), 41-45 tone or "None ".
// A row is blank (channel not in use) exactly when column 10 is a space.
#pragma once

constexpr int channel_count = 200;
constexpr int channel_row_length = 46;                      // characters of a row
constexpr int channel_row_size = channel_row_length + 1;    // its buffer, with the terminator
constexpr char channel_bar = '\xB3';                        // the column separator
constexpr int tone_count = 38;

// The parts of a channel as they are passed around:
//   frequency text    9-byte buffer, "fff.ffff" (3 MHz digits, point, 4 fraction digits)
//   frequency_select  1 "00", 2 "25", 3 "50", 4 "75" for the last two fraction digits
//                     (5 means "none of these" inside the edit panel; a row shows it as "??")
//   offset text       9-byte buffer, "soo.oooo", sign " " (none), "+" or "-"
//   offset_select     the same code for the last two offset digits
//   ctcss_select      1 None, 2 Tone (encode only), 3 Tone / Tone squelch
//   tone_select       1-38, 1-based index into tone_list
constexpr int frequency_text_size = 9;

// Entry i is channel number i; each row is its own 47-byte heap buffer owned by the table.
extern char* channel_list[channel_count];

// The 38 CTCSS tones in Hz, 5 characters each, right-justified (" 67.0" .. "250.3").
extern const char* const tone_list[tone_count];

// Every row becomes the blank row with its own number; is_saved becomes 1.
void new_channel_list();

// Writes the filled row of channel `number` into the 47-byte buffer `channel`. Only the first 6
// characters of frequency and offset are used; the last two digits come from the select codes.
// tone_select is used only when ctcss_select is not 1.
void merge_channel(char* channel, int number, const char* frequency, int frequency_select,
                   const char* offset, int offset_select, int ctcss_select, int tone_select);

// Takes a row apart. An output is set only when the row holds a recognised value for it, so the
// caller presets every output with its default; a blank row changes nothing.
void split_channel(const char* channel, char* frequency, int& frequency_select, char* offset,
                   int& offset_select, int& ctcss_select, int& tone_select);

// Writes the blank row of channel `number` into the 47-byte buffer `channel`.
void make_blank_channel(char* channel, int number);

// 1 when the row is blank (column 10 is a space).
int is_blank_channel(const char* channel);

// Replaces row `number` by a fresh copy of the 46-character `row` (the old buffer is released).
// is_saved is left to the caller.
void replace_channel(int number, const char* row);

// Asks "Blank Channel?" for a non-blank row and on Yes blanks it and clears is_saved.
void blank_channel(int number);

// 1 when all 200 rows are blank.
int is_blank_channel_list();
