// rmp --list-ports [--probe]: the parallel ports LPT1-LPT3 map to, the I2C adapters the kernel
// offers and its GPIO chips, one a line, tab-separated: LPTn, device, port name; I2C-N, device,
// adapter name and, when probed, whether a 24C16 answers at its eight addresses; gpiochipN (the
// CHIP of --power-gpio), device, the chip's label and its number of lines, or why it could not be
// opened.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/port.h"

// What a probe of the adapter at `device` found, in words: a 24C16 (every one of the eight
// addresses from `first` acknowledged), nothing, some of them only, or why it could not ask.
std::string probe_adapter(const std::string& device, uint8_t first);

// Prints the listing to `out`; the adapters come from SYSFS/class/i2c-dev, the chips from
// SYSFS/bus/gpio/devices. Returns the exit
// status, 0: finding nothing is an answer too.
int list_ports(const std::vector<parallel_port_info>& parallel, const std::string& sysfs,
               bool probe, uint8_t first, std::FILE* out);
