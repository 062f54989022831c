// The radio settings inside the two information blocks: the digit strings packed four bits per
// DTMF digit, and the option flags. Every bit and byte not listed here goes back to the radio as
// it was read, so the codecs only ever change the fields they own.
//
// DTMF digit code: "0"-"9" 0-9, "A"-"D" 10-13, "*" 14, "#" 15. A packed string keeps digit i in
// byte i/2 of its area, high nibble for even i; a count byte holds its length; at most 24 digits.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The digit code of a character (anything but 0-9, A-D and * is 15) and the character of a code.
uint8_t dtmf_code(char c);
char dtmf_char(uint8_t code);

// The ten string codecs, between dtmf_info_block and the settings.
void ani_memory_get();
void ani_memory_set();
void dial_memory_get();   // auto_dialer_memory[k] is slot 6 - k
void dial_memory_set();
void self_code_get();
void self_code_set();
void env_code_get();
void env_code_set();
void middle_code_get();
void middle_code_set();

// Every setting from info_block and dtmf_info_block, decoded in the Read command's order.
void decode_settings();

// What a Read had to change in the radio's values so that a channel file holds them.
struct read_adjustments {
  std::vector<std::string> names;  // short names of the settings changed, in file order
  // The one message the Read shows about them: "Values Adjusted: Timer, Self Code, ..." (it fits
  // the error panel); empty when nothing was changed.
  std::string message() const;
};
// decode_settings, then each value a channel file cannot express brought to the nearest one it
// can: a time-out timer above 450 s becomes 450 s, a code digit above 9 becomes 9, a digit count
// above 24 (already read as 24 digits) is reported. Writing the settings back then stores the
// adjusted values; every other field goes back as it was read.
read_adjustments decode_read_settings();
// lcd_display, write_protect, beep and power into info_block (written first by the Write command).
void encode_info_settings();
// Every DTMF, user's and miscellaneous setting into dtmf_info_block, in the Write command's order.
void encode_dtmf_settings();
