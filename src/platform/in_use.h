// The words for an interface that another program holds. Every interface claims what it drives
// for a whole command and refuses a second program the same way, whatever it is claimed by (a
// port's exclusive claim, a lock on an adapter's device, a USB interface's claim).
#pragma once
#include <string>

// "WHAT In Use by Another Program", WHAT being the interface as its messages name it ("I2C-7",
// "LPT1: Port").
std::string in_use_message(const std::string& what);
