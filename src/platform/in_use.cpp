#include "platform/in_use.h"

#include "platform/message.h"

namespace in_use_messages {
constexpr const char* in_use = "%s In Use by Another Program";
}  // namespace in_use_messages

std::string in_use_message(const std::string& what) {
  return message_fill(in_use_messages::in_use, {what});
}
