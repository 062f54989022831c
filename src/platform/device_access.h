// What the device files the program opens (an I2C adapter, a GPIO chip) are, and what a user is
// told who may not open one: the words are the same whichever device it is.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <string>

// "a regular file", "a directory", "a FIFO" ... for a path that is not the device it should be.
std::string file_kind(mode_t mode);

// "PATH: Permission Denied (Group G: adduser USER G)". G is the device's own group when it gives
// its group read and write access, else `usual_group`, the one the distribution's udev rules give
// such devices. The user's own name stands in the advice, whatever the path's length ("USER" for
// an account without one).
std::string permission_denied(const std::string& path, const struct stat& st,
                              const std::string& usual_group);
