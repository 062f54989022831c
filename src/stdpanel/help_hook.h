// Where the standard panels meet the rest of the program: the help viewer F1 opens, the way the
// program ends after an unrecoverable error, and the handler the file layer calls when an
// operation fails the way a disk does. The application sets the pointers at start-up.
#pragma once

// Shows help for a context; null (the default) makes F1 do nothing.
extern void (*stdpanel_help)(const char* context);

// Ends the program once an unrecoverable error has been seen. The default leaves with a failure
// status through the normal exit handlers, which give the terminal back. Must not return.
extern void (*stdpanel_fatal_exit)();

// The critical-error handler in the form the file layer calls it: the error code and the allowed
// responses (cerror_allow_fail | cerror_allow_retry | cerror_allow_ignore); returns the chosen
// cerror_response.
int cerror_hook(int code, unsigned allowed);
