// Bracketed paste: the decoder's start marker, the reader that collects a paste up to its end
// marker however the bytes arrive, and the keys a paste types into a field.
#include "platform/paste.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/keydecode.h"
#include "platform/keys.h"

namespace {

// What a terminal sends for one paste, and what follows it.
std::string bracketed(const std::string& text) {
  return std::string(paste_begin_marker) + text + std::string(paste_end_marker);
}

struct read_result {
  std::string text;
  size_t used = 0;       // bytes of the input after the begin marker that the paste took
  bool ended = false;    // the end marker was found
};

// Feeds the bytes after a begin marker to a reader in pieces cut at the given offsets, leaving
// undone what a piece ends in, the way the terminal backend does.
read_result read_in_pieces(const std::string& after_begin, const std::vector<size_t>& cuts) {
  paste_reader r;
  r.begin();
  std::string pending;
  size_t consumed = 0, from = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(after_begin.size());
  for (size_t end : ends) {
    pending += after_begin.substr(from, end - from);
    from = end;
    bool more = end < after_begin.size();
    size_t n = r.feed(pending, more);
    pending.erase(0, n);
    consumed += n;
    if (!r.active) return {r.text, consumed, true};
  }
  return {r.text, consumed, false};
}

TEST(Paste, TheDecoderTellsAPasteStartFromKeys) {
  decoded_key d = decode_key(std::string(paste_begin_marker) + "abc", true);
  EXPECT_EQ(d.status, decode_status::paste_begin);
  EXPECT_EQ(d.used, paste_begin_marker.size());
  // Cut short it waits for the rest, like any other sequence.
  d = decode_key("\033[200", true);
  EXPECT_EQ(d.status, decode_status::need_more);
  // An end marker with no paste open is consumed and means nothing.
  d = decode_key(std::string(paste_end_marker) + "x", true);
  EXPECT_EQ(d.status, decode_status::ignored);
  EXPECT_EQ(d.used, paste_end_marker.size());
}

TEST(Paste, APasteIsReadWholeHoweverItsBytesAreSplit) {
  struct paste_case {
    const char* what;
    std::string text;       // what was pasted
    std::string collected;  // what the reader keeps of it
  };
  const paste_case cases[] = {
      {"plain text", "145.625", "145.625"},
      {"a line end and a tab", "y\r\n\tz", "y\r\n\tz"},
      {"escape sequences stay text", "\033[A\033OP\033x", "\033[A\033OP\033x"},
      {"a lone Esc at the end", "abc\033", "abc\033"},
      {"a paste inside the paste", bracketed("in") + "out", bracketed("in") + "out"},
      {"a marker's first bytes", "\033[20x\033[2", "\033[20x\033[2"},
      {"NUL bytes and invalid UTF-8", std::string("a\0b\xFF\xC3", 5), std::string("a\0b\xFF\xC3", 5)},
  };
  for (const paste_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string after = c.text + std::string(paste_end_marker) + "q";
    size_t want_used = after.size() - 1;  // everything but the key typed after the paste
    // In one piece, and cut at every byte.
    read_result whole = read_in_pieces(after, {});
    EXPECT_TRUE(whole.ended);
    EXPECT_EQ(whole.text, c.collected);
    EXPECT_EQ(whole.used, want_used);
    for (size_t cut = 1; cut < after.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      read_result r = read_in_pieces(after, {cut});
      ASSERT_TRUE(r.ended);
      ASSERT_EQ(r.text, c.collected);
      ASSERT_EQ(r.used, want_used);
    }
    // One byte at a time.
    std::vector<size_t> every;
    for (size_t i = 1; i < after.size(); ++i) every.push_back(i);
    read_result bytewise = read_in_pieces(after, every);
    EXPECT_TRUE(bytewise.ended);
    EXPECT_EQ(bytewise.text, c.collected);
  }
}

TEST(Paste, SeededRandomPastesSurviveRandomSplits) {
  std::mt19937 rng(2004);
  const char alphabet[] = "ab1.\r\n\033[~02";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    int len = int(rng() % 40);
    for (int i = 0; i < len; ++i) text += alphabet[rng() % (sizeof alphabet - 1)];
    // Random text may hold markers of its own; the reader's answer must only not depend on
    // where the bytes were cut.
    std::string after = text + std::string(paste_end_marker) + std::string(paste_end_marker);
    read_result whole = read_in_pieces(after, {});
    std::vector<size_t> cuts;
    for (size_t i = 1; i < after.size(); ++i)
      if (rng() % 3 == 0) cuts.push_back(i);
    read_result split = read_in_pieces(after, cuts);
    ASSERT_EQ(split.ended, whole.ended) << round;
    ASSERT_EQ(split.text, whole.text) << round;
    ASSERT_EQ(split.used, whole.used) << round;
  }
}

TEST(Paste, APasteWithoutAnEndStopsAtSilenceAndKeepsAtMostTheLimit) {
  // Silence: what came is the paste.
  paste_reader r;
  r.begin();
  EXPECT_EQ(r.feed("abc", true), 3u);
  EXPECT_TRUE(r.active);
  EXPECT_EQ(r.feed("\033[20", true), 0u);  // may be the end marker: wait
  EXPECT_TRUE(r.active);
  EXPECT_EQ(r.feed("\033[20", false), 4u);  // the silence has passed
  EXPECT_FALSE(r.active);
  EXPECT_EQ(r.text, "abc\033[20");

  // 2 MB: the first megabyte is kept, the rest read and dropped up to the end marker.
  std::string big(size_t(2) << 20, 'x');
  for (size_t i = 0; i < big.size(); i += 997) big[i] = 'y';
  paste_reader b;
  b.begin();
  std::string after = big + std::string(paste_end_marker) + "k";
  size_t used = 0;
  for (size_t at = 0; at < after.size() && b.active; at += 4096) {
    std::string piece = after.substr(at, 4096);
    used += b.feed(piece, true);
    ASSERT_EQ(used, std::min(at + piece.size(), after.size() - 1)) << at;
  }
  EXPECT_FALSE(b.active);
  EXPECT_EQ(b.text.size(), paste_limit);
  EXPECT_EQ(b.text, big.substr(0, paste_limit));
}

// A paste that arrives in one read, whatever its size: the text is cut at the limit exactly,
// the whole paste and its end marker are taken, and what follows is left for the keys.
TEST(Paste, APasteInOneReadIsCutAtTheLimitExactly) {
  for (size_t size : {paste_limit - 1, paste_limit, paste_limit + 1, size_t(2) << 20}) {
    SCOPED_TRACE(size);
    std::string text(size, 'x');
    for (size_t i = 0; i < text.size(); i += 991) text[i] = char('a' + i % 26);
    const std::string after = text + std::string(paste_end_marker) + "k";
    paste_reader r;
    r.begin();
    EXPECT_EQ(r.feed(after, true), after.size() - 1) << "the key after the paste was taken";
    EXPECT_FALSE(r.active);
    ASSERT_EQ(r.text.size(), std::min(size, paste_limit));
    EXPECT_EQ(r.text, text.substr(0, paste_limit));
  }
}

TEST(Paste, PastedTextTypesOnlyCharacters) {
  struct keys_case {
    const char* what;
    std::string text;
    std::vector<uint16_t> keys;  // the low bytes of what it types
  };
  const keys_case cases[] = {
      {"a frequency", "145.625", {'1', '4', '5', '.', '6', '2', '5'}},
      {"line ends and tabs dropped", "y\r\n\tn\r", {'y', 'n'}},
      {"escape sequences dropped whole", "a\033[B\033OPb\033xc", {'a', 'b', 'c'}},
      {"NUL and DEL dropped", std::string("1\0" "2\177" "3", 5), {'1', '2', '3'}},
      {"invalid UTF-8 dropped", "a\xFF\xC3z", {'a', 'z'}},
      {"UTF-8 in the code page", "\xC3\xA9", {0x82}},
      {"UTF-8 not in the code page", "\xE2\x82\xAC!", {'!'}},
  };
  for (const keys_case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint16_t> got;
    for (uint16_t k : paste_keys(c.text)) {
      got.push_back(k & 0xFF);
      EXPECT_NE(k, keys::paste);
    }
    EXPECT_EQ(got, c.keys);
  }
}

}  // namespace
