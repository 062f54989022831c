// rmp --convert IN OUT: a channel list from one format to another without the screen. IN is read
// by what it holds (a CSV header line: CSV; anything else: a channel file), OUT is written by its
// name (".csv" in any case: CSV; anything else: a channel file, with the settings the program
// starts with when IN had none). Messages and the lines of IN that were left out or changed go
// to `messages`, one per line.
#pragma once
#include <cstdio>

// The exit status: 0 when OUT was written (lines may have been left out), 1 when IN was refused
// or OUT could not be written; OUT is then as it was (but for a file that had to be written in
// place and could not be put back either, which its message says).
int convert_file(const char* in, const char* out, std::FILE* messages);
