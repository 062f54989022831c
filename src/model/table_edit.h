// Editing the channel table by ranges of rows: blanking, inserting, deleting, moving and putting
// rows. A row that lands on another place is renumbered to it, and a change clears is_saved.
// Ranges are channel numbers (0-199), first to last, both included, first <= last.
#pragma once
#include <string>
#include <vector>

// Blanks the rows; 1 when any of them was in use.
int blank_channels(int first, int last);
// Opens a blank row at `number`, the rows below moving one down. Refused with a message (0) when
// channel 199 is in use, since it would fall off the end.
int insert_channel(int number);
// Removes the rows; the rows below move up and blank rows fill the end of the table.
void delete_channels(int first, int last);
// Moves the rows one place up (by -1) or down (by +1), the neighbour they pass taking the place
// they left. 0 when the range already touches that end of the table: nothing moves then.
int move_channels(int first, int last, int by);
// Puts the 46-character rows from `number` down, each under its new number.
// Pre: number + rows.size() <= 200.
void put_channels(int number, const std::vector<std::string>& rows);
