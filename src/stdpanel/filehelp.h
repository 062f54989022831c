// The file prompt: a File field with a history, a two-column list of the files that match the
// current directory and pattern, a Directories list, and the path helpers behind them.
//
// Paths are POSIX paths and keep the case the user typed. A directory is held with a trailing
// "/". In the Directories list the parent is "../", and "/" (the root) and "~/" (the home
// directory) stand where a DOS prompt listed its drives. Patterns keep their DOS meaning: the
// part before the last point and the part after it are matched separately with "*" and "?",
// letter case ignored, so "*.*" lists every file and "*.RMP" every file whose extension is RMP.
#pragma once
#include <string>
#include <vector>

#include "ui/history.h"
#include "ui/tcua.h"

// Room for the longest path the platform takes, with its terminator.
constexpr int file_path_size = 4096;

// Runs the file prompt. `first_field`: 1 the File field, 2 the file list, 3 the Directories list,
// 4-6 the OK, Cancel and Help buttons, 7 the extra button. `name` (file_path_size bytes) holds
// the starting name and receives the chosen path; `pattern` (file_path_size bytes) holds the
// starting pattern, used only when first_field is 1, and receives the final one. An extra key of
// 0 means no extra button. Returns Esc (both buffers untouched), Enter, keypad Enter or the extra
// key; on every result but Esc the chosen path is added to `history`.
key_code file_panel(const char* title, int first_field, char* name, char* pattern,
                    _history_data* history, key_code extra_key, const char* extra_text);

// Applies the user's input (a path, a name, a pattern, a Directories entry, "/", "~/" or "..") to
// `directory` and `pattern` (file_path_size bytes each). 1 when the result is valid, with both
// updated; 0 with both unchanged otherwise, after "Invalid Path Specification", "Invalid Directory
// Specified" or "Path Too Long" (no message when there is no home directory for "~").
int modify_path(char* directory, char* pattern, const char* input);

// Resolves "." and ".." in place in a path that starts with "/" and rewrites it with each
// component followed by "/"; 0 (path unchanged) when ".." would climb above the root.
int normalize_path(char* path);

// The entries of the files matching `pattern_path` (a directory with its trailing "/" followed by
// a pattern), one formatted line each, sorted by name; `names` gets the bare file names in the
// same order. 1 when the directory could be read; 0 with no entries when it does not exist, and
// 0 after "Cannot Read Directory" when it exists but cannot be read.
int load_file_list(const char* pattern_path, std::vector<std::string>& entries,
                   std::vector<std::string>& names);

// The Directories list of `directory`: "../" unless it is the root, each subdirectory as its
// name and "/", sorted by name, then "/" and "~/" (the latter only when there is a home
// directory). 1 when the directory could be read; 0 otherwise, with the parent, root and home
// entries all the same (and after "Cannot Read Directory" when it exists but cannot be read).
int load_dir_list(const char* directory, std::vector<std::string>& entries);

// Free bytes for the user on the file system holding `path`, or -1 when it cannot be told.
long long disk_free(const char* path);

// The formatted list line of one file, as the file list and its information line show it.
std::string file_entry_text(const std::string& name, unsigned long long size, long long mtime,
                            unsigned mode, bool special);

// 1 when `name` matches the DOS-style `pattern`, letter case ignored.
int pattern_matches(const char* pattern, const char* name);
