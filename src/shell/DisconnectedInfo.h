// The information file that a learning-management server leaves beside a
// title run disconnected ("ims_disconn.xml"), read line by line: values are
// taken only from whole one-line elements, without attributes, in the
// nesting where they belong.
#pragma once
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/WString.h"

struct DisconnectedInfo {
  // Values for the unit variables, by reserved variable id: each id once,
  // with the last value the file gives it, in the order ids first appear.
  std::vector<std::pair<int32_t, WString>> values;
  WString submitTo;
  bool writeInteractions = false;
  bool promptRestore = false;
  bool senderDebug = false;
};

// `text` is the file's decoded text.
DisconnectedInfo ParseDisconnectedInfo(std::u16string_view text);
