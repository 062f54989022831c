// The mouse on list boxes: each mouse script must leave the list as the keys it stands for do
// (same first row shown, same selection, same key handed back, same screen).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/keys.h"
#include "ui/list.h"
#include "ui/window.h"

namespace {

// The "%03d" gives each row a three-digit number, so item 7 reads "007  146.5200  +0.6000". That
// is 22 characters, well inside both the buffer and the 46 text columns.
std::vector<std::string> numbered_items(int n) {
  std::vector<std::string> items;
  for (int i = 1; i <= n; ++i) {
    char text[48];
    std::snprintf(text, sizeof text, "%03d  146.5200  +0.6000", i);
    items.push_back(text);
  }
  return items;
}

// The list of the main window's shape: 9 rows, items on screen rows 3..11, the pointer column 11,
// text from column 12, the scroll bar on column 58.
constexpr int first_row = 3, text_col = 12, bar_col = 58, rows = 9;

// What one visit leaves behind. Two runs count as equal when all four fields match, so a
// difference in drawing shows up even if the numbers agree.
struct outcome {
  key_code key;
  int start, selected;
  std::string screen;
};

// Runs the list from (start, selected) on the script, then Esc if it has not ended.
outcome run_list(int count, int start, int selected,
                 const std::function<void(headless_session&)>& script) {
  headless_session session;
  // The bars mark a key name and take no column themselves: F1 is in columns 1..2, Help in 4..7,
  // Esc in 10..12, Cancel in 14..19. Enter has no bars, so its columns 22..26 are plain text. The
  // key line clicks in the tables below count on these places.
  put_text(24, 0, " |F1| Help  |Esc| Cancel  Enter Go", 0x30, 0x34);
  const key_code critical[] = {keys::esc, keys::enter, keys::f1};
  dialog_handle* d = create_dialog(1, 10, 14, 60, "CHANNELS", critical, 3);
  auto items = numbered_items(count);
  auto list = pointers(items);
  // The list works on start and selected through their addresses, so the values read after the
  // visit are the ones it left there.
  list_handle* l = create_list(d, 2, 1, rows, 48, list.data(), count, &start, &selected, nullptr);
  // Input is queued before dialog_list runs, because that call does not come back until a key or a
  // press ends the visit.
  script(session);
  session.keys({keys::esc});
  // A braced list is evaluated from left to right, so the visit has ended before start, selected
  // and the screen are read. With the fields in another order the outcome would hold the values
  // from before the visit. The dump is also taken while list and dialog are still up.
  outcome o{dialog_list(l), start, selected, screen_dump()};
  remove_list(l);
  remove_dialog(d);
  return o;
}

using script = std::function<void(headless_session&)>;
// The codes are copied into a vector that the returned function owns, since the array behind an
// initializer_list does not outlive the call. An empty list gives a script that does nothing.
script keys_of(std::initializer_list<uint16_t> k) {
  std::vector<uint16_t> v(k);
  return [v](headless_session& s) {
    for (uint16_t c : v) s.backend.keys.push_back(c);
  };
}

// Each case is run twice from the same start and selection, once by mouse and once by keys, and
// the two outcomes are compared.
TEST(ListMouse, MouseScriptsDoWhatTheirKeysDo) {
  struct mouse_case {
    const char* what;
    int start, selected;
    script mouse, keys;
    key_code key;  // what the list hands back
    int want_start, want_selected;
  };
  // Item numbers count from 1. One wheel step stands for three Down keys, so four steps go from
  // item 1 to 13, and the view of nine rows then starts at 13 - 8 = 5. A page moves by eight,
  // keeping one row in view: 1 becomes 9, and 150 becomes 142. A double click on the sixth row
  // selects item 6 and then hands back Enter.
  const mouse_case cases[] = {
      {"click on the third row", 1, 1, [](auto& s) { s.click(first_row + 2, text_col + 5); },
       keys_of({keys::down, keys::down}), keys::esc, 1, 3},
      {"click on the pointer column", 1, 5, [](auto& s) { s.click(first_row, text_col - 1); },
       keys_of({keys::home}), keys::esc, 1, 1},
      {"click on a scrolled view", 20, 25, [](auto& s) { s.click(first_row + 8, text_col); },
       keys_of({keys::down, keys::down, keys::down}), keys::esc, 20, 28},
      {"wheel down", 1, 1, [](auto& s) { s.wheel(first_row + 4, text_col, true); },
       keys_of({keys::down, keys::down, keys::down}), keys::esc, 1, 4},
      {"wheel down four steps", 1, 1, [](auto& s) { s.wheel(first_row, text_col, true, 4); },
       keys_of({keys::down, keys::down, keys::down, keys::down, keys::down, keys::down,
                keys::down, keys::down, keys::down, keys::down, keys::down, keys::down}),
       keys::esc, 5, 13},
      {"wheel up at the top", 1, 2, [](auto& s) { s.wheel(first_row, text_col, false); },
       keys_of({keys::up, keys::up, keys::up}), keys::esc, 1, 1},
      {"wheel over the scroll bar", 1, 1, [](auto& s) { s.wheel(first_row + 3, bar_col, true); },
       keys_of({keys::down, keys::down, keys::down}), keys::esc, 1, 4},
      {"up arrow of the bar", 10, 10, [](auto& s) { s.click(first_row, bar_col); },
       keys_of({keys::up}), keys::esc, 9, 9},
      {"down arrow of the bar", 1, 9, [](auto& s) { s.click(first_row + rows - 1, bar_col); },
       keys_of({keys::down}), keys::esc, 2, 10},
      {"bar below the thumb", 1, 1, [](auto& s) { s.click(first_row + 6, bar_col); },
       keys_of({keys::pgdn}), keys::esc, 9, 9},
      {"bar above the thumb", 150, 150, [](auto& s) { s.click(first_row + 1, bar_col); },
       keys_of({keys::pgup}), keys::esc, 142, 142},
      {"double click is Enter", 1, 1, [](auto& s) { s.double_click(first_row + 5, text_col); },
       keys_of({keys::down, keys::down, keys::down, keys::down, keys::down, keys::enter}),
       keys::enter, 1, 6},
      {"key line: the key's name", 1, 1, [](auto& s) { s.click(24, 2); }, keys_of({keys::f1}),
       keys::f1, 1, 1},
      {"key line: the label's word", 1, 1, [](auto& s) { s.click(24, 17); }, keys_of({keys::esc}),
       keys::esc, 1, 1},
  };
  for (const mouse_case& c : cases) {
    SCOPED_TRACE(c.what);
    outcome by_mouse = run_list(200, c.start, c.selected, c.mouse);
    outcome by_keys = run_list(200, c.start, c.selected, c.keys);
    // The key run is held against the table first. Without this, mouse and keys could go wrong in
    // the same way and still agree.
    EXPECT_EQ(by_keys.key, c.key);
    EXPECT_EQ(by_keys.start, c.want_start);
    EXPECT_EQ(by_keys.selected, c.want_selected);
    EXPECT_EQ(by_mouse.key, by_keys.key);
    EXPECT_EQ(by_mouse.start, by_keys.start);
    EXPECT_EQ(by_mouse.selected, by_keys.selected);
    EXPECT_EQ(by_mouse.screen, by_keys.screen);
  }
}

// Two results are possible here. Esc as the key means the event was dropped and the closing Esc
// from run_list ended the visit; keys::mouse means the press itself ended it. In both cases list
// and screen must look as if nothing had happened.
TEST(ListMouse, WhatTheListDoesNotTake) {
  struct ignored_case {
    const char* what;
    int count;
    script mouse;
    key_code key;
  };
  const ignored_case cases[] = {
      {"below the last item of a short list", 3, [](auto& s) { s.click(first_row + 5, text_col); },
       keys::esc},
      {"a click on an empty list", 0, [](auto& s) { s.click(first_row, text_col); }, keys::esc},
      {"wheel on an empty list", 0, [](auto& s) { s.wheel(first_row, text_col, true); }, keys::esc},
      {"scroll bar of a list that has none", 3, [](auto& s) { s.click(first_row, bar_col); },
       keys::esc},
      {"release without a press", 200, [](auto& s) { s.mouse(mouse_release(first_row + 4, text_col)); },
       keys::esc},
      {"right button", 200,
       [](auto& s) {
         // Only the button differs from an ordinary press on the fifth row, so the case shows that
         // the button decides and not the place.
         mouse_event e = mouse_press(first_row + 4, text_col);
         e.button = mouse_button::right;
         s.mouse(e);
       },
       keys::esc},
      {"wheel outside the list", 200, [](auto& s) { s.wheel(20, 70, true); }, keys::esc},
      {"far off the screen", 200, [](auto& s) { s.click(500, 900); }, keys::mouse},
      {"outside the list", 200, [](auto& s) { s.click(20, 70); }, keys::mouse},
      {"key line between labels", 200, [](auto& s) { s.click(24, 9); }, keys::mouse},
      {"key line label of no key", 200, [](auto& s) { s.click(24, 26); }, keys::mouse},
  };
  for (const ignored_case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty list has no item to select, so its selection starts at 0 instead of 1.
    outcome by_mouse = run_list(c.count, 1, c.count ? 1 : 0, c.mouse);
    // The baseline is a visit that gets nothing but the closing Esc.
    outcome untouched = run_list(c.count, 1, c.count ? 1 : 0, keys_of({}));
    // A press that lands on nothing of the list goes back to the dialog; the rest is dropped.
    EXPECT_EQ(by_mouse.key, c.key);
    // Only the list state and the screen are compared with the baseline. The key cannot be,
    // because the baseline ends with Esc while some cases end with keys::mouse.
    EXPECT_EQ(by_mouse.start, untouched.start);
    EXPECT_EQ(by_mouse.selected, untouched.selected);
    EXPECT_EQ(by_mouse.screen, untouched.screen);
  }
}

}  // namespace
