// The shared guard against losing unsaved work: leaving, File New, opening a file and reading the
// radio all ask it before they replace the table.
#pragma once

// 1 when the caller may go on (nothing unsaved, or the user agreed to lose it), 0 to stay. A Yes
// marks the table saved, so a later exit does not ask again.
int are_you_sure_dialog();
