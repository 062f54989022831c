// The radio commands of the Radio menu: Read, Write and Information.
#pragma once

void read_all();
void write_all();
void information();
