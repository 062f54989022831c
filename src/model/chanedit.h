// The channel edit panel: frequency, offset, CTCSS mode and tone of one channel.
#pragma once

// Edits channel `number` (0-199); on OK its row is rebuilt and is_saved cleared.
void edit_channel(int number);
