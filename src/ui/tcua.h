// The bottom layer of the text UI library: the screen (80 x 25 as drawn, any size from 80 x 24), the cursor, the keyboard, the
// colour scheme, the box characters and the drawing primitives everything else is made of.
// Rows come first in every call; every primitive clips to the screen and does nothing while the
// library is not initialised (screen is null).
#pragma once
#include <cstdint>

#include "platform/video.h"

using key_code = uint16_t;

// ---- adapter and colour scheme ------------------------------------------------------------

struct _color_data {
  uint8_t menu_text_color, menu_highlight_color, menu_bold_color, menu_skip_color,
      menu_border_color, button_color, button_key_color, button_shadow_color, select_color,
      not_select_color, checkbox_bold_color, help_text_color, help_highlight_color,
      help_chapter_color, help_border_color, help_link_color, help_f_keys_color, help_attr_1_color,
      help_attr_2_color, help_attr_3_color, fkey_labels_color, fkey_numbers_color, error_color,
      working_color, shadow_color;
};
static_assert(sizeof(_color_data) == 25);

struct video_record {
  uint16_t video_segment;     // 0xB800 colour, 0xB000 monochrome
  uint16_t insert_cursor;     // cursor shape in insert mode
  uint16_t overwrite_cursor;  // cursor shape in overwrite mode
  _color_data palette;
};

extern video_record video_data[2];  // 0 colour, 1 monochrome
extern uint16_t video_adapter;      // index into video_data in use
extern _color_data color_data;      // the attributes in force
extern screen_element* screen;      // cell (0,0) of the video buffer; null until init_tcua
extern const uint8_t box_data[4][8];

// Library settings.
extern int16_t default_insert_mode, insert_status, exploding_boxes, beep_errors, immediate_dirs,
    is_help_line;

// ---- screen, cursor, adapter --------------------------------------------------------------

// The key line's row: the screen's last.
inline int key_line_row() { return screen_rows - 1; }

int is_monochrome_adapter();
unsigned my_getcursor();
void my_setcursor(unsigned shape);
int8_t my_wherey();
int8_t my_wherex();
void my_gotoyx(int row, int column);
void set_color_palette(int adapter);
void init_tcua(int adapter, int help_line);

// ---- keyboard -----------------------------------------------------------------------------

key_code my_getch();
key_code my_getch_at(int row, int column);
key_code my_poll_keyboard();
// 1 when the key my_getch returned last was a cursor-block key pressed with Shift.
int my_shift_pressed();
// How many keys (mouse events included) my_getch has returned: a caller that sees it move on by
// more than its own reads knows that another widget took keys in between.
unsigned long my_keys_taken();
// The short low beep of a key that is refused (when beep_errors is on).
void refuse_key();
// While on, my_getch answers keys::resize whenever the screen should take a new size (the
// terminal's changed), before any key; the caller then lays the screen out anew. Off, the windows
// open are laid out anew by my_getch itself with the screen's painter (relayout.h), or, with no
// painter, the new size waits. Only the owner of the whole screen, at a point where nothing is
// open over it, turns it on.
void take_resize_key(int on);
// While on, my_getch answers keys::resize after it laid every open window out at a new size, so
// that a reader whose page depends on the size (the help viewer) draws it anew.
void take_resize_notice(int on);
// A text field waiting for a key: its my_getch_at answers keys::paste too, and the pasted text is
// then my_take_paste()'s. Every other widget never sees a paste: it is dropped with one beep, so a
// paste can neither answer a question nor press a button nor run a command.
key_code my_getch_field_at(int row, int column);
std::string my_take_paste();
int8_t toasc(key_code key);
key_code toalt(key_code key);
int my_isprint(key_code key);
int my_isalpha(key_code key);
unsigned my_coreleft();

// ---- drawing ------------------------------------------------------------------------------

void put_char(int row, int column, uint8_t ch, uint8_t attr);
void put_area(int row, int column, int height, int width, int flags, uint8_t ch, uint8_t attr);
void put_sides(int row, int column, int height, int width, int style, uint8_t attr);
void put_box(int row, int column, int height, int width, int style, uint8_t attr);
void put_text(int row, int column, const char* text, uint8_t attr1, uint8_t attr2);
int text_length(const char* text);
void center_text(int row, int column, int width, const char* text, uint8_t attr1, uint8_t attr2);
void put_text_justified(int row, int column, const char* text, uint8_t attr1, uint8_t attr2,
                        int width, int pad_after, uint8_t fill_ch, uint8_t fill_attr);
void put_part_text(int row, int column, const char* text, int count, uint8_t attr,
                   uint8_t fill_ch);
void put_fkeys(uint8_t number_attr, uint8_t label_attr, const char* l1, const char* l2,
               const char* l3, const char* l4, const char* l5, const char* l6, const char* l7,
               const char* l8, const char* l9, const char* l10);
// The bottom line while a field has the focus: the |marked| kind of field in the numbers
// colour, its keys in the labels colour.
void put_field_help(const char* text);
void put_scroll_bar(int row, int column, int height, uint8_t attr, int position, int count);
void update_scroll_bar(int row, int column, int height, int position, int count);
void clear_screen(uint8_t ch, uint8_t attr);
