// For tests: a call made between looking at a file and opening it, where a hostile user racing
// the program would swap the name.
#pragma once
#include <string>

// `hook` (null for none) is called with the path about to be opened.
void safe_open_set_race_hook(void (*hook)(const std::string& path));
