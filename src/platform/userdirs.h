// Where a user's own files live: the XDG base directories. The program's own directory may be
// read-only once installed, so whatever it keeps per user goes here.
#pragma once
#include <string>

// $XDG_CONFIG_HOME/rmp/, else ~/.config/rmp/ ("$HOME" or the password entry's home); ends in "/".
// Empty when no home directory can be found.
std::string user_config_dir();
// $XDG_STATE_HOME/rmp/, else ~/.local/state/rmp/; ends in "/". Empty when no home can be found.
std::string user_state_dir();
// The user's home directory without a trailing "/": $HOME when it is an absolute path, else the
// password entry's. Empty when neither is known.
std::string user_home_dir();
// Creates `dir` and every missing parent with mode 0700. The directory is used only when it is
// the user's own and closed to others, and no one else may swap it: every directory above it is
// the user's or root's, and closed to others or sticky. false and errno set when it cannot be
// made or used, with "DIR: why" in `error`.
bool make_user_dir(const std::string& dir, std::string& error);
bool make_user_dir(const std::string& dir);
