// The help files that ship with the program: every context the program asks the viewer for, and
// every link on every page of TARVOS.HLP and HYPE.HLP, names a file that opens, a chapter it
// holds and, where it has one, a search text that chapter contains. The menus' contexts are taken
// from the menus themselves, by pressing F1 on each item.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "help/mischelp.h"
#include "help/puthelp.h"
#include "menus/menu.h"
#include "menus/menu_commands.h"
#include "menus/panels.h"
#include "ui/tcua.h"
#include "platform/keys.h"

namespace {

const std::string data_dir = std::string(RMP_SOURCE_DIR) + "/data/";

std::vector<std::string> asked;  // contexts the program passed to the viewer

struct shipped_help : ::testing::Test {
  headless_session session;

  void SetUp() override {
    std::snprintf(help_file, sizeof help_file, "%s", (data_dir + "TARVOS.HLP").c_str());
    std::snprintf(help_global_file, sizeof help_global_file, "%s",
                  (data_dir + "HELP.GLB").c_str());
    load_help_global_file();
    asked.clear();
    menu_commands = {};
    menu_commands.help = [](const char* context) { asked.emplace_back(context); };
  }
  void TearDown() override {
    menu_commands = {};
    unload_help_global_file();
    destroy_link_chain(start_link);
    std::strcpy(help_file, "TALVERN.HLP");
    std::strcpy(help_global_file, "HELP.GLB");
  }

  // Resolves `link` as the viewer does from a page of `path` showing `chapter`: empty when it
  // resolves, else what is wrong. `heading` asks that a search lands on a heading line.
  static std::string resolve(const std::string& link, const std::string& path,
                             const std::string& chapter, bool heading = false) {
    std::string file, name, search, title;
    split_hypertext_link(link.c_str(), file, name, search, path.c_str(), chapter.c_str());
    int32_t offset = 0;
    int lines = 0, found = -1;
    int r = get_help_info(file.c_str(), name.c_str(), search.c_str(), title, offset, lines, found);
    if (r < 0) return "cannot open " + file;
    if (r == 0) return "no chapter " + name + " in " + file;
    if (!search.empty() && found < 0) return "\"" + search + "\" not in " + name;
    if (heading && !search.empty()) {
      put_help(file.c_str(), offset, lines, found);
      if (attr_at(2, 1) != color_data.help_attr_1_color)
        return "\"" + search + "\" first found off its heading: " + screen_text(2, 1, 60);
    }
    return "";
  }
};

// Chapter names of a help file, from its marker lines.
std::vector<std::string> chapters_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] == '\f') names.push_back(line.substr(1, line.find(' ') - 1));
  return names;
}

TEST_F(shipped_help, every_context_the_program_asks_for_resolves) {
  using namespace keys;
  // The menu bar, and F1 on every item of every pull-down (Down wraps round, so going past the
  // last item repeats the first contexts, which the set below drops).
  session.keys({f1, esc});
  dialog_menu_bar(0);
  for (int (*menu)() : {dialog_file_menu, dialog_radio_menu, dialog_options_menu,
                        dialog_help_menu}) {
    for (int i = 0; i < 8; ++i) session.keys({f1, down});
    session.keys({esc});
    menu();
  }
  // Each settings panel's F1, then Esc.
  for (void (*panel)() : {printer_port_panel, lcd_display_panel, write_protect_panel}) {
    session.keys({f1, esc});
    panel();
  }
  for (int (*panel)() : {dtmf_functions_panel, users_functions_panel, other_functions_panel}) {
    session.keys({f1, esc});
    panel();
  }
  ASSERT_EQ(session.keys_left(), 0u);
  std::set<std::string> contexts(asked.begin(), asked.end());
  EXPECT_GE(contexts.size(), 1u + 5 + 3 + 6 + 3 + 6) << "the menus and panels asked too little";

  // The main window, the history list and the viewer's own keys; the channel panel, the file
  // prompt, the import report and the three questions of the confirmation panel.
  for (const char* c : {"", "*", "INDEX", "HYPE^*", "CHANNEL_EDIT", "FILE_PROMPT", "IMPORT_REPORT",
                        "CONFIRM%Channel Table Not Saved.  Are You Sure?",
                        "CONFIRM%Blank Channel?", "CONFIRM%File Exists.  Overwrite?"})
    contexts.insert(c);

  for (const std::string& c : contexts)
    EXPECT_EQ(resolve(c, help_file, "*", true), "") << "context " << c;
}

TEST_F(shipped_help, every_link_on_every_page_resolves) {
  int links = 0;
  for (const char* name : {"TARVOS.HLP", "HYPE.HLP"}) {
    const std::string path = data_dir + name;
    const std::vector<std::string> chapters = chapters_of(path);
    ASSERT_FALSE(chapters.empty()) << path;
    for (const std::string& chapter : chapters) {
      std::string title;
      int32_t offset = 0;
      int lines = 0, found = -1;
      ASSERT_EQ(get_help_info(path.c_str(), chapter.c_str(), "", title, offset, lines, found), 1)
          << name << " " << chapter;
      EXPECT_FALSE(title.empty()) << name << " " << chapter << " has no title";
      std::set<std::string> targets;
      for (int top = 0; top < lines; top += help_page_rows()) {
        put_help(path.c_str(), offset, lines, top);
        for (link_node* n = start_link; n; n = n->next) targets.insert(n->link);
      }
      for (const std::string& t : targets) {
        ++links;
        EXPECT_EQ(resolve(t, path, chapter), "") << name << " " << chapter << ": link " << t;
      }
    }
  }
  EXPECT_GT(links, 100);
}

TEST_F(shipped_help, the_chapters_the_program_needs_are_there) {
  const std::vector<std::string> chapters = chapters_of(data_dir + "TARVOS.HLP");
  const std::set<std::string> have(chapters.begin(), chapters.end());
  for (const char* c : {"*", "INDEX", "MENU", "FILE_MENU", "RADIO_MENU", "OPTION_MENU",
                        "HELP_MENU", "PRINTER_PORT", "LCD_DISPLAY", "PROTECT", "DTMF_FUNCTION",
                        "USER_FUNCTION", "OTHER_FUNCTION", "CHANNEL_EDIT", "EDITING", "FILE_PROMPT",
                        "CSV_FILES", "IMPORT_REPORT", "CONFIRM"})
    EXPECT_TRUE(have.count(c)) << c;
  EXPECT_EQ(have.size(), chapters.size()) << "a chapter name is used twice";
  EXPECT_EQ(chapters_of(data_dir + "HYPE.HLP").at(0), "*");
}

}  // namespace
