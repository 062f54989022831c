// The radio commands of the Radio menu: Read, Write and Information.
#pragma once

void read_all();
void write_all();
void information();
// 1 after showing the capacity warning when the table uses a channel past max_channel, else 0.
int range_error();
