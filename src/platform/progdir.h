// Where the program lives: its data files (RMP.CFG, TARVOS.HLP, HYPE.HLP, HELP.GLB) lie beside the
// running executable, wherever it was started from.
#pragma once
#include <string>

// Directory of the running executable, ending in "/"; empty (the current directory) when it cannot
// be found. Set once by set_program_dir at start-up.
extern std::string program_dir;

// Sets program_dir from /proc/self/exe, falling back to the directory part of argv0.
void set_program_dir(const char* argv0);

// program_dir followed by filename. Each call overwrites the one result buffer, so the caller uses
// or copies it before the next call.
const char* default_dir(const char* filename);
