// The radio's EEPROM: addressed byte transfers over the radio's bus, the memory map, the
// information block with the radio's capacity, and the 8-byte channel blocks with their
// conversion to and from the channel rows.
//
// Memory map (11-bit addresses):
//     0-15   information block
//    16-47   not accessed
//    48-175  DTMF information block
//   176+8n   channel block of channel n, n = 0 .. max_channel - 1
//
// The commands have selected the port, powered the radio and switched xwr on before any of this
// is used.
#pragma once
#include <array>
#include <cstdint>

#include "radio/bus.h"

// What the radio's memory says when it cannot be read or written; the commands end on the same
// words. A "%d" is the channel or the byte address.
namespace eeprom_messages {
constexpr const char* not_responding = "The Unit is Not Responding";
constexpr const char* invalid_data = "Invalid Data; Channel %d";
constexpr const char* read_failed = "Read Operation Failed; Channel %d";
constexpr const char* write_failed = "Write Operation Failed; Channel %d";
constexpr const char* info_write_failed = "Information Block Write Failed";
constexpr const char* dtmf_write_failed = "DTMF Information Block Write Failed";
constexpr const char* restore_failed = "Restore Failed; Byte %d";
}  // namespace eeprom_messages

// The whole EEPROM, byte for byte.
using eeprom_image = std::array<uint8_t, 2048>;

// The information block, byte for byte as the radio holds it.
struct info_block_record {
  uint8_t check_byte;     // 0xA5 when the radio's memory is valid
  uint8_t write_protect;  // protect option
  uint8_t lcd_display;    // display option
  uint8_t dummy1[3];      // reserved
  uint8_t size1;          // capacity code (highest channel number, BCD), high byte
  uint8_t size2;          //   low byte
  uint8_t dummy2[4];      // reserved
  uint8_t flag_area0;     // beep (bit 0) and power (bit 3)
  uint8_t flag_area1;     // reserved flags
  uint8_t flag_area2;
  uint8_t flag_area3;
};
static_assert(sizeof(info_block_record) == 16);

// The DTMF information block: DTMF, user's and miscellaneous settings.
struct dtmf_info_block_record {
  uint8_t self_code[2];
  uint8_t env_code[2];
  uint8_t dummy1[4];          // reserved
  uint8_t dial_column[7];     // digit counts of the dial memory slots
  uint8_t ani_column;         // digit count of the ANI code
  uint8_t flag_area0;
  uint8_t flag_area1;
  uint8_t flag_area2;
  uint8_t flag_area3;
  uint8_t middle_code;
  uint8_t tot_timer;
  uint8_t dummy2[10];         // reserved
  uint8_t dial_memory[7][12];  // 24 packed digits per slot
  uint8_t ani_memory[12];
};
static_assert(sizeof(dtmf_info_block_record) == 128);

constexpr unsigned info_block_address = 0;
constexpr unsigned dtmf_info_block_address = 48;
constexpr unsigned channel_block_size = 8;

// --compatible-write: every byte by its own write, a fixed 10 ms wait and a byte-by-byte
// read-back, and Read by random reads, for a radio whose memory needs the old timing. Otherwise
// the blocks are read by sequential reads and written a page at a time.
extern bool compatible_write;

// Read fresh by every command; a Write changes these copies and writes them back, so the radio's
// reserved bytes survive.
extern info_block_record info_block;
extern dtmf_info_block_record dtmf_info_block;
// Channel blocks the radio holds, from the capacity code of the information block.
extern uint16_t max_channel;

// Reads `len` bytes from `addr` into buf, each by its own random read. 1 when all were read, 0 at
// the first missing acknowledge.
int block_read(void* buf, unsigned addr, unsigned len);
// Writes `len` bytes from buf to `addr`, each by its own byte write, waiting out the write cycle
// and reading it back. 1 when all were written and read back equal; 0 at the first missing
// acknowledge or difference.
int block_write(const void* buf, unsigned addr, unsigned len);

// EEPROM address of channel `number`'s block.
unsigned calc_addr(int number);

// Reads and checks the information block (one retry each for a failed read and a bad check
// byte), reads the DTMF information block (one retry) and sets max_channel. 1 when the radio
// answered with both blocks and a valid check byte; 0 after "The Unit is Not Responding".
// Byte by byte with compatible_write, else each block by one sequential read.
int parse_info_block();
// The same from an image of the whole EEPROM already read: both blocks copied from it and
// max_channel set. 1 when its check byte is valid; 0 after "The Unit is Not Responding".
int parse_info_image(const eeprom_image& image);
// The number of channels a capacity code stands for.
uint16_t capacity(uint8_t size1, uint8_t size2);

// Reads channel `number` into its row of channel_list. 1 when the block was read and is either
// not in use (the row is left alone) or valid; 0 after its message.
int read_channel(int number);
// Writes the row of channel `number` to the radio, verified. 1 when done; 0 after its message
// ("Invalid Data; Channel %d" for a row its block cannot hold, with nothing written).
int write_channel(int number);
// 1 when every row up to max_channel fits its channel block; otherwise 0 after
// "Invalid Data; Channel %d" for the first that does not. Write asks before it writes anything.
int check_channels_fit();

// The conversions under read_channel and write_channel. decode_channel builds the 46-character
// row into the 47-byte `row`; it returns 0 (block not in use, row untouched), 1 (row filled) or
// -1 (the block fails a check). encode_channel returns 1 with the block, or 0 when a field of the
// row does not fit its bits (an offset of 16 MHz or more, say); the block is not to be written
// then.
int decode_channel(const uint8_t block[channel_block_size], int number, char* row);
int encode_channel(const char* row, uint8_t block[channel_block_size]);
