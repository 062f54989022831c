// Critical key lists, key-list membership and the case-insensitive prefix search.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "ui/window.h"

key_code* critical_key_list = nullptr;
int critical_key_count = 0;

void set_critical_key_list(const key_code* keys, int count) {
  // The previous copy is not released: the dialog that opened over it holds it.
  if (count > 0) {
    auto* copy = static_cast<key_code*>(std::malloc(sizeof(key_code) * count));
    if (!copy) tcua_assertfail("TALVERN SAA/CUA Library", "MISC", 32);
    std::memcpy(copy, keys, sizeof(key_code) * count);
    critical_key_list = copy;
    critical_key_count = count;
  } else {
    critical_key_list = nullptr;
    critical_key_count = 0;
  }
}

void clear_critical_key_list() {
  std::free(critical_key_list);
  critical_key_list = nullptr;
  critical_key_count = 0;
}

int is_member(key_code key, const key_code* keys, int count) {
  for (int i = 0; i < count; ++i)
    if (keys[i] == key) return i + 1;
  return 0;
}

int find_prefix(const char* prefix, const char* const* list, int count) {
  size_t n = std::strlen(prefix);
  for (int i = 0; i < count; ++i)
    if (list[i] && strncasecmp(list[i], prefix, n) == 0) return i + 1;
  return 0;
}
