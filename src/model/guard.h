// The shared guard against losing unsaved work: leaving, File New, opening a file and reading the
// radio all ask it before they replace the table.
#pragma once

// 1 when the caller may go on (nothing unsaved, or the user agreed to lose it), 0 to stay. It
// asks when the work is unsaved and there is something to lose: a channel in the table, or
// settings other than those last loaded, saved or read. A Yes marks the table saved, so a later
// exit does not ask again.
int are_you_sure_dialog();

// The settings as they are now are the ones last loaded, saved or read: a file load, a save and
// a radio Read call it once they have the settings.
void remember_settings();
// Counts the calls of remember_settings: a change that moved it on loaded or saved a file (or
// read the radio), after which a file holds the table as it then stands.
unsigned settings_remembered();
