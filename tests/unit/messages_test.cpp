// The program's messages: each module keeps them in a table (a namespace whose name ends in
// "_messages"), and the help's list of messages names every one of them, so that a user who
// reads one on the screen or the command line finds its cause and what to do. The tables are
// read from the sources, so that a module's new table is checked as soon as it is there; a
// message written straight into a call, past the tables, fails here too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/message.h"

namespace fs = std::filesystem;

namespace {

const fs::path source_dir = fs::path(RMP_SOURCE_DIR);

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---- the sources -------------------------------------------------------------------------------

// A source file's text with its comments blanked (string and character literals kept), so that
// neither a quote in a comment nor a brace in a string misleads what follows.
std::string without_comments(const std::string& s) {
  std::string out = s;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"' || s[i] == '\'') {
      const char q = s[i];
      for (++i; i < s.size() && s[i] != q; ++i)
        if (s[i] == '\\') ++i;
    } else if (s.compare(i, 2, "//") == 0) {
      for (; i < s.size() && s[i] != '\n'; ++i) out[i] = ' ';
    } else if (s.compare(i, 2, "/*") == 0) {
      const size_t end = std::min(s.find("*/", i + 2), s.size() - 2) + 2;
      for (; i < end; ++i)
        if (s[i] != '\n') out[i] = ' ';
      --i;
    }
  }
  return out;
}

// The string literal starting at s[i] (a quote), its escapes decoded; i ends past it.
std::string literal_at(const std::string& s, size_t& i) {
  std::string text;
  for (++i; i < s.size() && s[i] != '"'; ++i) {
    if (s[i] != '\\') {
      text += s[i];
      continue;
    }
    const char e = s[++i];
    if (e == 'n') text += '\n';
    else if (e == 't') text += '\t';
    else if (e == 'x') {
      size_t used = 0;
      text += char(std::stoi(s.substr(i + 1, 2), &used, 16));
      i += used;
    } else text += e;
  }
  ++i;
  return text;
}

struct message {
  std::string where;  // file and constant, for the failure
  std::string text;
};

// Every constant of every message table in `file`: the literals of one declaration joined.
std::vector<message> tables_of(const fs::path& file) {
  const std::string s = without_comments(read_text(file));
  const std::string name = fs::relative(file, source_dir).string();
  std::vector<message> found;
  static const std::regex opening(R"(namespace\s+(\w+_messages)\s*\{)");
  for (std::sregex_iterator m(s.begin(), s.end(), opening), end; m != end; ++m) {
    size_t i = size_t(m->position() + m->length());
    int depth = 1;
    message current{name + " " + (*m)[1].str(), ""};
    std::string declared;
    bool any = false;
    while (i < s.size() && depth > 0) {
      const char c = s[i];
      if (c == '"') {
        current.text += literal_at(s, i);
        any = true;
        continue;
      }
      if (c == '{') ++depth;
      if (c == '}') --depth;
      if (c == ';') {
        if (any) found.push_back({current.where + "::" + declared, current.text});
        current.text.clear();
        declared.clear();
        any = false;
      } else if (!any && (std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
        if (i > 0 && !std::isalnum(static_cast<unsigned char>(s[i - 1])) && s[i - 1] != '_')
          declared.clear();
        declared += c;
      }
      ++i;
    }
  }
  return found;
}

std::vector<fs::path> source_files() {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(source_dir / "src"))
    if (e.is_regular_file() && (e.path().extension() == ".cpp" || e.path().extension() == ".h"))
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<message> all_messages() {
  std::vector<message> all;
  for (const fs::path& f : source_files()) {
    std::vector<message> t = tables_of(f);
    all.insert(all.end(), t.begin(), t.end());
  }
  return all;
}

// The words of a message that are the same every time: the parts between its placeholders
// ("%s", "%d", "%3.3d", "%02X"), each trimmed, and only those with something to read.
std::vector<std::string> fixed_parts(const std::string& text) {
  static const std::regex placeholder(R"(%[-+ #0]*[0-9]*(\.[0-9]+)?[sdiuxX])");
  std::vector<std::string> parts;
  std::sregex_token_iterator it(text.begin(), text.end(), placeholder, -1), end;
  for (; it != end; ++it) {
    std::string p = *it;
    const size_t a = p.find_first_not_of(" ");
    if (a == std::string::npos) continue;
    p = p.substr(a, p.find_last_not_of(" ") - a + 1);
    if (std::count_if(p.begin(), p.end(), [](char c) { return std::isalpha(uint8_t(c)); }) >= 3)
      parts.push_back(p);
  }
  return parts;
}

// ---- the help ----------------------------------------------------------------------------------

// A chapter's text as the viewer shows it, markup dropped (attributes, link targets, the link
// brackets), every run of white space one space, so that a message wrapped over two lines of the
// help still reads as one.
std::string chapter_text(const std::string& file, const std::string& chapter) {
  const std::string help = read_text(source_dir / "data" / file);
  const std::string marker = "\f" + chapter + " ";
  size_t at = help.find(marker);
  if (at == std::string::npos) return "";
  at = help.find('\n', at) + 1;
  const std::string text = help.substr(at, help.find('\f', at) - at);
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '^' && i + 1 < text.size()) {
      const char e = text[++i];
      if (e == '^') shown += '^';
      else if (e == 'A') i += 2;
      else if (e == 'C') shown += char(std::stoi(text.substr(i + 1, 2), nullptr, 16)), i += 2;
      else if (e == 'G') i = text.find('"', text.find('"', i) + 1);
    } else if (c == '@' && i + 1 < text.size() && text[i + 1] == '@') {
      shown += '@';
      ++i;
    } else if (c == '@') {
      i = text.find('[', i);
      if (i + 1 < text.size() && text[i + 1] == '!') ++i;
    } else if (c == ']') {
      continue;
    } else {
      shown += c;
    }
  }
  std::string out;
  for (char c : shown) {
    const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  return out;
}

// ---- the tests ---------------------------------------------------------------------------------

TEST(message_tables, are_found_in_every_layer) {
  const std::vector<message> all = all_messages();
  // A parser that lost a whole layer's tables would pass everything below.
  for (const char* layer : {"src/platform/", "src/radio/", "src/files/", "src/model/",
                            "src/stdpanel/", "src/help/", "src/app/", "src/sim/"})
    EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                            [&](const message& m) { return m.where.starts_with(layer); }))
        << "no message table under " << layer;
  // Joined literals and escapes read as the program shows them.
  auto text_of = [&](const std::string& where) {
    for (const message& m : all)
      if (m.where == where) return m.text;
    return std::string("(not found)");
  };
  EXPECT_EQ(text_of("src/model/frequency.cpp frequency_messages::offset_form"),
            "Expecting \"+\",\"-\",\" \"<digit><digit>.<digit><digit><digit><digit>");
  EXPECT_EQ(text_of("src/radio/hand_power.cpp hand_power_messages::switch_on"),
            "%s Cannot Switch the Radio On: Switch It On Now");
}

TEST(message_tables, every_message_is_in_the_help) {
  const std::string list = chapter_text("TARVOS.HLP", "MESSAGES");
  ASSERT_GT(list.size(), 1000u) << "no MESSAGES chapter in TARVOS.HLP";
  for (const message& m : all_messages()) {
    const std::vector<std::string> parts = fixed_parts(m.text);
    EXPECT_FALSE(parts.empty()) << m.where << ": nothing to look up in \"" << m.text << "\"";
    for (const std::string& p : parts)
      EXPECT_NE(list.find(p), std::string::npos)
          << m.where << ": \"" << p << "\" (of \"" << m.text << "\") is not in the help's "
          << "list of messages";
  }
}

// A message in a call's own literal would escape the tables, and so the help.
TEST(message_tables, no_message_is_written_past_them) {
  static const std::regex direct(
      R"(\b(error_panel|instruction_panel|diagnostic_error|message|say)\s*\(([^;()]*,\s*)?")");
  for (const fs::path& f : source_files()) {
    const std::string s = without_comments(read_text(f));
    for (std::sregex_iterator m(s.begin(), s.end(), direct), end; m != end; ++m) {
      const long line = std::count(s.begin(), s.begin() + m->position(), '\n') + 1;
      ADD_FAILURE() << fs::relative(f, source_dir).string() << ":" << line << ": "
                    << m->str() << "... is not in a message table";
    }
  }
}

TEST(message_fill, puts_the_parts_in_order) {
  struct {
    const char* text;
    std::vector<std::string_view> parts;
    const char* filled;
  } cases[] = {
      {"LPT%s: No Port Named %s", {"2", "parport1"}, "LPT2: No Port Named parport1"},
      {"Invalid Data; Channel %d", {"17"}, "Invalid Data; Channel 17"},
      {"no placeholder", {}, "no placeholder"},
      {"%s", {"alone"}, "alone"},
      {"short of parts: %s and %s", {"one"}, "short of parts: one and "},
      {"more parts than places %s", {"a", "b"}, "more parts than places a"},
      // Not a placeholder: a percent sign the message itself holds.
      {"Special characters %,^,! and @", {"x"}, "Special characters %,^,! and @"},
      {"ends in %", {"x"}, "ends in %"},
  };
  for (const auto& c : cases) {
    std::string filled;
    switch (c.parts.size()) {
      case 0: filled = message_fill(c.text, {}); break;
      case 1: filled = message_fill(c.text, {c.parts[0]}); break;
      default: filled = message_fill(c.text, {c.parts[0], c.parts[1]}); break;
    }
    EXPECT_EQ(filled, c.filled) << c.text;
  }
}

TEST(message_matches, tells_a_filled_message_from_another) {
  struct {
    const char* message;
    const char* text;
    bool matches;
  } cases[] = {
      {"Printer Port LPT%s Not Found", "Printer Port LPT1 Not Found", true},
      {"Printer Port LPT%s Not Found", "Printer Port LPT1 Not Found (again)", false},
      {"Printer Port LPT%s Not Found", "The Printer Port LPT1 Not Found", false},
      {"LPT%s: No Port Named %s", "LPT3: No Port Named /dev/parport7", true},
      {"LPT%s: No Port Named %s", "LPT3: Port Named parport0", false},
      {"%s: No Such I2C Adapter (Is the i2c-dev Module Loaded?)",
       "/dev/i2c-9: No Such I2C Adapter (Is the i2c-dev Module Loaded?)", true},
      {"%s: No Such I2C Adapter (Is the i2c-dev Module Loaded?)",
       "/dev/i2c-9: No Acknowledge from the Radio's Memory", false},
      {"The Unit is Not Responding", "The Unit is Not Responding", true},
      {"The Unit is Not Responding", "The Unit is Not Responding!", false},
      // The start and the end must not overlap in a text too short for both.
      {"ab%sba", "aba", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(message_matches(c.message, c.text), c.matches) << c.message << " / " << c.text;
}

}  // namespace
