// Drawing primitives: clipping, frames, the hot-key markup, centring, padded texts, the
// function-key line and scroll bars, read back from the video buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "harness.h"
#include "platform/keys.h"
#include "ui/tcua.h"

namespace {
// The drawing tests call one primitive under a headless_session, then read the video buffer back,
// characters through screen_text and attributes through attr_at. Where a table of cases draws, the
// session is built inside the loop, so that no case sees cells left by the one before. A cell
// nobody has drawn reads as character 0, so untouched cells are expected as NULs in strings built
// with an explicit length. A and B differ in both halves of the byte, so a mix-up of foreground or
// background shows.
constexpr uint8_t A = 0x1E, B = 0x4F;

struct cell_case {
  const char* name;
  int row, col;
  bool written;
};

TEST(PutChar, ClipsToTheScreen) {
  const cell_case cases[] = {{"inside", 24, 79, true}, {"row 25", 25, 0, false},
                             {"column 80", 0, 80, false}, {"negative row", -1, 3, false},
                             {"negative column", 3, -1, false}};
  for (const auto& c : cases) {
    headless_session s;
    put_char(c.row, c.col, 'x', A);
    int hits = 0;
    // Counting over the whole buffer also catches a write that wraps: unclipped, row 0 column 80
    // would be index 80, the first cell of row 1.
    for (const auto& e : video_buffer) hits += e.ch == 'x';
    EXPECT_EQ(hits, c.written ? 1 : 0) << c.name;
  }
}

TEST(PutChar, DoesNothingBeforeTheLibraryStarts) {
  headless_session s;
  screen_element* saved = screen;
  screen = nullptr;
  put_char(0, 0, 'x', A);
  put_area(0, 0, 5, 5, 3, 'y', A);
  // The pointer goes back before the cells are read and before the session ends, since only the
  // two calls above are meant to meet a null screen.
  screen = saved;
  EXPECT_NE(screen_text(0, 0, 1), "x");
  EXPECT_NE(screen_text(1, 1, 1), "y");
}

TEST(PutArea, CutsAtTheEdgesAndHonoursFlags) {
  headless_session s;
  put_area(24, 78, 3, 5, 3, 'x', A);
  // Of the 3 by 5 area only columns 78 and 79 of row 24 are on the screen. The literal is NUL, x,
  // x, because an octal escape ends at the first x.
  EXPECT_EQ(screen_text(24, 77, 3), std::string("\0xx", 3));
  EXPECT_EQ(attr_at(24, 78), A);
  EXPECT_EQ(screen_text(23, 78, 2), std::string(2, '\0'));

  // The fifth argument is a set of bits: 1 for the character, 2 for the attribute, 3 for both. The
  // second call passes character 0, which would wipe out "ccc" if it were written.
  put_area(0, 0, 1, 3, 1, 'c', 0);   // characters only
  put_area(0, 0, 1, 3, 2, 0, B);     // attributes only
  EXPECT_EQ(screen_text(0, 0, 3), "ccc");
  EXPECT_EQ(attr_at(0, 2), B);
  put_area(5, 5, 0, 3, 3, 'z', A);   // height below 1
  put_area(5, 5, 3, 0, 3, 'z', A);   // width below 1
  EXPECT_FALSE(screen_contains("z"));
}

TEST(PutBox, DrawsOnlyTheFrame) {
  headless_session s;
  // The dots make the interior visible, so a box that filled its inside would be noticed.
  put_area(2, 2, 4, 6, 3, '.', A);
  put_box(2, 2, 4, 6, 1, B);
  EXPECT_EQ(screen_text(2, 2, 6), "\xDA\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(screen_text(3, 2, 6), "\xB3....\xB3");
  EXPECT_EQ(screen_text(5, 2, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
  EXPECT_EQ(attr_at(3, 3), A);  // interior untouched

  put_box(10, 10, 1, 5, 2, B);  // height 1: nothing
  put_box(12, 10, 5, 1, 2, B);  // width 1: nothing
  EXPECT_EQ(screen_text(10, 10, 5), std::string(5, '\0'));
  put_box(14, 10, 2, 4, 2, B);  // height 2: top and bottom, no sides
  EXPECT_EQ(screen_text(14, 10, 4), "\xC9\xCD\xCD\xBB");
  EXPECT_EQ(screen_text(15, 10, 4), "\xC8\xCD\xCD\xBC");

  put_box(18, 0, 3, 3, 3, B);  // the raised style of dialogs
  // Top and left are single lines, right and bottom double; corners B7 and D4 join the two kinds.
  EXPECT_EQ(screen_text(18, 0, 3), "\xDA\xC4\xB7");
  EXPECT_EQ(screen_text(19, 0, 3), std::string("\xB3\0\xBA", 3));
  EXPECT_EQ(screen_text(20, 0, 3), "\xD4\xCD\xBC");
}

TEST(PutText, MarkupSwitchesAttributes) {
  headless_session s;
  // Bars take no cell: the 11 bytes fill 9 columns, OK in 10 and 11, <ENTER> in 12 to 18.
  put_text(0, 10, "OK|<ENTER>|", A, B);
  EXPECT_EQ(screen_text(0, 10, 9), "OK<ENTER>");
  EXPECT_EQ(attr_at(0, 11), A);
  EXPECT_EQ(attr_at(0, 12), B);
  EXPECT_EQ(attr_at(0, 18), B);
  EXPECT_EQ(screen_text(0, 19, 1), std::string(1, '\0'));

  put_text(1, 0, "ab|cd", A, B);  // an unmatched bar: the rest in the second attribute
  EXPECT_EQ(screen_text(1, 0, 4), "abcd");
  EXPECT_EQ(attr_at(1, 1), A);
  EXPECT_EQ(attr_at(1, 2), B);
  EXPECT_EQ(attr_at(1, 3), B);

  put_text(2, 77, "abcdef", A, B);  // runs off the right edge
  EXPECT_EQ(screen_text(2, 77, 3), "abc");
  EXPECT_EQ(screen_text(3, 0, 3), std::string(3, '\0'));
}

TEST(TextLength, CountsVisibleCharacters) {
  const std::pair<const char*, int> cases[] = {
      {"OK|<ENTER>|", 9}, {" |Y|es ", 5}, {"|Directory List|", 14}, {"", 0}, {"||||", 0}};
  for (auto [t, n] : cases) EXPECT_EQ(text_length(t), n) << t;
}

TEST(CenterText, TruncatesTowardZero) {
  struct {
    int width;
    const char* text;
    // The start is 20 + (width - visible length) / 2. Thirteen characters in 10 give -3 / 2 = -1,
    // so 19, where rounding down would give 18. The last case counts 2 visible characters: 9 / 2 =
    // 4, so 24.
    int start;
  } const cases[] = {{10, "abcdefghijklm", 19}, {10, "abcd", 23}, {10, "abc", 23}, {11, "a|b|", 24}};
  for (const auto& c : cases) {
    headless_session s;
    center_text(5, 20, c.width, c.text, A, B);
    // If nothing was drawn the scan stops at 80, which no case expects.
    int first = 0;
    while (first < 80 && video_buffer[5 * 80 + first].ch == 0) ++first;
    EXPECT_EQ(first, c.start) << c.text;
  }
}

TEST(PutTextJustified, PadsBeforeOrAfter) {
  headless_session s;
  // Two visible characters in a width of 5 leave three pad cells; 0 puts them before the text, 1
  // after it.
  put_text_justified(0, 0, "a|b|", A, B, 5, 0, '.', 0x07);
  EXPECT_EQ(screen_text(0, 0, 5), "...ab");
  EXPECT_EQ(attr_at(0, 0), 0x07);
  EXPECT_EQ(attr_at(0, 4), B);
  put_text_justified(1, 0, "ab", A, B, 5, 1, '.', 0x07);
  EXPECT_EQ(screen_text(1, 0, 5), "ab...");
  put_text_justified(2, 0, "abcdef", A, B, 3, 1, '.', 0x07);  // longer: no pad
  EXPECT_EQ(screen_text(2, 0, 7), std::string("abcdef\0", 7));
}

TEST(PutPartText, ExactCountWithFill) {
  headless_session s;
  put_part_text(0, 0, "AB", 5, A, 0xF9);
  EXPECT_EQ(screen_text(0, 0, 6), std::string("AB\xF9\xF9\xF9\0", 6));
  put_part_text(1, 0, "AB", 0, A, 0xF9);
  EXPECT_EQ(screen_text(1, 0, 2), std::string(2, '\0'));
  put_part_text(2, 0, "a|b", 3, A, ' ');  // bars are plain characters here
  EXPECT_EQ(screen_text(2, 0, 3), "a|b");
  // The count is a hard limit here, while put_text_justified lets a longer text run past its
  // width.
  put_part_text(3, 0, "abcdef", 3, A, ' ');
  EXPECT_EQ(screen_text(3, 0, 4), std::string("abc\0", 4));
}

TEST(PutFkeys, TenSlotsOfEight) {
  headless_session s;
  put_fkeys(0x70, 0x7F, "Help", "Contns", "", "Index", "LongLabel", "", "", "", "", "Quit");
  // Slot n starts at column 8n - 9 with a two-cell number and six cells of label. Slot 1 would
  // start at -1, so its leading blank is lost; slot 10 shows as 0 and starts at 71.
  std::string line = screen_row(24);
  EXPECT_EQ(line.substr(0, 8), "1Help   ");
  EXPECT_EQ(line.substr(7, 8), " 2Contns");
  EXPECT_EQ(line.substr(15, 8), " 3      ");
  EXPECT_EQ(line.substr(31, 8), " 5LongLa");  // cut by the next slot's number
  EXPECT_EQ(line.substr(39, 2), " 6");
  EXPECT_EQ(line.substr(71, 9), " 0Quit   ");
  EXPECT_EQ(attr_at(24, 8), 0x70);
  EXPECT_EQ(attr_at(24, 9), 0x7F);
  EXPECT_EQ(attr_at(24, 14), 0x7F);
  EXPECT_EQ(attr_at(24, 79), 0x70);
}

TEST(ScrollBar, ArrowsTrackAndThumb) {
  struct {
    int height, position, count, thumb_row;
  } const cases[] = {{12, 50, 50, 10}, {12, 1, 50, 1}, {12, 25, 50, 6}, {4, 2, 2, 2}};
  for (const auto& c : cases) {
    headless_session s;
    put_scroll_bar(0, 40, c.height, 0x1E, c.position, c.count);
    EXPECT_EQ(screen_text(0, 40, 1), "\x18");
    // 0x1E swapped is 0xE1, and the mask leaves 0x61.
    EXPECT_EQ(attr_at(0, 40), 0xE1 & 0x77);  // swapped, intensity and blink dropped
    EXPECT_EQ(screen_text(c.height - 1, 40, 1), "\x19");
    // The track is what lies between the arrows: height 12 gives rows 1 to 10. Checking each row
    // also proves there is just one thumb.
    for (int r = 1; r <= c.height - 2; ++r) {
      EXPECT_EQ(video_buffer[r * 80 + 40].ch, r == c.thumb_row ? 0xB2 : 0xB0)
          << "row " << r << " pos " << c.position;
      EXPECT_EQ(attr_at(r, 40), 0x1E);
    }
  }
  headless_session s;
  put_scroll_bar(0, 0, 2, 0x1E, 1, 2);  // too short: nothing
  EXPECT_EQ(screen_text(0, 0, 1), std::string(1, '\0'));
}

TEST(Keys, Classification) {
  struct {
    // The low byte is the character, the high byte the key: 0x1E61 is the letter a, and toalt
    // clears the low byte to give 0x1E00.
    key_code key;
    int print, alpha;
    key_code alt;
  } const cases[] = {{0x48E0, 0, 0, 0x4800}, {0x1E61, 1, 1, 0x1E00}, {0x2D58, 1, 1, 0x2D00},
                     {0x0231, 1, 0, 0x0200}, {0x3920, 1, 0, 0x3900}, {0x0E7F, 0, 0, 0x0E00},
                     {0x00FF, 0, 0, 0x0000}, {0x3B00, 0, 0, 0x3B00}};
  for (const auto& c : cases) {
    EXPECT_EQ(my_isprint(c.key), c.print) << std::hex << c.key;
    // Only zero or nonzero counts here, while my_isprint must return exactly 0 or 1.
    EXPECT_EQ(my_isalpha(c.key) != 0, c.alpha != 0) << std::hex << c.key;
    EXPECT_EQ(toalt(c.key), c.alt) << std::hex << c.key;
  }
  // The result is signed: 0xE0 is 224, which comes back as 224 - 256 = -32.
  EXPECT_EQ(toasc(0x00E0), int8_t(-32));
}

TEST(Palette, ColourOrMonochromeByAdapter) {
  {
    // The argument selects monochrome. The braces end this session before the next one sets up its
    // own palette.
    headless_session s(false);
    EXPECT_EQ(video_adapter, 0);
    EXPECT_EQ(color_data.menu_highlight_color, 0x1F);
    EXPECT_EQ(color_data.shadow_color, 0x08);
    EXPECT_EQ(color_data.error_color, 0x4F);
  }
  {
    headless_session s(true);
    EXPECT_EQ(video_adapter, 1);
    EXPECT_EQ(color_data.menu_highlight_color, 0x70);
    EXPECT_EQ(color_data.working_color, 0x70);
    EXPECT_EQ(color_data.button_shadow_color, 0x00);
  }
}
}  // namespace
