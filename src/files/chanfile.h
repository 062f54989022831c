// The channel file: 35 header lines with the radio settings, then one line per non-blank channel
// row, in code page 437 with CR LF line ends. The reader parses the settings into staging copies
// (new_...) and the rows into the table; the settings are committed only after the whole file
// has been read without a fault.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "model/settings.h"
#include "platform/fileio.h"

// What the channel file reader and writer say. "%d" is the line of the file.
namespace chanfile_messages {
constexpr const char* bad_channel_number = "Bad Channel Number; Line %d";
constexpr const char* out_of_sequence = "Channels Found Out Of Sequence; Line %d";
constexpr const char* number_too_high = "Channel Number Found Greater Than 199; Line %d";
constexpr const char* bad_frequency = "Bad Frequency; Line %d";
constexpr const char* illegal_frequency = "Illegal Frequency; Line %d";
constexpr const char* bad_offset = "Bad Offset; Line %d";
constexpr const char* illegal_combination = "Illegal Frequency/Offset Combination; Line %d";
constexpr const char* bad_ctcss = "Bad CTCSS; Line %d";
constexpr const char* bad_tone = "Bad Tone; Line %d";
constexpr const char* not_rmp_file = "File Is Not An RMP Type File";
constexpr const char* not_dtmf_file = "File Is Not An DTMF RMP Type File";
constexpr const char* cannot_open_output = "Cannot Open File For Output";
constexpr const char* write_error = "Write Error; File Not Saved";
constexpr const char* old_contents_lost = "Write Error; File Not Saved, Old Contents Lost";
}  // namespace chanfile_messages

// Lines are read as into an 80-byte buffer: at most 79 characters with the line end; the rest of
// a longer line is the next line.
constexpr size_t channel_file_line_size = 80;
// Line number of the first channel row.
constexpr int channel_file_first_row = 36;

// ---- staging copies ------------------------------------------------------------------------
extern int new_lcd_display, new_write_protect;
extern int new_ani_timing, new_c1wait, new_bptime, new_c1tran, new_dtmfcall, new_groupcall,
    new_aof, new_answer;
extern int new_bcl, new_bs, new_tot, new_transfer, new_monitor, new_ctcss, new_scan, new_beep,
    new_power;
extern char new_ani_memory[dial_string_length + 2];
extern char new_self_code[5];
extern char new_middle_code[3];
extern char new_auto_dialer_memory[auto_dialer_count][dial_string_length + 1];
extern char new_env_code[4];

// ---- reading -------------------------------------------------------------------------------

// Lines 1-3. 1 with new_lcd_display and new_write_protect set, or 0 after
// "File Is Not An RMP Type File".
int parse_header(dos_text_reader& fp);
// Lines 4-35. 1 with the other staging copies set, or 0 after "File Is Not An DTMF RMP Type File"
// (preceded by a dial-code validator's own message where one refused the value).
int parse_dtmf_header(dos_text_reader& fp);
// The rest of the file, one channel row per line, into channel_list (which must hold 200 blank
// rows); the table changes only when every row was read. 1 at the end of the file, or 0 after
// the first bad row's numbered message.
int read_channel_rows(dos_text_reader& fp);

enum class load_result {
  ok,           // table and staging copies hold the file; commit_channel_settings() next
  cannot_open,  // the file could not be opened or read; no message shown
  bad_file,     // a fault in the file; its message has been shown
};

// Empties the table (new_channel_list), then reads the channel file at `path` into the table and
// the staging copies. On any failure the table is emptied again; the live settings are never
// touched here.
load_result load_channel_file(const char* path);
// The same for the bytes of a channel file already in memory.
load_result load_channel_bytes(std::string_view bytes);
// The bytes of a channel file into `rows` (the whole table as it is to become: channel_count
// rows, blank where the file has none) and the staging copies; the table and the live settings
// are not touched. On a failure `rows` holds nothing to use.
load_result read_channel_bytes(std::string_view bytes, std::vector<std::string>& rows);

// Copies every staged setting over its live one (all but printer_port).
void commit_channel_settings();

// ---- writing -------------------------------------------------------------------------------

// The channel file for the live settings and channel_list, byte for byte. Cuts self_code and
// env_code to three characters in the live record first.
std::string channel_file_text();

// Writes the channel file to `path` and sets is_saved. The old file is replaced only once the
// new one is complete: if the target cannot be created, "Cannot Open File For Output" is shown;
// if writing it fails, "Write Error; File Not Saved" is shown; either way the old file and
// is_saved stay as they were. 1 on success, else 0.
int save_it(const char* path);
// The same for bytes already built (the file's whole content). When writing in place fails and
// the old content cannot be put back either, "Write Error; File Not Saved, Old Contents Lost" is
// shown instead.
int save_bytes(const char* path, std::string_view bytes);
// Why the last save_bytes that failed did so, in the system's words ("No space left on device"),
// with the path first when the refusal names another one than the file's own ("DIR: why");
// empty when nothing said why. The screen shows only the message; the command line adds this.
const std::string& last_save_cause();
// `message`, a failed save's, with its cause in parentheses when there is one.
std::string with_save_cause(const std::string& message);
