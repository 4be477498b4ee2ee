#include "actions/RichTextMeasurer.h"

namespace {
IRichTextMeasurer* g_measurer = nullptr;
}

void SetRichTextMeasurer(IRichTextMeasurer* measurer) { g_measurer = measurer; }

IRichTextMeasurer* GetRichTextMeasurer() { return g_measurer; }
