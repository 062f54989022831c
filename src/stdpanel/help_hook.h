// Where the standard panels meet the rest of the program: the help viewer F1 opens and the way the
// program ends after an unrecoverable error. The application sets the pointers at start-up.
#pragma once

// Shows help for a context; null (the default) makes F1 do nothing.
extern void (*stdpanel_help)(const char* context);

// Ends the program once an unrecoverable error has been seen. The default leaves with a failure
// status through the normal exit handlers, which give the terminal back. Must not return.
extern void (*stdpanel_fatal_exit)();
