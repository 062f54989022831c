// The mouse on buttons, radio sets, text fields and the panels built of them: every mouse script
// must leave the widget or panel as the key script it stands for does (same key handed back,
// same values, same screen), and what a widget has no use for must change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "harness.h"
#include "menus/menu.h"
#include "menus/menu_commands.h"
#include "menus/panels.h"
#include "model/chanedit.h"
#include "model/channel.h"
#include "model/settings.h"
#include "platform/keys.h"
#include "platform/progdir.h"
#include "stdpanel/help_hook.h"
#include "stdpanel/panels.h"
#include "ui/button.h"
#include "ui/history.h"
#include "ui/mouse.h"
#include "ui/radio.h"
#include "ui/string.h"
#include "ui/window.h"

namespace {

using script = std::function<void(headless_session&)>;

// The codes are captured by value because the script runs later, when the argument is gone.
// Running it only queues them; the widget reads them afterwards.
script keys_of(std::vector<key_code> k) {
  return [k](headless_session& s) {
    for (key_code c : k) s.backend.keys.push_back(c);
  };
}
// Takes (row, column) pairs counted from 0 on the whole screen, not within a dialog. A click
// queues both a press and a release.
script clicks(std::vector<std::pair<int, int>> at) {
  return [at](headless_session& s) {
    for (auto [r, c] : at) s.click(r, c);
  };
}
// One script after the other.
script then(script a, script b) {
  // Both scripts are copied into the result, and b's input lines up behind a's. Nothing is read
  // between them, so b cannot react to what a caused.
  return [a, b](headless_session& s) {
    a(s);
    b(s);
  };
}

// What a run left: a text the case builds from the state it looks at, and the screen.
struct outcome {
  // Ends in " left " and the number of unread keys, which run() appends, so a comparison of states
  // covers the input as well.
  std::string state;
  std::string screen;
};

// Runs `body` on a fresh screen with the script; body returns the state to compare.
outcome run(const script& keys, const std::function<std::string(headless_session&)>& body) {
  // A session of its own for each run keeps input left by one script out of the next.
  headless_session session;
  clear_screen(0xB0, 0x17);
  // Gives clicks on row 24 something to hit. The bars switch colour and take no cell, so F1 is in
  // columns 1 and 2.
  put_text(24, 0, " |F1| Help  |Esc| Cancel", 0x30, 0x34);
  // The whole script is queued before the widget starts, and the widget then runs without a pause
  // until it returns.
  keys(session);
  outcome o;
  o.state = body(session);
  // What is left besides the release of a click that ended the run.
  size_t left = 0;
  // Mouse events wait in a queue of their own, with a keys::mouse code in the key queue for each.
  // The two are walked side by side: the iterator moves on at every mouse code, whether it is a
  // release or not, or later codes would be matched with the wrong event.
  auto event = session.backend.mouse.begin();
  for (key_code k : session.backend.keys) {
    const bool release = k == keys::mouse && event != session.backend.mouse.end() &&
                         (event++)->action == mouse_action::release;
    // A widget may return on the press and leave the release unread. That is not counted, so such
    // a run still says "left 0", while a forgotten press or key raises the number.
    if (!release) ++left;
  }
  o.state += " left " + std::to_string(left);
  // Dumped after the body has removed its dialogs, so cells that were not restored show up as a
  // difference.
  o.screen = screen_dump();
  return o;
}

// The first row where two screen dumps differ, both ways, or "" when they are the same.
std::string first_difference(const std::string& a, const std::string& b) {
  // Both dumps are walked with one offset. That holds because the loop goes on only while the rows
  // so far were equal, and therefore equally long.
  size_t from = 0;
  while (from < a.size() && from < b.size()) {
    const size_t end_a = a.find('\n', from), end_b = b.find('\n', from);
    // On a last row without a newline the end is npos; the length is then huge and substr stops at
    // the end of the text.
    const std::string row_a = a.substr(from, end_a - from), row_b = b.substr(from, end_b - from);
    // The labels fix the order of the arguments: the mouse run's dump comes first, the key run's
    // second.
    if (row_a != row_b) return "mouse: " + row_a + "\nkeys:  " + row_b;
    if (end_a == std::string::npos || end_b == std::string::npos) break;
    from = end_a + 1;
  }
  // Reached when no differing row was found. One dump may still have more rows than the other.
  return a.size() == b.size() ? "" : "different lengths";
}

// Two scripts that must come to the same end, and the state expected of both.
struct mouse_case {
  const char* what;
  script mouse, keys;
  std::string want;  // the state both give, without the keys left
};

// Runs the body once with the keys and once with the mouse, each on a fresh screen, and compares
// state and screen. The body has to set up whatever globals it uses, since it runs twice per case.
void expect_same(const std::vector<mouse_case>& cases,
                 const std::function<std::string(headless_session&)>& body) {
  for (const mouse_case& c : cases) {
    SCOPED_TRACE(c.what);
    outcome by_keys, by_mouse;
    // A widget that waits for more than its script holds ends in this exception. The case is
    // marked as failed and the next one still runs.
    try {
      by_keys = run(c.keys, body);
      by_mouse = run(c.mouse, body);
    } catch (const script_exhausted&) {
      ADD_FAILURE() << "a script ran out";
      continue;
    }
    // The key run is held against the written-out state first. Comparing only the two runs would
    // accept a case where both went wrong in the same way.
    EXPECT_EQ(by_keys.state, c.want + " left 0");
    EXPECT_EQ(by_mouse.state, by_keys.state);
    EXPECT_EQ(first_difference(by_mouse.screen, by_keys.screen), "");
  }
}

std::string hex(key_code k) {
  // Four hex digits and the terminator fit with room to spare. Enter, for one, comes out as
  // "1C0D", the form the expected states use.
  char t[8];
  std::snprintf(t, sizeof t, "%04X", k);
  return t;
}

// The keys the dialogs below are created with, handed back to the caller when pressed in a widget.
// The count 5 in the create_dialog calls must follow the length of this list.
const key_code critical[] = {keys::esc, keys::enter, keys::tab, keys::f1, keys::alt_t};

// ---- buttons ------------------------------------------------------------------------------

// A button at screen (10, 20): "OK<ENTER>" is 9 cells and its shadow's end one more.
std::string run_button(headless_session&) {
  dialog_handle* d = create_dialog(5, 10, 12, 50, "T", critical, 5);
  // Position (5, 10) counts from the dialog's corner at (5, 10), which gives (10, 20) on the
  // screen. The two bars in the label only switch the colour, so 11 characters take 9 cells.
  button_handle* b = create_button(d, 5, 10, "OK|<ENTER>|");
  // The key that ended the visit is kept, as the button and its dialog are removed before the
  // result is built.
  const key_code k = dialog_button(b);
  remove_button(b);
  remove_dialog(d);
  return hex(k);
}

// A press counts when the button is let go over it, and comes back as Space. Events the button has
// no use for must be dropped, so that the key queued behind them is the one returned.
TEST(ButtonMouse, AClickIsAPress) {
  const std::vector<mouse_case> cases = {
      {"click on the label", clicks({{10, 20}}), keys_of({keys::space}), hex(keys::space)},
      {"click on the shadow's end", clicks({{10, 29}}), keys_of({keys::space}), hex(keys::space)},
      {"pressed on it, released off it: no press", [](auto& s) {
         // The release decides: it lies off the button, so no Space comes back and the visit goes
         // on until Esc.
         s.mouse(mouse_press(10, 22));
         s.mouse(mouse_release(3, 3));
         s.keys({keys::esc});
       },
       keys_of({keys::esc}), hex(keys::esc)},
      {"a release alone", [](auto& s) {
         s.mouse(mouse_release(10, 22));
         s.keys({keys::tab});
       },
       keys_of({keys::tab}), hex(keys::tab)},
      {"a press with no release to follow, then a key", [](auto& s) {
         // With no release in the queue, the next key ends the hold. The button counts as pressed
         // and the Esc is used up, since the state must be Space with nothing left.
         s.mouse(mouse_press(10, 22));
         s.keys({keys::esc});
       },
       keys_of({keys::space}), hex(keys::space)},
      {"the wheel over it", [](auto& s) {
         // Two wheel steps are swallowed. If either ended the visit, the state would not be Tab.
         s.wheel(10, 22, true, 2);
         s.keys({keys::tab});
       },
       keys_of({keys::tab}), hex(keys::tab)},
      {"key line label", clicks({{24, 2}}), keys_of({keys::f1}), hex(keys::f1)},
  };
  expect_same(cases, run_button);
}

// Looks at the screen in the middle of a click, which the other tests cannot do because they see
// it only after the widget has returned.
TEST(ButtonMouse, ShownPressedWhileHeld) {
  headless_session session;
  // Overrides the reading of input so it can look at the label just before the release is handed
  // over, then passes the call on to the ordinary backend.
  struct seeing_backend : headless_backend {
    std::string label_at_release;  // row 10 from column 20 when the release is read
    uint16_t get_key() override {
      // Both queues are checked for being empty before front() is used, and the front key must be
      // a mouse code for the front event to belong to it.
      if (!keys.empty() && keys.front() == keys::mouse && !mouse.empty() &&
          mouse.front().action == mouse_action::release)
        label_at_release = screen_text(10, 20, 10);
      return headless_backend::get_key();
    }
  } seeing;
  // The input goes into this backend, not the session's, so it has to be the active one before the
  // button runs.
  set_screen_backend(&seeing);
  seeing.push_mouse(mouse_press(10, 22));
  seeing.push_mouse(mouse_release(10, 22));
  EXPECT_EQ(run_button(session), hex(keys::space));
  // Ten cells from column 20: a blank and then the nine of the label, which has moved one column
  // to the right.
  EXPECT_EQ(seeing.label_at_release, " OK<ENTER>") << "moved onto its shadow while held";
  // The local backend is destroyed before the session, so the session's own must be active again
  // by then.
  set_screen_backend(&session.backend);
}

// The points are far outside, just right of the shadow, on the row under the label, and beyond the
// screen. The button hands back keys::mouse for each, leaving its caller to decide.
TEST(ButtonMouse, AClickElsewhereGoesBackToTheDialog) {
  for (auto [r, c] : std::vector<std::pair<int, int>>{{3, 3}, {10, 31}, {11, 20}, {500, 900}}) {
    SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
    // There is no key script that stands for this, so the state is checked directly instead of
    // through expect_same().
    const outcome o = run(clicks({{r, c}}), run_button);
    EXPECT_EQ(o.state, hex(keys::mouse) + " left 0");
  }
}

// ---- radio sets ---------------------------------------------------------------------------

// Three choices from screen (7, 13): "( )" in columns 13-15, the labels from column 17.
std::string run_radioset(headless_session&) {
  dialog_handle* d = create_dialog(5, 10, 12, 50, "T", critical, 5);
  // The choices' positions count from 1 within the set, so the first one's mark begins at the
  // set's own corner, screen (7, 13).
  radio_handle choices[] = {{1, 1, "|N|one"}, {2, 1, "|T|one"}, {3, 1, "Tone / Tone |S|quelch"}};
  // The set writes the marked choice here through the pointer, and the number is reported even
  // when Esc ended the visit.
  int selected = 1;
  radioset_handle* r = create_radioset(d, 2, 3, 3, 23, choices, 3, &selected);
  const key_code k = dialog_radioset(r);
  remove_radioset(r);
  remove_dialog(d);
  return hex(k) + " choice " + std::to_string(selected);
}

// A click marks a choice but does not end the visit, so the scripts need a further key to leave.
TEST(RadioSetMouse, AClickMarksTheChoice) {
  // The longest label is 19 cells from column 17, so column 35 is its last. Its key script uses a
  // single Up, which wraps from the first choice to the third. Clicking the third and then the
  // first must end on choice 1 again.
  const std::vector<mouse_case> cases = {
      {"the third choice's mark", then(clicks({{9, 14}}), keys_of({keys::tab})),
       keys_of({keys::down, keys::down, keys::tab}), "0F09 choice 3"},
      {"the second choice's label", then(clicks({{8, 19}}), keys_of({keys::enter})),
       keys_of({keys::down, keys::enter}), "1C0D choice 2"},
      {"the end of the longest label", then(clicks({{9, 35}}), keys_of({keys::esc})),
       keys_of({keys::up, keys::esc}), "011B choice 3"},
      {"the first choice again", then(clicks({{9, 13}, {7, 13}}), keys_of({keys::esc})),
       keys_of({keys::esc}), "011B choice 1"},
      {"the wheel and a release", [](auto& s) {
         // Both events are over the second choice, yet the first stays marked.
         s.wheel(8, 17, true);
         s.mouse(mouse_release(8, 17));
         s.keys({keys::esc});
       },
       keys_of({keys::esc}), "011B choice 1"},
  };
  expect_same(cases, run_radioset);
}

// ---- text fields --------------------------------------------------------------------------

_history_data field_history{};

// An 8-cell view of a 12-character field at screen (6, 22), holding "146.5200".
std::string run_field(headless_session&, bool with_history) {
  // The field's (1, 12) within the dialog is (6, 22) on the screen, so a click in column 22 + n
  // falls on character n of the text.
  dialog_handle* d = create_dialog(5, 10, 12, 50, "T", critical, 5);
  // Room for 12 characters and the terminator, matching the length handed to create_string(). The
  // field edits this array in place.
  char text[13] = "146.5200";
  // The history and the function that shows it are given together or not at all.
  string_handle* s = create_string(d, 1, 12, 8, text, 12, with_history ? &field_history : nullptr,
                                   with_history ? history_panel : nullptr);
  const key_code k = dialog_string(s);
  remove_string(s);
  remove_dialog(d);
  return hex(k) + " [" + text + "]";
}

// Typing into an untouched field replaces its text, while typing after a click inserts at the
// cursor. The results tell the two apart.
TEST(TextFieldMouse, AClickPlacesTheCursorAndKeepsTheText) {
  // Column 25 is character 3, the dot, so a typed 9 gives "1469.5200". In the third case Del at
  // column 29 removes the last 0 and Del at column 22 the leading 1, which leaves "46.520".
  const std::vector<mouse_case> cases = {
      {"on the fourth character", then(clicks({{6, 25}}), [](auto& s) {
         s.type("9");
         s.keys({keys::enter});
       }),
       then(keys_of({keys::right, keys::right, keys::right}), [](auto& s) {
         s.type("9");
         s.keys({keys::enter});
       }),
       "1C0D [1469.5200]"},
      {"on the first cell", then(clicks({{6, 22}}), [](auto& s) {
         s.type("1");
         s.keys({keys::enter});
       }),
       then(keys_of({keys::home}), [](auto& s) {
         s.type("1");
         s.keys({keys::enter});
       }),
       "1C0D [1146.5200]"},
      {"again while editing", then(clicks({{6, 29}}), then(keys_of({keys::del}), then(
         clicks({{6, 22}}), keys_of({keys::del, keys::enter})))),
       keys_of({keys::end, keys::left, keys::del, keys::home, keys::del, keys::enter}),
       "1C0D [46.520]"},
      {"past a short text: at its end", [](auto& s) {
         // Six Dels cut "146.5200" down to "00". Column 29 is then past the text, so the cursor
         // goes to its end and the 7 makes "007".
         s.keys({keys::del, keys::del, keys::del, keys::del, keys::del, keys::del});
         s.click(6, 29);
         s.type("7");
         s.keys({keys::enter});
       },
       [](auto& s) {
         s.keys({keys::del, keys::del, keys::del, keys::del, keys::del, keys::del, keys::end});
         s.type("7");
         s.keys({keys::enter});
       },
       "1C0D [007]"},
      {"a release or the wheel first: still replaced by typing", [](auto& s) {
         // Neither event counts as a click, so the field is still untouched and the 5 replaces the
         // whole text.
         s.mouse(mouse_release(6, 25));
         s.wheel(6, 25, true);
         s.type("5");
         s.keys({keys::enter});
       },
       [](auto& s) {
         s.type("5");
         s.keys({keys::enter});
       },
       "1C0D [5]"},
  };
  expect_same(cases, [](headless_session& s) { return run_field(s, false); });
}

// The point is inside the dialog but off the field. The field returns keys::mouse with its text
// unchanged, and the release is not counted as left over.
TEST(TextFieldMouse, AClickElsewhereEndsTheVisitWithTheTextKept) {
  const outcome o = run(clicks({{12, 40}}), [](headless_session& s) { return run_field(s, false); });
  EXPECT_EQ(o.state, hex(keys::mouse) + " [146.5200] left 0");
}

// The click stands for the first Down, which opens the history. The second Down goes from the
// newest entry to the older one, the first Enter takes it into the field and the second ends the
// visit.
TEST(TextFieldMouse, TheHistoryMarkerOpensTheHistory) {
  // The history is shared by the test's runs and filled once, before the cases start.
  field_history = {};
  add_history(&field_history, "150.0000");
  add_history(&field_history, "160.0000");
  // The marker stands right of the view, columns 30 to 32.
  const std::vector<mouse_case> cases = {
      {"the marker, then Down and Enter in the history", then(clicks({{6, 31}}),
                                                             keys_of({keys::down, keys::enter,
                                                                      keys::enter})),
       keys_of({keys::down, keys::down, keys::enter, keys::enter}), "1C0D [150.0000]"},
  };
  expect_same(cases, [](headless_session& s) { return run_field(s, true); });
}

// ---- panels -------------------------------------------------------------------------------

// The LCD display panel: dialog at (8, 22); the choices at screen rows 11 and 12 from column 29;
// OK, Cancel and Help on row 14 from columns 23, 34 and 47.
std::vector<std::string> help_asked;

std::string run_lcd_panel(headless_session&) {
  // The list is global, so help calls of the previous run would otherwise appear in this one's
  // state.
  help_asked.clear();
  // Starts with empty command hooks and sets only the one for help, which notes the context asked
  // for. They are emptied again after the panel.
  menu_commands = {};
  menu_commands.help = [](const char* context) { help_asked.emplace_back(context); };
  // The panel stores its result in this global, and the previous run may have left 2 there.
  lcd_display = 1;
  lcd_display_panel();
  menu_commands = {};
  std::string state = "lcd " + std::to_string(lcd_display);
  for (const std::string& h : help_asked) state += " help " + h;
  return state;
}

// The state shows what was stored, not what was marked: after the second choice and Cancel it is
// still 1.
TEST(PanelMouse, SettingsPanelsFollowTheClicks) {
  // After a click on Help the panel stays open and accepts another choice. A double click on a
  // choice only marks it, so Enter is still needed to close the panel. Clicks beside a label or
  // outside the panel are dropped without ending it.
  const std::vector<mouse_case> cases = {
      {"the second choice, then OK", clicks({{12, 31}, {14, 25}}),
       keys_of({keys::down, keys::tab, keys::space}), "lcd 2"},
      {"the second choice, then Cancel", clicks({{12, 31}, {14, 36}}),
       keys_of({keys::down, keys::tab, keys::tab, keys::space}), "lcd 1"},
      {"Help keeps the panel open", then(clicks({{14, 48}, {12, 30}}), keys_of({keys::enter})),
       keys_of({keys::shift_tab, keys::space, keys::tab, keys::down, keys::enter}),
       "lcd 2 help LCD_DISPLAY"},
      {"beside a short label in the set: nothing", then(clicks({{11, 49}}), keys_of({keys::esc})),
       keys_of({keys::esc}), "lcd 1"},
      {"outside the panel: nothing", then(clicks({{2, 2}, {20, 70}}), keys_of({keys::esc})),
       keys_of({keys::esc}), "lcd 1"},
      {"the key line's F1", then(clicks({{24, 2}}), keys_of({keys::esc})),
       keys_of({keys::f1, keys::esc}), "lcd 1 help LCD_DISPLAY"},
      {"a double click on a choice", then([](auto& s) { s.double_click(12, 30); },
                                          keys_of({keys::enter})),
       keys_of({keys::down, keys::enter}), "lcd 2"},
  };
  expect_same(cases, run_lcd_panel);
}

// The answer is 1 for Yes and 0 for No. The panel opens with the focus on Yes, which is why Space
// alone answers 1.
std::string run_confirmation(headless_session&) {
  const int answer = confirmation_panel(8, "Channel Table Not Saved.  Are You Sure?");
  return "answer " + std::to_string(answer);
}

TEST(PanelMouse, ConfirmationButtonsByClick) {
  // The panel is 43 wide from column 18: Yes at 29, No at 36, Help at 42 on row 11.
  std::vector<std::string> seen;
  const std::vector<mouse_case> cases = {
      {"Yes", clicks({{11, 30}}), keys_of({keys::space}), "answer 1"},
      {"No", clicks({{11, 37}}), keys_of({keys::tab, keys::space}), "answer 0"},
      {"outside does nothing", then(clicks({{1, 1}, {20, 5}}), keys_of({keys::alt_y})),
       keys_of({keys::alt_y}), "answer 1"},
  };
  expect_same(cases, run_confirmation);
}

// The panel returns nothing to compare, so the keys still unread show which event closed it.
TEST(PanelMouse, ErrorPanelClosesOnAClickButNotOnARelease) {
  for (bool click : {true, false}) {
    SCOPED_TRACE(click ? "click" : "release then key");
    headless_session session;
    if (click) {
      session.click(10, 40);
    } else {
      // The release and the wheel must pass without effect. If either closed the panel, the Space
      // would still be in the queue and the count would not be 0.
      session.mouse(mouse_release(10, 40));
      session.wheel(10, 40, true);
      session.keys({keys::space});
    }
    error_panel("Read Operation Failed");
    // A click leaves its release behind, for whatever reads next to drop.
    EXPECT_EQ(session.keys_left(), click ? 1u : 0u);
  }
}

std::string run_critical_error(headless_session&) {
  // The flags for the permitted responses go into the byte above the low one. With these two set
  // the panel offers Retry and Cancel.
  const unsigned retry_or_fail = (cerror_allow_retry | cerror_allow_fail) << 8;
  return "answer " + std::to_string(cerror_panel(2, retry_or_fail));
}

// Cancel is the button for the fail response. The point (12, 70) is on the buttons' own row but
// right of the panel, so a check of the row alone would not be enough.
TEST(PanelMouse, CriticalErrorResponsesByClick) {
  // The panel at (8, 19): Retry from column 33 and Cancel from column 42 on row 12.
  const std::vector<mouse_case> cases = {
      {"Retry", clicks({{12, 34}}), keys_of({keys::space}),
       "answer " + std::to_string(cerror_retry)},
      {"Cancel", clicks({{12, 44}}), keys_of({keys::tab, keys::space}),
       "answer " + std::to_string(cerror_fail)},
      {"outside, then Alt-R", then(clicks({{3, 3}, {12, 70}}), keys_of({keys::alt_r})),
       keys_of({keys::alt_r}), "answer " + std::to_string(cerror_retry)},
  };
  expect_same(cases, run_critical_error);
}

std::string run_history_panel(headless_session&) {
  // A history of its own per run, so the order and number of entries are the same for the keys and
  // the mouse.
  _history_data h{};
  add_history(&h, "first.rmp");
  add_history(&h, "second.rmp");
  add_history(&h, "third.rmp");
  // Starts empty, so after Cancel the state "0 []" shows that nothing was copied.
  char buffer[40] = "";
  // The limit of 39 leaves the last byte of the buffer for the terminator.
  const int copied = history_panel(buffer, 39, &h);
  // The entries are freed before the array that holds their pointers, since this local history
  // would otherwise leak with each run.
  for (int i = 0; i < h.count; ++i) std::free(h.list[i]);
  std::free(h.list);
  return std::to_string(copied) + " [" + buffer + "]";
}

// The newest entry is on top: two Downs from the start, or a double click on row 10, give
// "first.rmp", which was added first. The double click both selects and accepts, while a single
// click needs OK after it.
TEST(PanelMouse, HistoryPanelByClick) {
  // 3 entries, 32 wide: the dialog at (7, 21), the entries from (8, 23), the buttons on row 12:
  // OK from column 22, Cancel from 33.
  const std::vector<mouse_case> cases = {
      {"the second entry, then OK", clicks({{9, 25}, {12, 24}}),
       keys_of({keys::down, keys::tab, keys::space}), "1 [second.rmp]"},
      {"a double click on an entry", [](auto& s) { s.double_click(10, 25); },
       keys_of({keys::down, keys::down, keys::enter}), "1 [first.rmp]"},
      {"Cancel", clicks({{12, 36}}), keys_of({keys::esc}), "0 []"},
  };
  expect_same(cases, run_history_panel);
}

// Draws a key line, asks key_line_key() about one column and compares the key, with 0 where no
// label stands. The function is given just the column, so it has to go by what is on the screen.
TEST(KeyLine, LabelsStandForTheirKeys) {
  struct line_case {
    const char* what;
    std::function<void()> draw;
    // Screen column, counted without the bars of the text, which take no cell. Two cases lie
    // outside 0 to 79 on purpose.
    int column;
    key_code key;  // 0: none
  };
  auto main_line = [] {
    // One blank belongs to its label and two part it from the next: F1 Help is columns 1 to 7, so
    // column 3 is still F1 while column 9 is nothing. The three characters of the Enter arrow fill
    // columns 47 to 49.
    put_text(24, 0,
             " |F1| Help  |F2| Save  |F3| Open  |Del| Blank Channel  |\x11\xC4\xD9| Edit  "
             "|Alt-X| Exit  |F10| Menu",
             0x30, 0x34);
  };
  auto help_line = [] {
    // Ten slots of 8 columns share the line. Column 45 is in the sixth, and 55 is the last of the
    // seventh. The fourth has no label, so column 26 gives no key.
    put_fkeys(0x30, 0x34, "Help", "Contns", "Index", "", "", "Search", "LdFile", "", "", "");
  };
  // The text after the bar has single blanks as a label has, but it is a description and must not
  // give a key.
  auto menu_line = [] { put_text(24, 0, " |F1| Help \xB3 Create a new channel table.", 0x30, 0x34); };
  const line_case cases[] = {
      {"F1's name", main_line, 1, keys::f1},
      {"F1's word", main_line, 6, keys::f1},
      {"the blank inside F1 Help", main_line, 3, keys::f1},
      {"between two labels", main_line, 9, 0},
      {"the blank inside F2 Save", main_line, 12, keys::f2},
      {"the blank inside F3 Open", main_line, 21, keys::f3},
      {"the first blank inside Del Blank Channel", main_line, 31, keys::del},
      {"the second blank inside Del Blank Channel", main_line, 37, keys::del},
      {"the blank after the Enter arrow", main_line, 50, keys::enter},
      {"the blank inside Alt-X Exit", main_line, 62, keys::alt_x},
      {"the blank inside F10 Menu", main_line, 72, keys::f10},
      {"before the first label", main_line, 0, 0},
      {"F2", main_line, 13, keys::f2},
      {"Del", main_line, 30, keys::del},
      {"a word of the label", main_line, 40, keys::del},
      {"the Enter arrow", main_line, 49, keys::enter},
      {"Alt-X", main_line, 60, keys::alt_x},
      {"F10", main_line, 71, keys::f10},
      {"past the end", main_line, 79, 0},
      {"off the line", main_line, 80, 0},
      {"left of the line", main_line, -1, 0},
      {"a slot's number", help_line, 8, keys::f2},
      {"a slot's label", help_line, 45, keys::f6},
      {"the seventh slot's end", help_line, 55, keys::f7},
      {"a slot with no label", help_line, 26, 0},
      {"the menu's F1", menu_line, 2, keys::f1},
      {"the blank inside the menu's F1 Help", menu_line, 3, keys::f1},
      {"the blank before the bar", menu_line, 8, 0},
      {"the bar", menu_line, 9, 0},
      {"a blank in the description", menu_line, 17, 0},
      {"the description", menu_line, 20, 0},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.what);
    headless_session session;
    // Blanks the whole row first, so a shorter line is not followed by the end of a longer one.
    put_area(24, 0, 1, 80, 3, ' ', 0x30);
    c.draw();
    EXPECT_EQ(key_line_key(c.column), c.key);
  }
}

// ---- the channel edit panel ---------------------------------------------------------------

// The panel at (14, 14): Frequency at (15, 26), Offset at (16, 26), the CTCSS choices on rows 19
// to 21 from column 17, the tones from (19, 43), OK (16, 51), Cancel (18, 51), Help (20, 51).
std::string run_channel_panel(headless_session&) {
  // Passed to the panels while the edit panel runs and taken away again before it goes out of
  // scope, so no pointer to a dead object stays behind.
  panel_recorder recorder;
  set_panel_recorder(&recorder);
  // A new table for each run, so the second does not start from the channel the first one stored.
  new_channel_list();
  edit_channel(4);
  set_panel_recorder(nullptr);
  // The table row as text is the result: it shows what was stored, in the form the table displays
  // it.
  return channel_list[4];
}

// OK, Enter and Cancel are told apart by the row: Cancel leaves its columns blank, and the others
// fill it in from the panel. The tone cases expect 74.4, so the click must hit the same entry as
// two Downs from the first.
TEST(PanelMouse, ChannelEditFollowsTheClicks) {
  const std::vector<mouse_case> cases = {
      {"Tone, the third tone, OK", clicks({{20, 18}, {20, 44}, {16, 52}}),
       keys_of({keys::alt_t, keys::tab, keys::down, keys::down, keys::tab, keys::space}),
       "  004   \xB3 130.0000  \xB3  00.0000 \xB3 Tone  \xB3  74.4"},
      {"the offset field, typed, OK", then(clicks({{16, 26}}), [](auto& s) {
         // The click has put the cursor on the first cell and ended replacing by typing, so the
         // old text has to be deleted first. The short "+0.6" is stored as "+00.6000".
         for (int i = 0; i < 8; ++i) s.keys({keys::del});
         s.type("+0.6");
         s.click(16, 52);
       }),
       [](auto& s) {
         s.keys({keys::tab, keys::home});
         for (int i = 0; i < 8; ++i) s.keys({keys::del});
         s.type("+0.6");
         s.keys({keys::enter});
       },
       "  004   \xB3 130.0000  \xB3 +00.6000 \xB3 None  \xB3 None "},
      // A click on nothing, just right of the field or further, leaves the cursor where it was.
      {"a click just right of the field changes nothing", [](auto& s) {
         // End puts the cursor behind the text. If the click at column 34, one past the 8 cells
         // from column 26, moved it, the Backspaces would remove other digits and the stored
         // frequency would differ.
         s.keys({keys::end});
         s.click(15, 34);
         s.keys({keys::backspace, keys::backspace});
         s.type("50");
         s.click(16, 52);
       },
       [](auto& s) {
         s.keys({keys::end, keys::backspace, keys::backspace});
         s.type("50");
         s.keys({keys::enter});
       },
       "  004   \xB3 130.0500  \xB3  00.0000 \xB3 None  \xB3 None "},
      {"a click on empty panel space changes nothing", [](auto& s) {
         // One Backspace before the clicks and one after them: together they remove the last two
         // characters only if the cursor has not moved in between.
         s.keys({keys::end, keys::backspace});
         s.click(15, 45);
         s.click(17, 30);
         s.keys({keys::backspace});
         s.type("50");
         s.click(16, 52);
       },
       [](auto& s) {
         s.keys({keys::end, keys::backspace, keys::backspace});
         s.type("50");
         s.keys({keys::enter});
       },
       "  004   \xB3 130.0500  \xB3  00.0000 \xB3 None  \xB3 None "},
      {"Cancel", clicks({{20, 18}, {18, 52}}), keys_of({keys::alt_t, keys::esc}),
       "  004   \xB3           \xB3          \xB3       \xB3      "},
      {"a double click in the tones is Enter", then(clicks({{20, 18}}),
                                                    [](auto& s) { s.double_click(20, 44); }),
       keys_of({keys::alt_t, keys::tab, keys::down, keys::down, keys::enter}),
       "  004   \xB3 130.0000  \xB3  00.0000 \xB3 Tone  \xB3  74.4"},
  };
  expect_same(cases, run_channel_panel);
}

// ---- menus --------------------------------------------------------------------------------

std::string run_menus(headless_session&, int menu) {
  // Clears row 0 before the bar is drawn. The entries must stand in the columns the menus expect,
  // and the clicks below rely on the same places.
  put_area(0, 0, 1, 80, 3, ' ', color_data.menu_text_color);
  put_text(0, 0, "  |F|ile  |R|adio  |O|ptions  |H|elp", color_data.menu_text_color,
           color_data.menu_bold_color);
  // With the hooks emptied, the only result of a choice is the code that dialog_menu_bar()
  // returns.
  menu_commands = {};
  return "code " + std::to_string(dialog_menu_bar(menu));
}

// The state is the command's code, or -1 when the menus closed without a choice. With argument 0
// the bar is active and no pull-down is open yet, which is why key scripts for File begin with
// Enter.
TEST(MenuMouse, BarAndPullDowns) {
  // Entries on row 0: File 2-5, Radio 8-12, Options 15-21, Help 24-27. The Options items from
  // row 2, column 15.
  const std::vector<mouse_case> cases = {
      {"Options, LCD Display", clicks({{0, 16}, {3, 18}}), keys_of({keys::right, keys::right,
                                                                   keys::enter, keys::down,
                                                                   keys::enter}),
       "code " + std::to_string(cmd_lcd_display)},
      {"an item's far edge", clicks({{0, 9}, {5, 18}}),
       keys_of({keys::alt_r, keys::down, keys::down, keys::enter}),
       "code " + std::to_string(cmd_information)},
      {"another bar entry while a pull-down is open", clicks({{0, 3}, {0, 25}, {4, 26}}),
       keys_of({keys::enter, keys::left, keys::down, keys::down, keys::enter}),
       "code " + std::to_string(cmd_help_index)},
      {"outside the menus closes them", clicks({{0, 3}, {15, 60}}), keys_of({keys::enter, keys::esc}),
       "code -1"},
      {"outside the bar closes it", clicks({{12, 60}}), keys_of({keys::esc}), "code -1"},
      {"the separator does nothing", then(clicks({{0, 3}, {6, 5}}), keys_of({keys::esc})),
       keys_of({keys::enter, keys::esc}), "code -1"},
      {"pressed on an item, released off it", [](auto& s) {
         s.click(0, 3);
         // The press moves the selection to the item, but the release off it chooses nothing. The
         // pull-down stays open on that item, so Enter then picks it, as Down and Enter would.
         s.mouse(mouse_press(3, 4));
         s.mouse(mouse_release(12, 40));
         s.keys({keys::enter});
       },
       keys_of({keys::enter, keys::down, keys::enter}), "code " + std::to_string(cmd_open)},
  };
  expect_same(cases, [](headless_session& s) { return run_menus(s, 0); });
}

// Reads the bottom line between press and release, which needs a backend of its own as in
// ShownPressedWhileHeld.
TEST(MenuMouse, TheStatusLineFollowsThePressedItem) {
  headless_session session;
  // Notes the bottom line when the release is about to be read, with the button still held.
  struct watching : headless_backend {
    std::string status;
    uint16_t get_key() override {
      // Runs before the release is handed over, so the line still shows the pressed item.
      if (!mouse.empty() && mouse.front().action == mouse_action::release)
        status = screen_text(24, 0, 48);
      return headless_backend::get_key();
    }
  } w;
  set_screen_backend(&w);
  w.push_mouse(mouse_press(5, 4));  // Save as
  w.push_mouse(mouse_release(5, 4));
  // Argument 1 starts with the File pull-down open, so the first press can go straight to one of
  // its items.
  EXPECT_EQ(dialog_menu_bar(1), cmd_saveas);
  EXPECT_EQ(w.status,
            std::string(" F1 Help \xB3 Save the current channel table under a new name.").substr(0, 48));
  // Puts the session's backend back before the local one is destroyed.
  set_screen_backend(&session.backend);
}

// ---- the main window ----------------------------------------------------------------------

// The whole program on the script, which must end it; the state is the table's changed rows.
std::string run_whole_program(headless_session&) {
  // A directory that is not expected to exist, so files in a real program directory do not
  // influence the run.
  program_dir = "/nonexistent/";
  new_channel_list();
  // Selection counts from 1, so this is row 000, and five Downs lead to row 005. Both are set
  // again because the previous run has moved them.
  channel_start = channel_select = 1;
  // A copy from before the run. It is compared row by row afterwards, and an untouched table gives
  // an empty state.
  const std::vector<std::string> before = channel_rows();
  // Returns when the script leaves the program. A script that stops short ends in the exception
  // expect_same() catches.
  run_program(nullptr);
  std::string changed;
  const std::vector<std::string> after = channel_rows();
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) changed += "[" + after[i] + "]";
  return changed;
}

// Drives the complete program, from the table through the edit panel and the menus to the exit.
// After an edit, leaving takes Alt-X and then Alt-Y to confirm; with an unchanged table Alt-X is
// enough.
TEST(MainWindowMouse, RowsMenusAndTheKeyLine) {
  // The channel rows from screen row 3, text from column 3; the edit panel's OK at (16, 51).
  const std::string edited_005 = "[  005   \xB3 130.0000  \xB3  00.0000 \xB3 None  \xB3 None ]";
  const std::vector<mouse_case> cases = {
      {"a double click on row 005 edits it", then([](auto& s) {
         // The table begins with row 000 on screen row 3, so row 8 is 005.
         s.double_click(8, 10);
         s.click(16, 52);
       }, keys_of({keys::alt_x, keys::alt_y})),
       keys_of({keys::down, keys::down, keys::down, keys::down, keys::down, keys::enter,
                keys::enter, keys::alt_x, keys::alt_y}),
       edited_005},
      {"the wheel, then a double click", then([](auto& s) {
         // The wheel must not change which row a click finds: screen row 5 is still 002
         // afterwards, and the double click there edits it.
         s.wheel(6, 20, true, 2);
         s.double_click(5, 10);
         s.click(16, 52);
       }, keys_of({keys::alt_x, keys::alt_y})),
       keys_of({keys::down, keys::down, keys::enter, keys::enter, keys::alt_x, keys::alt_y}),
       "[  002   \xB3 130.0000  \xB3  00.0000 \xB3 None  \xB3 None ]"},
      {"File, Exit on the menu bar", clicks({{0, 3}, {7, 4}}), keys_of({keys::alt_f, keys::alt_x}),
       ""},
      {"the key line's Alt-X", clicks({{24, 60}}), keys_of({keys::alt_x}), ""},
      {"a click on the title box does nothing", then(clicks({{18, 30}}), keys_of({keys::alt_x})),
       keys_of({keys::alt_x}), ""},
  };
  expect_same(cases, run_whole_program);
}

}  // namespace
