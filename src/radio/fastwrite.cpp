#include "radio/fastwrite.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/message.h"
#include "model/channel.h"
#include "radio/dtmfcode.h"
#include "radio/eeprom.h"
#include "radio/pagewrite.h"
#include "radio/progress.h"
#include "radio/seqread.h"
#include "stdpanel/panels.h"

namespace {

constexpr unsigned channels_address = 176;  // channel 0's block

// The parts of the EEPROM a Write puts, in the order it puts them.
enum class part { info, dtmf, channels };
struct area {
  part what;
  unsigned first, end;
};

std::vector<area> write_areas(int channels) {
  return {{part::info, info_block_address, info_block_address + sizeof(info_block_record)},
          {part::dtmf, dtmf_info_block_address,
           dtmf_info_block_address + sizeof(dtmf_info_block_record)},
          {part::channels, channels_address,
           channels_address + channel_block_size * unsigned(channels)}};
}

// One stretch of a page to write: [first, end) inside one 16-byte page and one area.
struct page {
  part what;
  unsigned first, end;
};

// The stretches whose target differs from what the radio holds, in the order of the Write.
std::vector<page> changed_pages(const eeprom_image& current, const eeprom_image& target,
                                int channels) {
  std::vector<page> pages;
  for (const area& a : write_areas(channels))
    for (unsigned p = a.first; p < a.end;) {
      const unsigned end = std::min(a.end, (p / page_size + 1) * page_size);
      if (std::memcmp(&current[p], &target[p], end - p) != 0) pages.push_back({a.what, p, end});
      p = end;
    }
  return pages;
}

// One page written, its write cycle waited for by polling, and read back into `back`.
enum class page_outcome {
  verified,    // the radio holds the page
  differs,     // read back, and some byte is not what was written
  unanswered,  // a missing acknowledge, or a write cycle that did not end in time
};

// [first, end) lies in one page.
page_outcome write_page(const eeprom_image& target, unsigned first, unsigned end, uint8_t* back) {
  const unsigned len = end - first;
  if (!page_cycle(&target[first], first, len, back)) return page_outcome::unanswered;
  return std::memcmp(back, &target[first], len) == 0 ? page_outcome::verified
                                                     : page_outcome::differs;
}

// The page once more byte by byte the compatible way; a channel page channel by channel, so that
// a failure names its channel. When the page was read back, a channel block it shows right is
// left as it is. false after the compatible Write's message for the block.
// `message` gets the text shown.
bool rewritten_bytewise(const eeprom_image& target, const page& p, const uint8_t* back,
                        bool read_back, std::string& message) {
  switch (p.what) {
    case part::info:
      if (block_write(&target[p.first], p.first, p.end - p.first)) return true;
      message = eeprom_messages::info_write_failed;
      error_panel(message.c_str());
      return false;
    case part::dtmf:
      if (block_write(&target[p.first], p.first, p.end - p.first)) return true;
      message = eeprom_messages::dtmf_write_failed;
      error_panel(message.c_str());
      return false;
    case part::channels:
      for (unsigned a = p.first; a < p.end; a += channel_block_size) {
        if (read_back && std::memcmp(back + (a - p.first), &target[a], channel_block_size) == 0)
          continue;
        if (!block_write(&target[a], a, channel_block_size)) {
          const int channel = int((a - channels_address) / channel_block_size);
          message = message_fill(eeprom_messages::write_failed, {std::to_string(channel)});
          diagnostic_error(eeprom_messages::write_failed, channel);
          return false;
        }
      }
      return true;
  }
  return false;
}

// The first channel of a channel page whose block changes: the one the progress line names.
int first_changed_channel(const eeprom_image& current, const eeprom_image& target,
                          const page& p) {
  unsigned a = p.first;
  while (a + channel_block_size < p.end &&
         std::memcmp(&current[a], &target[a], channel_block_size) == 0)
    a += channel_block_size;
  return int((a - channels_address) / channel_block_size);
}

}  // namespace

eeprom_image plan_write(const eeprom_image& current) {
  // The codecs work on the global blocks; they are borrowed and given back unchanged.
  const info_block_record saved_info = info_block;
  const dtmf_info_block_record saved_dtmf = dtmf_info_block;
  eeprom_image target = current;

  std::memcpy(&info_block, &current[info_block_address], sizeof info_block);
  encode_info_settings();
  std::memcpy(&target[info_block_address], &info_block, sizeof info_block);
  std::memcpy(&dtmf_info_block, &current[dtmf_info_block_address], sizeof dtmf_info_block);
  encode_dtmf_settings();
  std::memcpy(&target[dtmf_info_block_address], &dtmf_info_block, sizeof dtmf_info_block);
  const int channels = capacity(current[6], current[7]);
  for (int n = 0; n < channels; ++n) encode_channel(channel_list[n], &target[calc_addr(n)]);

  info_block = saved_info;
  dtmf_info_block = saved_dtmf;
  return target;
}

fast_write_result fast_write(const eeprom_image& current, progress_sink& progress) {
  fast_write_result r;
  const int channels = max_channel;
  const eeprom_image target = plan_write(current);
  const std::vector<page> pages = changed_pages(current, target, channels);
  const int channel_pages = int(std::count_if(
      pages.begin(), pages.end(), [](const page& p) { return p.what == part::channels; }));

  // The stages of the compatible Write, so that a fault shows under the stage it happened in.
  progress.phase(radio_phase::blocks);
  bool writing_channels = false;
  auto channels_begin = [&] {
    if (writing_channels) return;
    writing_channels = true;
    progress.phase(radio_phase::writing);
  };
  int done = 0;
  for (const page& p : pages) {
    if (p.what == part::channels) channels_begin();
    // A stop is taken between pages, where every page so far is verified.
    if (progress.stop_requested()) {
      r.outcome = fast_write_outcome::stopped;
      return r;
    }
    if (p.what == part::channels) progress.item(first_changed_channel(current, target, p));
    uint8_t back[page_size];
    const page_outcome outcome = write_page(target, p.first, p.end, back);
    r.written = true;
    if (outcome != page_outcome::verified &&
        !rewritten_bytewise(target, p, back, outcome == page_outcome::differs, r.message))
      return r;
    if (p.what == part::channels) {
      r.last_verified = int((p.end - channels_address) / channel_block_size) - 1;
      progress.done(++done, channel_pages);
    }
  }
  channels_begin();
  if (channel_pages == 0) progress.done(0, 0);  // no channel to change: done at once
  r.outcome = fast_write_outcome::done;
  return r;
}

fast_write_result fast_restore(const eeprom_image& current, const eeprom_image& target,
                               progress_sink& progress) {
  fast_write_result r;
  int differing = 0;
  for (unsigned a = 0; a < current.size(); ++a) differing += current[a] != target[a];

  int done = 0;
  for (unsigned first = 0; first < current.size(); first += page_size) {
    const unsigned end = first + page_size;
    unsigned changed_from = first;
    while (changed_from < end && current[changed_from] == target[changed_from]) ++changed_from;
    if (changed_from == end) continue;
    if (progress.stop_requested()) {
      r.outcome = fast_write_outcome::stopped;
      return r;
    }
    progress.item(int(changed_from));
    uint8_t back[page_size];
    const page_outcome outcome = write_page(target, first, end, back);
    r.written = true;
    if (outcome != page_outcome::verified) {
      // The bytes that differ first, in order, so that a radio gone silent is named at the byte
      // the compatible restore names. A page that was not read back may have been stored wrong
      // where it was already right, so those bytes follow.
      const bool read_back = outcome == page_outcome::differs;
      for (int pass = 0; pass < 2; ++pass)
        for (unsigned a = first; a < end; ++a) {
          const bool needed = pass == 0 ? current[a] != target[a] : current[a] == target[a];
          if (!needed || (read_back && back[a - first] == target[a])) continue;
          if (!block_write(&target[a], a, 1)) {
            r.message = message_fill(eeprom_messages::restore_failed, {std::to_string(a)});
            return r;
          }
        }
    }
    for (unsigned a = first; a < end; ++a) done += current[a] != target[a];
    progress.done(done, differing);
  }
  r.outcome = fast_write_outcome::done;
  return r;
}
