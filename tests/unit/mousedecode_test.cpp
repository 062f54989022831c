// Mouse reports in the key stream: the SGR reports a terminal sends, the events they must become,
// and what happens to reports that are cut, split or malformed.
#include "platform/mousedecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/keydecode.h"
#include "platform/keys.h"
#include "platform/mouse.h"

namespace {

// Feeds terminal bytes to decode_key and checks the status, key code, byte count and mouse event
// it returns. Its second argument tells whether more bytes may follow: with true an unfinished
// sequence gives need_more, with false the rest has to be settled. decode_stream runs that
// protocol over input arriving in pieces, which lets the tests compare split input with whole
// input. The last test leaves decoding aside and gives click_tracker ready-made events with times.
std::string hex(std::string_view s) {
  std::string out;
  char b[8];
  // The unsigned type matters: where char is signed, a byte such as 0x9B would widen to a negative
  // int and print as FFFFFF9B.
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

// Takes the row before the column and counts both from 0, while a report sends the column first
// and counts from 1: "\033[<2;80;25M" becomes row 24, column 79.
mouse_event event(mouse_action a, mouse_button b, int row, int col, uint8_t mods = 0) {
  mouse_event e;
  e.action = a;
  e.button = b;
  e.row = row;
  e.col = col;
  e.mods = mods;
  return e;
}

using act = mouse_action;
using btn = mouse_button;

TEST(MouseDecode, ReportsBecomeEvents) {
  struct report_case {
    const char* what;
    std::string bytes;
    mouse_event want;
  };
  // The first number is a sum: 0 to 2 name the button and 3 means none, 4 adds Shift, 8 Alt, 16
  // Ctrl, 32 motion and 64 the wheel. So 85 = 64 + 16 + 4 + 1 is wheel down with Ctrl and Shift.
  // The final letter tells a press (M) from a release (m).
  const report_case cases[] = {
      {"left press top left", "\033[<0;1;1M", event(act::press, btn::left, 0, 0)},
      {"left release", "\033[<0;10;5m", event(act::release, btn::left, 4, 9)},
      {"middle press", "\033[<1;2;3M", event(act::press, btn::middle, 2, 1)},
      {"right press", "\033[<2;80;25M", event(act::press, btn::right, 24, 79)},
      {"right release", "\033[<2;80;25m", event(act::release, btn::right, 24, 79)},
      {"release of no button", "\033[<3;4;4m", event(act::release, btn::none, 3, 3)},
      {"wheel up", "\033[<64;40;12M", event(act::wheel_up, btn::none, 11, 39)},
      {"wheel down", "\033[<65;40;12M", event(act::wheel_down, btn::none, 11, 39)},
      {"Shift-click", "\033[<4;5;6M", event(act::press, btn::left, 5, 4, mouse_shift)},
      {"Alt-click", "\033[<8;5;6M", event(act::press, btn::left, 5, 4, mouse_alt)},
      {"Ctrl-click", "\033[<16;5;6M", event(act::press, btn::left, 5, 4, mouse_ctrl)},
      {"Ctrl-Shift wheel down", "\033[<85;1;1M",
       event(act::wheel_down, btn::none, 0, 0, mouse_ctrl | mouse_shift)},
      {"drag with the left button", "\033[<32;7;8M", event(act::drag, btn::left, 7, 6)},
      // The old encoding stops at 223; this one has no limit.
      {"column past 223", "\033[<0;224;1M", event(act::press, btn::left, 0, 223)},
      {"far beyond the screen", "\033[<0;1000;600M", event(act::press, btn::left, 599, 999)},
      {"five digits", "\033[<0;99999;99999m", event(act::release, btn::left, 99998, 99998)},
      {"leading zeros", "\033[<00;007;02M", event(act::press, btn::left, 1, 6)},
  };
  for (const report_case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + hex(c.bytes));
    decoded_key d = decode_key(c.bytes, true);
    ASSERT_EQ(d.status, decode_status::key);
    EXPECT_EQ(d.code, keys::mouse);
    // Any byte left unused would be decoded next as if it had been typed.
    EXPECT_EQ(d.used, c.bytes.size());
    EXPECT_EQ(d.mouse, c.want);
  }
}

TEST(MouseDecode, MalformedOrUnusedReportsAreDroppedWhole) {
  struct bad_case {
    const char* what;
    std::string report;  // dropped whole; the key after it must survive
  };
  // Two kinds are mixed here: broken syntax, and well-formed reports with no event to become, such
  // as 66 (64 + 2) or 35 (32 + 3). Coordinates start at 1, so 0 is refused, and five digits is the
  // longest accepted: 99999 passes in the test above, 100000 is dropped here.
  const bad_case cases[] = {
      {"two parameters", "\033[<0;1M"},
      {"four parameters", "\033[<0;1;1;1M"},
      {"empty button", "\033[<;1;1M"},
      {"empty coordinate", "\033[<0;;1M"},
      {"trailing separator", "\033[<0;1;1;M"},
      {"column zero", "\033[<0;0;1M"},
      {"row zero", "\033[<0;1;0m"},
      {"six digits", "\033[<0;100000;1M"},
      {"huge number", "\033[<0;99999999999999999999;1M"},
      {"other final byte", "\033[<0;1;1X"},
      {"intermediate byte", "\033[<0;1 ;1M"},
      {"private marker twice", "\033[<<0;1;1M"},
      {"horizontal wheel", "\033[<66;1;1M"},
      {"wheel release", "\033[<64;1;1m"},
      {"button 8", "\033[<128;1;1M"},
      {"motion without a button", "\033[<35;1;1M"},
      {"press of no button", "\033[<3;1;1M"},
      {"nothing but the prefix", "\033[<M"},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + hex(c.report));
    const std::string bytes = c.report + "a";
    decoded_key d = decode_key(bytes, true);
    EXPECT_EQ(d.status, decode_status::ignored);
    // The count has to be exact: one byte fewer and the tail of the report would be typed, one
    // more and the "a" would be swallowed.
    EXPECT_EQ(d.used, c.report.size());
    decoded_key next = decode_key(std::string_view(bytes).substr(d.used), true);
    EXPECT_EQ(next.status, decode_status::key);
    EXPECT_EQ(next.code, 0x1E61);
  }
}

TEST(MouseDecode, ACutReportWaitsThenIsDroppedAndNeverTyped) {
  const std::string report = "\033[<65;123;45M";
  // Tries every proper prefix, from the lone Esc to the report that lacks just its final M.
  for (size_t n = 1; n < report.size(); ++n) {
    std::string part = report.substr(0, n);
    SCOPED_TRACE(hex(part));
    EXPECT_EQ(decode_key(part, true).status, decode_status::need_more);
    // Once the delay is over the piece is no key at all, not Esc and not Alt-[.
    decoded_key late = decode_key(part, false);
    if (n == 1) continue;  // a lone Esc is still Esc
    if (n == 2) continue;  // Esc [ alone is still Alt-[
    EXPECT_EQ(late.status, decode_status::ignored);
    EXPECT_EQ(late.used, n);
  }
  // A report cut by a new key: the torn part goes, the key stays.
  decoded_key d = decode_key("\033[<0;12\r", true);
  EXPECT_EQ(d.status, decode_status::ignored);
  // Seven bytes are Esc [ < 0 ; 1 2, so the carriage return stays in the input as the next key.
  EXPECT_EQ(d.used, 7u);
}

// What the terminal backend does: bytes arrive in pieces, each piece is decoded as far as it goes.
std::vector<decoded_key> decode_stream(const std::vector<std::string>& pieces) {
  std::vector<decoded_key> out;
  std::string input;
  for (const std::string& piece : pieces) {
    input += piece;
    for (;;) {
      if (input.empty()) break;
      decoded_key d = decode_key(input, true);
      // The unfinished bytes stay in input, where the next piece is appended to them.
      if (d.status == decode_status::need_more) break;
      if (d.status == decode_status::key) out.push_back(d);
      // Ignored sequences are erased too. Both loops count on decode_key using at least one byte
      // here, or they would never end.
      input.erase(0, d.used);
    }
  }
  // No more bytes will come, so false makes decode_key settle whatever is left instead of waiting.
  while (!input.empty()) {
    decoded_key d = decode_key(input, false);
    if (d.status == decode_status::key) out.push_back(d);
    input.erase(0, d.used);
  }
  return out;
}

TEST(MouseDecode, AReportSplitAtAnyByteIsJoined) {
  // Nine keys in all: six mouse reports would hide nothing if alone, so x, y, Esc O P and Esc [ A
  // stand between them, the last two sharing their first bytes with a report.
  const std::string stream =
      "x\033[<0;10;5M\033[<0;10;5m\033OP\033[<64;300;2M\033[<2;1;1m\033[Ay\033[<16;80;25M";
  std::vector<decoded_key> whole = decode_stream({stream});
  ASSERT_EQ(whole.size(), 9u);
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    std::vector<decoded_key> split = decode_stream({stream.substr(0, cut), stream.substr(cut)});
    // Has to stop the test on a mismatch, because the loop below indexes both vectors by the same
    // i.
    ASSERT_EQ(split.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
      EXPECT_EQ(split[i].code, whole[i].code);
      EXPECT_EQ(split[i].mouse, whole[i].mouse);
    }
  }
  // And one byte per read.
  std::vector<std::string> bytes;
  for (char c : stream) bytes.emplace_back(1, c);
  std::vector<decoded_key> single = decode_stream(bytes);
  ASSERT_EQ(single.size(), whole.size());
  for (size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(single[i].mouse, whole[i].mouse);
}

TEST(MouseDecode, DoubleClicksAreTwoCloseLeftPressesOnOneCell) {
  struct step {
    mouse_event e;
    uint64_t at_ms;
    bool double_click;
  };
  struct click_case {
    const char* what;
    std::vector<step> steps;
  };
  const mouse_event p = mouse_press(5, 5), r = mouse_release(5, 5);
  // The time limit is inclusive: presses double_click_ms apart still pair, one millisecond more
  // does not. A completed pair is used up, so presses at 0, 100, 200 and 300 give a double click
  // at 100 and 300 only. A right press between two left ones does not break the pair.
  const click_case cases[] = {
      {"two quick clicks", {{p, 0, false}, {r, 50, false}, {p, 150, true}, {r, 200, false}}},
      {"just in time", {{p, 0, false}, {p, double_click_ms, true}}},
      {"too slow", {{p, 0, false}, {p, double_click_ms + 1, false}}},
      {"another cell", {{p, 0, false}, {mouse_press(5, 6), 100, false}}},
      {"the third press starts afresh", {{p, 0, false}, {p, 100, true}, {p, 200, false}, {p, 300, true}}},
      {"right presses do not count",
       {{p, 0, false}, {event(act::press, btn::right, 5, 5), 50, false}, {p, 100, true}}},
      {"a wheel step is no click", {{mouse_wheel(5, 5, true), 0, false}, {p, 50, false}}},
  };
  for (const click_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tracker remembers the previous press between calls, so each case needs a new one.
    click_tracker t;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      // observe writes double_click into the event it is given; the copy takes that, as the table
      // is const.
      mouse_event e = c.steps[i].e;
      t.observe(e, c.steps[i].at_ms);
      EXPECT_EQ(e.double_click, c.steps[i].double_click) << "step " << i;
    }
  }
}

}  // namespace
