// The help viewer lives above the UI library, so widgets that offer help reach it through this
// pointer, which the program sets once the viewer exists. Null: help does nothing.
#pragma once

extern void (*tcua_help)(const char* context);
