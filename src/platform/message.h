// The program's messages are kept, module by module, in tables: a namespace whose name ends in
// "_messages", holding one constant per message. A message that carries a number, a name or a
// cause holds "%s" (or, for diagnostic_error, "%d") where that goes; the words around it are the
// same every time, and they are what the help's list of messages is looked up by.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

// `text` with each "%s" or "%d" replaced by the next of `parts`, in order. A placeholder without a
// part is left out; a part without a placeholder is dropped.
std::string message_fill(std::string_view text, std::initializer_list<std::string_view> parts);

// True when `text` is `message` with something in place of each placeholder: the fixed parts
// appear in order, the first at the start and the last at the end.
bool message_matches(std::string_view message, std::string_view text);
