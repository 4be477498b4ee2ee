#include "model/UserMessages.h"

namespace {
IUserMessages* g_sink = nullptr;
}

void SetUserMessages(IUserMessages* sink) { g_sink = sink; }

IUserMessages* GetUserMessages() { return g_sink; }

int ShowUserMessage(const WString& text, UINT type) { return g_sink ? g_sink->ShowMessage(text, type) : IDOK; }
