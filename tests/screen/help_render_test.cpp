// Help files: link targets, the chapter scan, the globals file, the link chain and the page
// renderer, on the headless screen with help files written to a scratch directory.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "harness.h"
#include "temp_dir.h"
#include "help/mischelp.h"
#include "help/puthelp.h"
#include "platform/fileio.h"
#include "ui/tcua.h"

namespace fs = std::filesystem;

namespace {

// A scratch directory with a help file and a globals file, and a headless screen.
struct help_files : ::testing::Test {
  headless_session session;
  temp_dir tmp{"rmp-help-render"};
  // Copied from tmp, so it must be declared after it: members are initialised in the order of
  // their declaration.
  fs::path dir = tmp.path;
  std::string hlp;

  void SetUp() override {
    hlp = (dir / "TEST.HLP").string();
    // The name of the globals file is a global buffer of the help code. Pointing it into the
    // scratch directory keeps the tests away from a real HELP.GLB.
    std::snprintf(help_global_file, sizeof help_global_file, "%s",
                  (dir / "HELP.GLB").string().c_str());
  }
  // The globals, the link chain and the file name outlive the fixture, so each is cleared or put
  // back here for the next test.
  void TearDown() override {
    unload_help_global_file();
    destroy_link_chain(start_link);
    std::strcpy(help_global_file, "HELP.GLB");
  }

  static void write(const std::string& path, const std::string& bytes) {
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before the next call reads it. Binary mode keeps \r\n and \f as written.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  void globals(const std::string& text) {
    write((dir / "HELP.GLB").string(), text);
    // Unloading first makes the new file the only source of definitions; names from an earlier
    // call would otherwise still be found.
    unload_help_global_file();
    load_help_global_file();
  }

  // Scans `chapter` of the help file and draws it from `top`; the scan must succeed.
  void show(const std::string& chapter, int top = 0) {
    std::string title;
    int32_t offset = 0;
    int lines = 0, found = 0;
    // The scan supplies the offset and line count that put_help needs. A failed ASSERT leaves only
    // this function, so the calling test goes on with its own checks.
    ASSERT_EQ(get_help_info(hlp.c_str(), chapter.c_str(), "", title, offset, lines, found), 1);
    put_help(hlp.c_str(), offset, lines, top);
  }
  // Draws `text` as the only chapter "T" of the help file.
  void render(const std::string& text) {
    write(hlp, "\fT Test\n" + text);
    show("T");
  }
  static std::string row_text(int row) {
    std::string s = screen_text(row, 1, 78);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
};

// ---- link targets ---------------------------------------------------------------------------

struct split_case {
  const char* link;
  const char* path, *chapter, *search;
};

TEST(split_hypertext_link, splits_file_chapter_and_search) {
  // Supplies what a link leaves out of its file part: "HYPE^*" takes the directory and the
  // extension from here, "^*" the whole path, "other/^A" only the file name. A link without ^
  // stays in the current page's file, and one without a chapter name stays in its chapter.
  std::strcpy(help_file, "lib/help/TARVOS.HLP");
  // Both are longer than the splitter keeps: a chapter name is cut to 21 characters and a search
  // text to 80.
  const std::string long_chapter(30, 'C'), long_search(90, 's');
  const std::string cut_link = long_chapter + "%" + long_search;
  const std::vector<split_case> cases = {
      {"", "cur/PAGE.HLP", "CURRENT", ""},
      {"INDEX", "cur/PAGE.HLP", "INDEX", ""},
      {"FILE_MENU%Open...", "cur/PAGE.HLP", "FILE_MENU", "Open..."},
      {"%Table", "cur/PAGE.HLP", "CURRENT", "Table"},
      {"%", "cur/PAGE.HLP", "CURRENT", ""},
      {"HYPE^*", "lib/help/HYPE.HLP", "*", ""},
      {"^*", "lib/help/TARVOS.HLP", "*", ""},
      {"X.TXT^", "lib/help/X.TXT", "CURRENT", ""},
      {"other/X^A", "other/X.HLP", "A", ""},
      {"other/^A", "other/TARVOS.HLP", "A", ""},
      {"/abs/Y.DOC^B%find me", "/abs/Y.DOC", "B", "find me"},
      {"CONFIRM%Overwrite existing file?", "cur/PAGE.HLP", "CONFIRM", "Overwrite existing file?"},
  };
  for (const auto& c : cases) {
    std::string path, chapter, search;
    split_hypertext_link(c.link, path, chapter, search, "cur/PAGE.HLP", "CURRENT");
    EXPECT_EQ(path, c.path) << c.link;
    EXPECT_EQ(chapter, c.chapter) << c.link;
    EXPECT_EQ(search, c.search) << c.link;
  }
  std::string path, chapter, search;
  split_hypertext_link(cut_link.c_str(), path, chapter, search, "cur/PAGE.HLP", "CURRENT");
  EXPECT_EQ(chapter, long_chapter.substr(0, 21));
  EXPECT_EQ(search, long_search.substr(0, 80));
  // help_file is shared by the whole test program, so the default name goes back.
  std::strcpy(help_file, "TALVERN.HLP");
}

// ---- chapter scan ---------------------------------------------------------------------------

TEST_F(help_files, chapter_markers_match_the_whole_name_exactly) {
  // The wanted chapter stands behind near misses: a longer name and one in lower case. A second
  // MENU follows it, so the scan also has to stop at the first exact match.
  write(hlp,
        "text before the first marker\n"
        "\fMENUS Menus\nwrong: MENUS\n"
        "\fmenu\nwrong: menu\n"
        "\fMENU\nright one\nsecond line\n"
        "\fMENU Again\nwrong: the later MENU\n");
  std::string title = "caller's";
  int32_t offset = 0;
  int lines = -1, found = 0;
  ASSERT_EQ(get_help_info(hlp.c_str(), "MENU", "", title, offset, lines, found), 1);
  EXPECT_EQ(title, "caller's");  // no title on the marker: left as it was
  // The count covers the lines between this marker and the next, without the markers themselves.
  EXPECT_EQ(lines, 2);
  put_help(hlp.c_str(), offset, lines, 0);
  EXPECT_EQ(row_text(2), "right one");
  EXPECT_EQ(row_text(3), "second line");
  EXPECT_EQ(row_text(4), "");

  EXPECT_EQ(get_help_info(hlp.c_str(), "MENUS", "", title, offset, lines, found), 1);
  EXPECT_EQ(title, "Menus");
  // A prefix or another case of a name is no match and gives 0. A file that cannot be opened gives
  // -1, so callers can tell the two apart.
  EXPECT_EQ(get_help_info(hlp.c_str(), "MEN", "", title, offset, lines, found), 0);
  EXPECT_EQ(get_help_info(hlp.c_str(), "Menu", "", title, offset, lines, found), 0);
  EXPECT_EQ(get_help_info((dir / "NONE.HLP").c_str(), "MENU", "", title, offset, lines, found),
            -1);
}

TEST_F(help_files, titles_are_cut_and_may_be_empty_and_crlf_reads_like_lf) {
  // "EMPTY " has a blank behind the name and so sets an empty title, unlike a bare marker, which
  // leaves the caller's title alone. LAST ends the file without a line end and has no lines.
  write(hlp, "\r\n\fLONG " + std::string(90, 't') + "\r\nx\r\n\fEMPTY \r\na\r\nb\r\n\fLAST T");
  std::string title;
  int32_t offset = 0;
  int lines = 0, found = 0;
  ASSERT_EQ(get_help_info(hlp.c_str(), "LONG", "", title, offset, lines, found), 1);
  EXPECT_EQ(title, std::string(80, 't'));
  EXPECT_EQ(lines, 1);
  title = "x";
  ASSERT_EQ(get_help_info(hlp.c_str(), "EMPTY", "", title, offset, lines, found), 1);
  EXPECT_EQ(title, "");
  EXPECT_EQ(lines, 2);
  put_help(hlp.c_str(), offset, lines, 0);
  // Two cells are compared so that a carriage return drawn behind the letter would be noticed.
  EXPECT_EQ(screen_text(2, 1, 2), "a ");
  EXPECT_EQ(screen_text(3, 1, 2), "b ");
  ASSERT_EQ(get_help_info(hlp.c_str(), "LAST", "", title, offset, lines, found), 1);
  EXPECT_EQ(title, "T");
  EXPECT_EQ(lines, 0);
}

TEST_F(help_files, scan_restores_row_zero) {
  write(hlp, "\fA\ntext\n");
  // Puts known text and a known colour on row 0, so anything the scan leaves behind there shows up
  // in the checks below.
  put_text(0, 60, "0123456789012345678", 0x13, 0x13);
  std::string title;
  int32_t offset = 0;
  int lines = 0, found = 0;
  ASSERT_EQ(get_help_info(hlp.c_str(), "A", "", title, offset, lines, found), 1);
  EXPECT_EQ(screen_text(0, 60, 19), "0123456789012345678");
  EXPECT_EQ(attr_at(0, 70), 0x13);
}

// A medium that fails while the help file is read: the critical-error handler is asked, and
// its "fail" ends the read.
std::vector<int> critical_codes;
// Records each code it is asked about, so the test can check both that the handler was called and
// how often.
int answer_fail(int code, unsigned) {
  critical_codes.push_back(code);
  return fio_fail;
}

TEST_F(help_files, read_failures_reach_the_critical_error_handler) {
  write(hlp, "\fA\none\ntwo\n");
  // The vector is global and keeps its contents when the tests are repeated in one process.
  critical_codes.clear();
  set_critical_error_handler(answer_fail);
  std::string title;
  int32_t offset = 0;
  int lines = 0, found = 0;
  fio_inject_failure(fio_op::open, EIO);
  EXPECT_EQ(get_help_info(hlp.c_str(), "A", "", title, offset, lines, found), -1);
  // The open works this time, so the result is 0, as for a missing chapter, and not -1. Either
  // failure reaches the handler once, with the same code.
  fio_inject_failure(fio_op::read, EIO);
  EXPECT_EQ(get_help_info(hlp.c_str(), "A", "", title, offset, lines, found), 0);
  EXPECT_EQ(critical_codes, (std::vector<int>{fio_read_fault, fio_read_fault}));
  fio_clear_failures();
  set_critical_error_handler(nullptr);
  // With failures and handler cleared the same scan succeeds, which shows that the file was never
  // the cause.
  EXPECT_EQ(get_help_info(hlp.c_str(), "A", "", title, offset, lines, found), 1);
}

struct search_case {
  const char* search;
  int found_line;  // -1: not found
};

TEST_F(help_files, search_skips_link_targets_and_global_references) {
  write(hlp,
        "\fS\n"
        "First line here\n"
        "Choose Open... to load a file\n"
        "^G\"RELNO\" is the release; ^G-4\"WIDE\" too\n"
        "See @FILE_MENU%Save[the saving page] or @@SIGN\n"
        "joined ^\n"
        "ends with xyz");
  const std::vector<search_case> cases = {
      {"open...", 1},   {"OPEN...", 1},       {"first", 0},       {"RELNO", -1},
      {"WIDE", -1},     {"is the release", 2}, {"FILE_MENU", -1},  {"saving page", 3},
      {"@sign", -1},    {"SIGN", 3},           {"xy", 5},          {"xyz", -1},
      {"nowhere", -1},  {"joined", 4},
  };
  for (const auto& c : cases) {
    std::string title;
    int32_t offset = 0;
    // The 7 is no possible result here, so a search that fails must really store -1.
    int lines = 0, found = 7;
    ASSERT_EQ(get_help_info(hlp.c_str(), "S", c.search, title, offset, lines, found), 1);
    EXPECT_EQ(lines, 6) << c.search;
    EXPECT_EQ(found, c.found_line) << c.search;
  }
}

// ---- globals --------------------------------------------------------------------------------

TEST_F(help_files, globals_file_lines) {
  // Name, type and value are split at commas, and empty fields before the value are skipped, so
  // ",,LEAD,,T,,the value" still defines LEAD. The value itself keeps its commas: "1,2". A missing
  // value is an empty one, a carriage return at the end is dropped, and a blank line defines
  // nothing.
  globals("VER,S,1,2\n"
          ",,LEAD,,T,,the value\n"
          "\n"
          "ONLY\n"
          "NOVAL,S\n"
          "CR,S,dos line\r\n"
          "VER,S,2.0\n");
  struct {
    const char* name;
    bool defined;
    const char* value;
  } cases[] = {
      {"VER", true, "2.0"}, {"LEAD", true, "the value"}, {"ONLY", true, ""}, {"NOVAL", true, ""},
      {"CR", true, "dos line"}, {"ver", false, ""},     {"", false, ""},
  };
  for (const auto& c : cases) {
    auto v = get_global(c.name);
    EXPECT_EQ(v.has_value(), c.defined) << c.name;
    if (v) {
      EXPECT_EQ(*v, c.value) << c.name;
    }
  }
  ASSERT_NE(global_list, nullptr);
  // New definitions go to the front of the list, which is why the second VER line wins with "2.0".
  EXPECT_EQ(global_list->name, "VER");  // newest first
  EXPECT_EQ(global_list->type, 'S');

  globals("VER,S,1,2\n");
  EXPECT_EQ(get_global("VER").value_or("?"), "1,2");
  unload_help_global_file();
  EXPECT_EQ(global_list, nullptr);
  fs::remove(dir / "HELP.GLB");
  load_help_global_file();  // no file: no globals, no error
  EXPECT_EQ(global_list, nullptr);
}

// ---- the link chain -------------------------------------------------------------------------

TEST_F(help_files, link_finders) {
  // The nodes stand in reading order: a and b share row 2, and a, c and d share column 5. Only b
  // and e have no quick key.
  destroy_link_chain(start_link);
  create_link_node("a", 2, 5, 3, 'A');
  create_link_node("b", 2, 20, 3, 0);
  create_link_node("c", 3, 5, 3, 'C');
  create_link_node("d", 5, 5, 3, 'A');
  create_link_node("e", 6, 10, 3, 0);
  // Turns a null result into "none", so finds and misses fit in one table.
  auto name = [](link_node* n) { return n ? n->link : std::string("none"); };
  // "position" takes the first node that is at or beyond both coordinates: (3, 6) passes c and d,
  // which are in column 5, and gives e. "find" needs the exact start. "below" and "above" prefer
  // the same column: above c is a, not b, the node just before it. From d there is nothing lower
  // in column 5, so "below" gives e. A start that is no node, such as (4, 0), gives none.
  struct {
    const char* what;
    link_node* (*find)(int, int);
    int y, x;
    const char* expected;
  } cases[] = {
      {"position", position_link_node, 0, 0, "a"},
      {"position", position_link_node, 2, 6, "b"},
      {"position", position_link_node, 3, 6, "e"},
      {"position", position_link_node, 7, 0, "none"},
      {"find", find_link_node, 2, 20, "b"},
      {"find", find_link_node, 2, 21, "none"},
      {"below", find_link_node_below, 2, 5, "c"},
      {"below", find_link_node_below, 3, 5, "d"},
      {"below", find_link_node_below, 5, 5, "e"},
      {"below", find_link_node_below, 6, 10, "none"},
      {"below", find_link_node_below, 4, 0, "none"},
      {"above", find_link_node_above, 5, 5, "c"},
      {"above", find_link_node_above, 3, 5, "a"},
      {"above", find_link_node_above, 2, 20, "a"},
      {"above", find_link_node_above, 2, 5, "none"},
      {"above", find_link_node_above, 6, 10, "d"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(name(c.find(c.y, c.x)), c.expected) << c.what << " " << c.y << "," << c.x;
  // Both a and d have the key 'A'; the first in the chain wins.
  EXPECT_EQ(name(quick_key_link_node('A')), "a");
  EXPECT_EQ(name(quick_key_link_node('C')), "c");
  EXPECT_EQ(name(quick_key_link_node('Z')), "none");

  // Destroying from c on frees c, d and e and leaves a and b. end_link has to move back to b and
  // its next be cleared, or later walks would run into freed nodes.
  destroy_link_chain(find_link_node(3, 5));
  EXPECT_EQ(name(end_link), "b");
  EXPECT_EQ(end_link->next, nullptr);
  EXPECT_EQ(name(find_link_node_below(2, 20)), "none");
  destroy_link_chain(start_link);
  EXPECT_EQ(start_link, nullptr);
  EXPECT_EQ(end_link, nullptr);
}

// ---- markup ---------------------------------------------------------------------------------

struct markup_case {
  const char* source;  // one chapter line
  const char* shown;   // row 2 from column 1, trailing blanks trimmed
  int column;          // a cell to check the attribute of (0: none)
  int attr;
};

TEST_F(help_files, markup) {
  globals("VER,S,1.2\n");
  // Plain text is 0x17. ^B sets the bright bit and ^K the blink bit, and the lower-case letters
  // clear them. ^R and ^r swap the two colours without those bits: 0x1E becomes 0x61 and 0x9F
  // becomes 0x71. A ^G width pads but does not cut: 6 gives "1.2" and three blanks, -6 puts the
  // blanks first, 2 still gives "1.2". Tabs go to the next multiple of 8, so after "abcd" the X
  // lands in column 9. After a link the earlier colour returns.
  const std::vector<markup_case> cases = {
      {"plain text", "plain text", 1, 0x17},
      {"^A1EText", "Text", 1, 0x1E},
      {"^a1EText", "1EText", 1, 0x17},
      {"^A1e^RX", "X", 1, 0x61},
      {"^A17^BX", "X", 1, 0x1F},
      {"^A1F^bX", "X", 1, 0x17},
      {"^K^kX", "X", 1, 0x17},
      {"^KX", "X", 1, 0x97},
      {"^A9F^rX", "X", 1, 0x71},
      {"^1a^2b^3c^0d", "abcd", 3, 0x7F},
      {"^1a^2b^3c^0d", "abcd", 2, 0x1C},
      {"^1a^2b^3c^0d", "abcd", 4, 0x17},
      {"^AZ1", "1", 1, 0x17},
      {"^A1Zq", "q", 1, 0x17},
      {"^zq", "q", 1, 0x17},
      {"^G6\"VER\"|", "1.2   |", 0, 0},
      {"^G-6\"VER\"|", "   1.2|", 0, 0},
      {"^G\"VER\"|", "1.2|", 0, 0},
      {"^G4\"NONE\"|", "    |", 0, 0},
      {"^G-\"VER\"|", "1.2|", 0, 0},
      {"^G2\"VER\"|", "1.2|", 0, 0},
      {"^G-12x", "x", 0, 0},
      {"a^G\"VER", "a", 0, 0},
      {"^A4F^G-5\"VER\"", "  1.2", 1, 0x4F},
      {"a@@b", "a@b", 0, 0},
      {"x^^y", "x^y", 0, 0},
      {"^C41", "A", 1, 0x17},
      {"^c41", "41", 0, 0},
      {"^C4", "next", 0, 0},  // the line end is the dropped second digit
      {"^Cx41", "41", 0, 0},
      {"@INDEX[!Index of terms] x", "Index of terms x", 14, 0x1E},
      {"@INDEX[!Index of terms] x", "Index of terms x", 16, 0x17},
      {"^A4F@L[link]after", "linkafter", 1, 0x1E},
      {"^A4F@L[link]after", "linkafter", 5, 0x4F},
      {"@X[v^G\"VER\"]", "v1.2", 3, 0x1E},
      {"@X[a@]b^^c^C41^zd@@e]f", "ab^cAd@ef", 0, 0},
      {"@INDEX Index", "", 0, 0},
      {"@X[open to the line end", "open to the line end", 1, 0x1E},
      {"abcd\tX", "abcd    X", 9, 0x17},
      {"abcdefgh\tX", "abcdefgh        X", 17, 0x17},
      {"\tX", "        X", 9, 0x17},
      {"^A4Fab", "ab", 3, 0x17},  // the rest of the row is blanked in the text colour
      {"ab^\ncd", "abcd", 0, 0},
  };
  for (const auto& c : cases) {
    // Clears the last case's picture, so text a case failed to draw cannot come from the one
    // before.
    std::memset(video_buffer, 0, sizeof video_buffer);
    // The second line shows where a case swallows its line end: "next" then moves up to row 2.
    render(std::string(c.source) + "\nnext\n");
    EXPECT_EQ(row_text(2), c.shown) << c.source;
    if (c.column) {
      EXPECT_EQ(attr_at(2, c.column), c.attr) << c.source << " @" << c.column;
    }
  }
}

TEST_F(help_files, rows_end_at_column_78) {
  std::string line;
  for (int i = 0; i < 100; ++i) line += char('0' + i % 10);
  // Column 79 lies just outside the text area, and its character has to survive a line of 100
  // characters.
  put_char(2, 79, 0xB1, 0x17);  // the scroll bar's column
  render(line + "^A4F\nnext\n");
  EXPECT_EQ(screen_text(2, 1, 78), line.substr(0, 78));
  EXPECT_EQ(screen_text(2, 79, 1), "\xB1");
  // Markup beyond the cut is still acted on.
  EXPECT_EQ(row_text(3), "next");
  // The colour change stands behind the 100 characters, far past the cut, yet it holds on the next
  // row: attributes carry over a line end.
  EXPECT_EQ(attr_at(3, 1), 0x4F);
}

TEST_F(help_files, link_nodes_record_what_was_drawn) {
  // The first link starts in column 3 and is 14 wide, up to 16; " and " takes 17 to 21, so the
  // second starts in 22. The last line has 76 dots, which leaves two columns for "cut here" and
  // none for the link behind it.
  render("  @INDEX[!Index of terms] and @FILE_MENU%Open...[open]\n"
         "@HYPE^*[!help]\n"
         "@EMPTY[]x\n" +
         std::string(76, '.') + "@CUT[!cut here] @GONE[!gone]\n");
  // An empty link text still records a width of 1. The quick key is the first letter in upper
  // case, and 0 for a link without the "!".
  struct {
    const char* link;
    int y, x, width, quick;
  } expected[] = {
      {"INDEX", 2, 3, 14, 'I'},  {"FILE_MENU%Open...", 2, 22, 4, 0}, {"HYPE^*", 3, 1, 4, 'H'},
      {"EMPTY", 4, 1, 1, 0},     {"CUT", 5, 77, 2, 'C'},
  };
  link_node* n = start_link;
  for (const auto& e : expected) {
    // Stops the test on a short chain, since the lines below would follow a null pointer.
    ASSERT_NE(n, nullptr) << e.link;
    EXPECT_EQ(n->link, e.link);
    EXPECT_EQ(n->y, e.y) << e.link;
    EXPECT_EQ(n->x, e.x) << e.link;
    EXPECT_EQ(n->width, e.width) << e.link;
    EXPECT_EQ(n->quick_key, e.quick) << e.link;
    n = n->next;
  }
  EXPECT_EQ(n, nullptr) << "a link past the last column was recorded";
  EXPECT_EQ(row_text(4), "x");
  EXPECT_EQ(screen_text(5, 77, 2), "cu");
}

// ---- pages ----------------------------------------------------------------------------------

TEST_F(help_files, pages_scroll_and_start_in_the_text_colour) {
  // The colour is set only at the start of the first line, so whether a page begins there decides
  // the colour of its text.
  std::string text = "^1";
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(100 + i) + "\n";
  write(hlp, "\fLONG\n" + text + "\fNEXT\nnot shown\n");
  show("LONG");
  EXPECT_EQ(row_text(2), "line 100");
  EXPECT_EQ(attr_at(2, 1), 0x1B);
  EXPECT_EQ(row_text(22), "line 120");
  show("LONG", 9);
  EXPECT_EQ(row_text(2), "line 109");
  EXPECT_EQ(attr_at(2, 1), 0x17);
  EXPECT_EQ(row_text(22), "line 129");
  EXPECT_FALSE(screen_contains("not shown"));
}

TEST_F(help_files, a_short_chapter_leaves_no_stale_rows) {
  // JOIN has three lines in the file but fills only two rows, so a renderer that counts rows
  // against lines could run on into the next chapter. TAIL ends with the file instead of a line
  // end, and its last line must still be drawn.
  write(hlp,
        "\fJOIN\none ^\njoined\nlast\n\fNEXT marker\nnext chapter\n"
        "\fTAIL\nlast chapter, no line end");
  struct {
    const char* chapter;
    std::vector<std::string> rows;
  } cases[] = {
      {"JOIN", {"one joined", "last", "", ""}},
      {"TAIL", {"last chapter, no line end", "", ""}},
  };
  for (const auto& c : cases) {
    // Covers the whole text area with a letter and a colour no chapter here uses, so a cell that
    // was not repainted is easy to find.
    put_area(2, 1, 21, 78, 3, 'X', 0x4F);  // what the last page left
    show(c.chapter);
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(row_text(2 + int(i)), c.rows[i]) << c.chapter << " row " << 2 + i;
    // Checks the last expected blank row in the middle, row 5 for JOIN and row 4 for TAIL: the
    // colour must be reset too, not just the letters.
    EXPECT_EQ(attr_at(2 + int(c.rows.size()) - 1, 40), 0x17) << c.chapter;
    EXPECT_FALSE(screen_contains("X")) << c.chapter << "\n" << screen_dump();
  }
}

}  // namespace
