// Windows that save what they cover, modal dialogs with their critical key lists, and the
// library's small shared services (key-list membership, prefix search, the fatal report).
#pragma once
#include <vector>

#include "ui/layout.h"
#include "ui/tcua.h"

struct window_handle {
  int y, x;            // top-left corner (on the frame)
  int height, width;   // outer size including the frame
  int is_destructive;  // 1: saves nothing, removal leaves the screen as it is
  int is_shadow;       // 1: shadow one row below and two columns right; used as a count
  screen_element* screen;  // saved cells of (height + is_shadow) x (width + 2 * is_shadow)
  // For a new screen size (relayout.h):
  screen_area design;            // where it was drawn on the 80 x 25 screen
  layout_flags layout;           // how it follows the screen's edges
  const window_handle* owner;    // the saving window in front when it was made; null: none
  bool inside_owner;             // it was made inside that window (a widget's window)
  void (*refill)(void*);         // fills it anew at a new size, or null
  void* refill_context;
  int moved_y, moved_x;          // how far new screen sizes have moved it in all
};

struct dialog_handle {
  int cursor_y, cursor_x;   // cursor position when the dialog was created
  unsigned cursor_type;     // cursor shape then (0x2000 = hidden)
  window_handle* win;       // the dialog's window
  struct kept_key_line* save_line;     // the key line when is_help_line is set, else null
  key_code* save_critical_key_list;    // the list in force before this dialog
  int save_critical_key_count;
};

extern key_code* critical_key_list;  // private copy owned by the library
extern int critical_key_count;
extern int dialog_level;
extern void* tcua_assertfail_heapspace;

screen_element* get_screen(int row, int column, int height, int width);
void put_screen(screen_element* saved, int row, int column, int height, int width);

// The windows that save what they cover, oldest first (for relayout.cpp), and the view's focus
// on the one in front, to be set anew after they moved.
const std::vector<window_handle*>& saving_windows();
void refocus_windows();

// (row, column, height, width) are the window's place on the 80 x 25 screen; `layout` says where
// it goes on the screen as it is (layout.h). Windows that widgets open inside a dialog are placed
// from the dialog's cells and keep the fixed layout.
window_handle* create_window(int row, int column, int height, int width, uint8_t frame_attr,
                             uint8_t title_attr2, uint8_t inside_attr, const char* title,
                             int center_title, int box_style, int frame_mode, int is_destructive,
                             int is_shadow, layout_flags layout = layout_fixed);
void remove_window(window_handle* window);
// Draws the window's frame, interior, shadow and title where it is now (create_window's drawing).
void draw_window(const window_handle* w, uint8_t frame_attr, uint8_t title_attr2,
                 uint8_t inside_attr, const char* title, int center_title, int box_style,
                 int frame_mode);
// Gives a window a new place after the screen under it was drawn anew (a new screen size): what
// it covers there is saved in place of what it covered before; nothing is drawn.
void place_window(window_handle* w, const screen_area& at);

// Panels are centred (layout.h) unless they say otherwise.
dialog_handle* create_dialog(int row, int column, int height, int width, const char* title,
                             const key_code* keys, int key_count,
                             layout_flags layout = layout_centred);
// The dialog at a new place after the screen under it was drawn anew: its frame and title drawn
// there, its inside blank for the owner to fill.
void place_dialog(dialog_handle* d, const screen_area& at, const char* title);
void put_dialog(dialog_handle* d, int row, int column, const char* text);
void center_dialog(dialog_handle* d, int row, int from_column, int to_column, const char* text);
int printf_dialog(dialog_handle* d, int row, int column, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int printf_center_dialog(dialog_handle* d, int row, int from_column, int to_column,
                         const char* format, ...) __attribute__((format(printf, 5, 6)));
void remove_dialog(dialog_handle* d);

void set_critical_key_list(const key_code* keys, int count);
void clear_critical_key_list();
int is_member(key_code key, const key_code* keys, int count);
int find_prefix(const char* prefix, const char* const* list, int count);

[[noreturn]] void tcua_assertfail(const char* library, const char* module, int line);
// How the fatal report stops once it is shown: by default it waits for a key and ends the program
// with status 1. Tests replace it with one that throws.
extern void (*tcua_fatal_stop)();
