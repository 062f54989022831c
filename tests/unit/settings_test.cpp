// The dial-code validators of the settings record.
#include "model/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stdpanel/panels.h"

namespace {

// Both messages are compared whole with what the validators report, so a change of wording or
// spacing there fails the refused rows here.
const char dial_message[] = "Expecting dial codes <0>-<9>,<A>-<D>,<*>,<#>";
const char decimal_message[] = "Expecting 3 columns decimal codes <0>-<9>";

enum which { ani, self, middle };

struct row {
  which check;
  const char* text;
  // Compared for equality with the validator's return value, so a nonzero result other than 1
  // fails the row.
  int ok;
  const char* after;    // the text after the check (the validators may change it in place)
  const char* message;  // on failure
};

// A refused text can still come back changed: "12e" fails as "12E", while "g" fails as it was. A
// newline ends an ani text, so "12\n34" passes and is left as "12".
const row rows[] = {
    {ani, "", 1, "", nullptr},
    {ani, "0123456789ABCD*#", 1, "0123456789ABCD*#", nullptr},
    {ani, "abcd", 1, "ABCD", nullptr},
    {ani, "12e", 0, "12E", dial_message},
    {ani, "f", 0, "F", dial_message},
    {ani, "E", 0, "E", dial_message},
    {ani, "1 2", 0, "1 2", dial_message},
    {ani, "12\n34", 1, "12", nullptr},
    {ani, "\n", 1, "", nullptr},
    {ani, "123456789012345678901234", 1, "123456789012345678901234", nullptr},
    {ani, "g", 0, "g", dial_message},
    {self, "000", 1, "000", nullptr},
    {self, "987", 1, "987", nullptr},
    {self, "1234", 1, "1234", nullptr},  // only the first three are looked at
    {self, "12", 0, "12", decimal_message},
    {self, "", 0, "", decimal_message},
    {self, "12a", 0, "12a", decimal_message},
    {self, "A12", 0, "A12", decimal_message},
    {middle, "#", 1, "#", nullptr},
    {middle, "*", 1, "*", nullptr},
    {middle, "c", 1, "C", nullptr},
    {middle, "7x", 1, "7x", nullptr},  // only the first character is looked at
    {middle, "e", 0, "E", dial_message},
    {middle, "", 0, "", dial_message},
    {middle, " ", 0, " ", dial_message},
};

TEST(DialCodeValidators, Table) {
  for (const row& r : rows) {
    panel_recorder recorder;
    set_panel_recorder(&recorder);
    // A writable copy, because the validators edit in place and the rows point at string literals.
    // The longest row takes 25 bytes with its terminator; a row of 32 or more characters would
    // overrun the array.
    char text[32];
    std::strcpy(text, r.text);
    const int got = r.check == ani    ? validate_ani_memory(text)
                    : r.check == self ? validate_self_code(text)
                                      : validate_middle_code(text);
    // Detached before the recorder goes out of scope at the end of this pass, so no pointer to a
    // dead object stays installed.
    set_panel_recorder(nullptr);
    EXPECT_EQ(got, r.ok) << '"' << r.text << '"';
    EXPECT_STREQ(text, r.after) << '"' << r.text << '"';
    if (r.ok) {
      EXPECT_TRUE(recorder.errors.empty()) << r.text;
    } else {
      // Exactly one report is expected. The string is built from the row's message, so a row with
      // ok 0 must not leave it null.
      EXPECT_EQ(recorder.errors, std::vector<std::string>{r.message}) << r.text;
    }
  }
}

}  // namespace
