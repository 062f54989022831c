// A settings panel on the headless screen: the radio settings at their defaults, the standard
// panels recorded and answered, and the help contexts the panel asks for kept in help_calls.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "platform/keys.h"
#include "ui/tcua.h"

struct settings_panel_screen : ::testing::Test {
  headless_session session;
  panel_recorder recorder;
  static std::vector<std::string> help_calls;  // every help context, in order

  void SetUp() override;
  void TearDown() override;
  // Appends the keys to the script.
  void type(const std::vector<key_code>& ks);
};

// The keys of typing `s`.
std::vector<key_code> text(const std::string& s);
// One key script after the other.
std::vector<key_code> operator+(std::vector<key_code> a, const std::vector<key_code>& b);
