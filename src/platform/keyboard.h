// The keyboard seam: BIOS key codes (scan code high byte, character low byte) from the backend.
#pragma once
#include <cstdint>
#include <string>

// Waits for the next key; presents the screen first. Without a backend returns Esc (0x011B).
uint16_t platform_get_key();
// The waiting key without removing it, or 0.
uint16_t platform_poll_key();
// After keys::paste: the pasted text, as the terminal sent it (UTF-8, control bytes and all).
std::string platform_take_paste();
// Drops the keys, clicks and pastes that have arrived and not been read: what the user did while
// the program was busy (a radio command) and could not show what it would act on.
void platform_discard_input();
