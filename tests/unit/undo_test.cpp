// The undo history over the table's range edits, the clipboard and the settings: random edit
// sequences taken back and put back again, the saved state, the step limit and what a step costs.
#include "model/undo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "model/channel.h"
#include "model/clipboard.h"
#include "model/guard.h"
#include "model/settings.h"
#include "model/table_edit.h"

namespace {

// A row for channel `number` with a frequency picked by `k`.
std::string some_row(int number, unsigned k) {
  char frequency[12];
  std::snprintf(frequency, sizeof frequency, "%03u.%02u00", 130 + k % 40, k % 100);
  char row[channel_row_size];
  merge_channel(row, number, frequency, 1 + int(k % 4), " 00.6000", 1, 1 + int(k % 3),
                1 + int(k % tone_count));
  return row;
}

struct state {
  std::vector<std::string> table;
  std::string settings;
  std::string name;
  bool operator==(const state&) const = default;
};

struct undo_fixture : testing::Test {
  headless_session session;  // refusals show their message on it
  std::string name = "A.RMP";

  void SetUp() override {
    new_channel_list();
    reset_radio_settings();
    clear_clipboard();
    clear_undo_history(name.c_str());
  }
  state now() const { return {channel_rows(), settings_text(), name}; }

  // One random command, as the main window runs it: between change_begins and change_ends. True
  // when it loaded or saved a file, so that the file now holds the table as it stands.
  bool random_command(std::mt19937& rng) {
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    change_begins(name.c_str());
    const int a = pick(channel_count), b = pick(channel_count);
    const int first = std::min(a, b), last = std::min(std::max(a, b), first + pick(30));
    bool file = false;
    switch (pick(13)) {
      case 0: replace_channel(a, some_row(a, unsigned(rng())).c_str()); is_saved = 0; break;
      case 1: blank_channels(first, last); break;
      case 2:
        if (is_blank_channel(channel_list[channel_count - 1])) insert_channel(a);
        break;
      case 3: delete_channels(first, last); break;
      case 4: move_channels(first, last, pick(2) ? 1 : -1); break;
      case 5: copy_channels(first, last); break;
      case 6:
        if (clipboard_size() && a + clipboard_size() <= channel_count) paste_channels(a);
        break;
      case 7:  // a settings panel's OK
        tot = 1 + pick(tot_codes);
        std::snprintf(ani_memory, sizeof ani_memory, "%u", unsigned(rng() % 100000));
        is_saved = 0;
        break;
      case 8:  // a whole new table, as Open makes it
        for (int n = 0; n < channel_count; ++n)
          replace_channel(n, some_row(n, unsigned(rng())).c_str());
        if (pick(2)) name = "B" + std::to_string(pick(3)) + ".RMP";
        is_saved = 1;
        remember_settings();
        file = true;
        break;
      case 9:  // the LCD display or protect panel's OK: the table stays as saved as it was
        if (pick(2))
          lcd_display = lcd_display == 1 ? 2 : 1;
        else
          write_protect = write_protect == 1 ? 2 : 1;
        break;
      case 10:  // File New: the name stays, the table is empty and saved
        new_channel_list();
        break;
      case 11:  // a radio Read: a table and settings of the radio's, unsaved
        for (int n = 0; n < channel_count; n += 1 + pick(20))
          replace_channel(n, some_row(n, unsigned(rng())).c_str());
        tot = 1 + pick(tot_codes);
        remember_settings();
        is_saved = 0;
        break;
      default:  // a save
        is_saved = 1;
        remember_settings();
        file = true;
        break;
    }
    change_ends(name.c_str());
    return file;
  }
};

TEST_F(undo_fixture, RandomEditsUndoneGiveBackTheTableAndRedoneTheLastOne) {
  std::mt19937 rng(20261224);
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Start from a table of its own each round.
    for (int i = 0; i < 12; ++i) random_command(rng);
    clear_undo_history(name.c_str());
    const state first = now();
    std::vector<state> states{first};
    // For each name, the states where is_saved must be 1 again: the one its file holds, and
    // those reached from there by changes that left the table saved (New, LCD display, protect).
    std::map<std::string, std::set<size_t>> saved_states;
    if (is_saved) saved_states[name] = {0};
    const int commands = 1 + int(rng() % 25);
    for (int i = 0; i < commands; ++i) {
      const bool file = random_command(rng);
      if (now() != states.back()) states.push_back(now());
      if (!is_saved) continue;
      if (file)
        saved_states[name] = {states.size() - 1};
      else
        saved_states[name].insert(states.size() - 1);
    }
    auto saved_at = [&](size_t k) {
      const auto f = saved_states.find(states[k].name);
      return f != saved_states.end() && f->second.count(k) ? 1 : 0;
    };
    ASSERT_EQ(undo_steps(), int(states.size()) - 1) << "one step per command that changed something";
    for (size_t k = states.size() - 1; k-- > 0;) {
      ASSERT_EQ(undo_change(name), 1);
      ASSERT_EQ(now(), states[k]) << "after undoing to state " << k;
      ASSERT_EQ(is_saved, saved_at(k)) << "after undoing to state " << k;
    }
    EXPECT_EQ(undo_change(name), 0) << "nothing more to undo";
    EXPECT_EQ(now(), first);
    for (size_t k = 1; k < states.size(); ++k) {
      ASSERT_EQ(redo_change(name), 1);
      ASSERT_EQ(now(), states[k]) << "after redoing to state " << k;
      ASSERT_EQ(is_saved, saved_at(k)) << "after redoing to state " << k;
    }
    EXPECT_EQ(redo_change(name), 0);
  }
}

TEST_F(undo_fixture, IsSavedOnlyWhereTheFileStillHoldsTheTable) {
  // Each line: what is done, then is_saved afterwards.
  auto edit = [&](int n) {
    change_begins(name.c_str());
    replace_channel(n, some_row(n, unsigned(n)).c_str());
    is_saved = 0;
    change_ends(name.c_str());
  };
  auto save = [&] {
    change_begins(name.c_str());
    is_saved = 1;
    remember_settings();
    change_ends(name.c_str());
  };
  ASSERT_EQ(is_saved, 1);
  edit(1);
  EXPECT_EQ(is_saved, 0);
  undo_change(name);
  EXPECT_EQ(is_saved, 1) << "back to the table as opened";
  redo_change(name);
  EXPECT_EQ(is_saved, 0);
  save();
  edit(2);
  undo_change(name);
  EXPECT_EQ(is_saved, 1) << "back to the table as saved";
  undo_change(name);
  EXPECT_EQ(is_saved, 0) << "the file no longer holds the table as opened";
  edit(3);  // a new branch: the saved state can no longer be reached
  undo_change(name);
  EXPECT_EQ(is_saved, 0);
}

TEST_F(undo_fixture, NothingChangedIsNoStepAndUndoWithoutStepsDoesNothing) {
  const state first = now();
  EXPECT_EQ(undo_change(name), 0);
  EXPECT_EQ(redo_change(name), 0);
  change_begins(name.c_str());
  blank_channels(0, 199);  // all blank already
  move_channels(0, 3, -1);  // at the top: nothing moves
  change_ends(name.c_str());
  EXPECT_EQ(undo_steps(), 0);
  change_begins(name.c_str());
  name = "OTHER.RMP";  // a new name alone, as Save As gives
  change_ends(name.c_str());
  EXPECT_EQ(undo_steps(), 0);
  name = first.name;
  EXPECT_EQ(now(), first);
}

TEST_F(undo_fixture, TheOldestStepsGoPastTheLimit) {
  for (int i = 0; i < undo_limit + 50; ++i) {
    change_begins(name.c_str());
    replace_channel(i % channel_count, some_row(i % channel_count, unsigned(i)).c_str());
    change_ends(name.c_str());
  }
  EXPECT_EQ(undo_steps(), undo_limit);
  std::string n = name;
  for (int i = 0; i < undo_limit; ++i) ASSERT_EQ(undo_change(n), 1);
  EXPECT_EQ(undo_change(n), 0);
  // What is left is the table after the first 50 edits.
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(channel_rows()[size_t(i)], some_row(i, unsigned(i))) << "channel " << i;
  char blank[channel_row_size];
  make_blank_channel(blank, 50);
  EXPECT_EQ(channel_rows()[50], blank) << "channel 50 was edited only later";
}

TEST_F(undo_fixture, AStepOfTheWholeTableCostsOneTable) {
  const size_t empty = undo_memory();
  change_begins(name.c_str());
  for (int n = 0; n < channel_count; ++n) replace_channel(n, some_row(n, unsigned(n)).c_str());
  change_ends(name.c_str());
  const size_t one_table = size_t(channel_count) * channel_row_length;
  EXPECT_LE(undo_memory() - empty, one_table + 1024);
  std::string n = name;
  undo_change(n);  // the step now holds the table to redo: the same cost
  EXPECT_LE(undo_memory() - empty, one_table + 1024);
}

}  // namespace
