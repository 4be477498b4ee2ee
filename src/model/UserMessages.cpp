/*
 * Keeps one global sink pointer that ShowUserMessage forwards to; a sink must be removed before it
 * is destroyed.
 */
#include "model/UserMessages.h"

#include "platform/sys/Registration.h"

namespace {
IUserMessages* g_sink = nullptr;
}

void SetUserMessages(IUserMessages* sink) { g_sink = sink; }

IUserMessages* GetUserMessages() { return g_sink; }

int ShowUserMessage(const WString& text, UINT type) {
  IUserMessages* sink = sys::Registered(g_sink, "SetUserMessages");
  return sink ? sink->ShowMessage(text, type) : IDOK;
}
