// Library start-up: the adapter records with their cursor shapes and colour schemes, the
// library's setting globals, and init_tcua.
#include <cstdlib>

#include "ui/tcua.h"
#include "ui/window.h"

// Colour scheme, in the order of _color_data.
video_record video_data[2] = {
    {0xB800, 0x0607, 0x0007,
     {0x70, 0x1F, 0x71, 0x78, 0x70, 0x20, 0x2F, 0x70, 0x3F, 0x30, 0x31, 0x17, 0x70,
      0x1F, 0x17, 0x1E, 0x70, 0x1B, 0x1C, 0x7F, 0x7F, 0x70, 0x4F, 0x40, 0x08}},
    {0xB000, 0x0B0C, 0x000C,
     {0x07, 0x70, 0x0F, 0x07, 0x07, 0x07, 0x0F, 0x00, 0x0F, 0x07, 0x0F, 0x07, 0x0F,
      0x07, 0x07, 0x0F, 0x07, 0x07, 0x07, 0x07, 0x0F, 0x07, 0x0F, 0x70, 0x07}},
};

uint16_t video_adapter = 0;
_color_data color_data = video_data[0].palette;
screen_element* screen = nullptr;

const uint8_t box_data[4][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},
    {0xDA, 0xC4, 0xB7, 0xB3, 0xBA, 0xD4, 0xCD, 0xBC},
};

int16_t default_insert_mode = 1;
int16_t insert_status = 1;
int16_t exploding_boxes = 1;
int16_t beep_errors = 1;
int16_t immediate_dirs = 1;
int16_t is_help_line = 0;

void* tcua_assertfail_heapspace = nullptr;

void set_color_palette(int adapter) { color_data = video_data[adapter ? 1 : 0].palette; }

void init_tcua(int adapter, int help_line) {
  // Held back so that a fatal report can still allocate its two records when memory is gone.
  if (!tcua_assertfail_heapspace) tcua_assertfail_heapspace = std::malloc(28);
  if (!tcua_assertfail_heapspace) tcua_assertfail("TALVERN SAA/CUA Library", "INIT", 164);
  video_adapter = adapter == 2 ? uint16_t(is_monochrome_adapter()) : uint16_t(adapter ? 1 : 0);
  screen = video_buffer;
  set_color_palette(video_adapter);
  is_help_line = int16_t(help_line);
}
