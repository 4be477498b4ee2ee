/*
 * Holds one borrowed measurer for all callers; the control-based default is built on first request
 * and reused.
 */
#include "actions/RichTextMeasurer.h"

#include "actions/RichTextControlMeasurer.h"

namespace {
IRichTextMeasurer* g_measurer = nullptr;
}

void SetRichTextMeasurer(IRichTextMeasurer* measurer) { g_measurer = measurer; }

IRichTextMeasurer* GetRichTextMeasurer() {
  static CRichTextControlMeasurer control;
  return g_measurer ? g_measurer : &control;
}
