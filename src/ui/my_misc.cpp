// The screen, cursor and keyboard services the rest of the library reaches the platform through.
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/video.h"
#include "ui/mouse.h"
#include "ui/tcua.h"
#include "ui/relayout.h"

int is_monochrome_adapter() {
  screen_backend* b = get_screen_backend();
  return b && b->monochrome() ? 1 : 0;
}

unsigned my_getcursor() { return video_cursor.shape; }
void my_setcursor(unsigned shape) { video_cursor.shape = shape & 0xFFFF; }
int8_t my_wherey() { return int8_t(video_cursor.row); }
int8_t my_wherex() { return int8_t(video_cursor.col); }

void my_gotoyx(int row, int column) {
  video_cursor.row = row;
  video_cursor.col = column;
}

namespace {
bool paste_wanted = false;   // a text field is waiting: it takes pasted text
bool shift_pressed = false;  // the last key read came as a shifted cursor-block key
unsigned long keys_taken = 0;  // keys my_getch has returned
bool resize_taken = false;   // the caller lays the screen out anew when my_getch says keys::resize
bool resize_notice = false;  // the caller redraws what it shows after the windows were laid out

bool screen_size_due() {
  int rows = 0, cols = 0;
  return platform_wanted_screen_size(rows, cols) && (rows != screen_rows || cols != screen_cols);
}

void paste_refused_beep() {
  if (!beep_errors) return;
  sound(1000);
  delay_ms(60);
  nosound();
}
}  // namespace

unsigned long my_keys_taken() { return keys_taken; }

void refuse_key() {
  if (!beep_errors) return;
  sound(100);
  delay_ms(250);
  nosound();
}

// A shifted cursor-block key reaches the widgets as the plain key, as the BIOS gives it, with
// Shift kept aside the way the BIOS keeps it in its shift flags; only a list that marks a range
// asks for it.
key_code my_getch() {
  ++keys_taken;
  // A key put back (a click reposted for the field that takes the focus) comes first.
  if (key_code k; take_unread_key(k)) {
    shift_pressed = false;
    return k;
  }
  for (;;) {
    if (screen_size_due()) {
      // The main window lays the screen out itself; over it, every open window is laid out
      // anew here, and a reader that redraws for a new size is told.
      if (resize_taken) {
        shift_pressed = false;
        return keys::resize;
      }
      if (screen_painter_set()) {
        lay_out_open_windows();
        if (resize_notice) {
          shift_pressed = false;
          return keys::resize;
        }
      }
    }
    key_code k = platform_get_key();
    // A new size is acted on above, by whoever can lay the screen out; with no one, what is open
    // stays as it is.
    if (k == keys::resize) continue;
    if (k == keys::paste && !paste_wanted) {
      platform_take_paste();
      paste_refused_beep();
      continue;
    }
    const key_code plain = unshifted_key(k);
    shift_pressed = plain != 0;
    return plain ? plain : k;
  }
}

int my_shift_pressed() { return shift_pressed ? 1 : 0; }

void take_resize_key(int on) { resize_taken = on != 0; }
void take_resize_notice(int on) { resize_notice = on != 0; }

key_code my_getch_field_at(int row, int column) {
  paste_wanted = true;
  key_code k = my_getch_at(row, column);
  paste_wanted = false;
  return k;
}

std::string my_take_paste() { return platform_take_paste(); }

key_code my_getch_at(int row, int column) {
  my_gotoyx(row, column);
  return my_getch();
}

key_code my_poll_keyboard() {
  const key_code key = platform_poll_key();
  const key_code plain = unshifted_key(key);
  return plain ? plain : key;
}

int8_t toasc(key_code key) { return int8_t(key & 0xFF); }
key_code toalt(key_code key) { return key_code(key & 0xFF00); }

int my_isprint(key_code key) {
  int8_t c = toasc(key);
  return c >= 0x20 && c <= 0x7E ? 1 : 0;
}

int my_isalpha(key_code key) {
  int8_t c = toasc(key);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ? 1 : 0;
}

// The heap is the process's; there is no fixed arena to measure. Nothing in the program asks.
unsigned my_coreleft() { return 0xFFFF; }
