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

// What a probe of the eight addresses from `first` found, in words, `answered` saying which did.
std::string probe_answers(const bool answered[8], uint8_t first);

// The USB programmers plugged in, one a line after the adapters: its label, KIND:PATH as --i2c
// takes it, its serial number ("-" for none) and, when probed at `khz`, whether a 24C16 answers
// at 0x50-0x57. A CH341A in its serial mode is listed with what to do. Returns 0.
int list_programmers(bool probe, unsigned khz, std::FILE* out);

// Prints the listing to `out`; the adapters come from SYSFS/class/i2c-dev, the chips from
// SYSFS/bus/gpio/devices. Returns the exit
// status, 0: finding nothing is an answer too.
int list_ports(const std::vector<parallel_port_info>& parallel, const std::string& sysfs,
               bool probe, uint8_t first, std::FILE* out);
