#include "platform/in_use.h"

std::string in_use_message(const std::string& what) { return what + " In Use by Another Program"; }
