#include "radio/bus.h"

#include "radio/link.h"

namespace {
eeprom_bus* chosen = nullptr;  // null: the writer link
}

eeprom_bus& radio_bus() { return chosen ? *chosen : writer_link(); }

void use_radio_bus(eeprom_bus* bus) { chosen = bus; }

uint8_t device_address(unsigned addr) { return uint8_t(0xA0 | ((addr >> 7) & 0x0E)); }
