// Editing of a RichDocument by places (paragraph, column): the steps the
// control needs for programmatic changes and for copying a selection.
#pragma once
#include <functional>
#include <string_view>

#include "platform/richtext/RichDocument.h"
#include "platform/richtext/RichLayout.h"

namespace richedit {

int ParaLength(const Paragraph& p);
// The place after the last character.
TextPos End(const RichDocument& doc);
// A place moved into the document.
TextPos Clamp(const RichDocument& doc, TextPos pos);
// Character offsets over the whole document; every paragraph end counts one.
int ToOffset(const RichDocument& doc, TextPos pos);
TextPos FromOffset(const RichDocument& doc, int offset);

// The run that holds the character at `pos` (the last run for a place at a
// paragraph's end); nullptr in an empty paragraph.
const Run* RunAt(const RichDocument& doc, TextPos pos);

void DeleteRange(RichDocument& doc, TextPos from, TextPos to);
// Inserts plain text in one format; U+0015, CR LF, CR, LF and U+2029 end
// paragraphs, U+000B and U+2028 break lines. Answers the place after it.
TextPos InsertText(RichDocument& doc, TextPos at, std::u16string_view text, const CharFormat& format);
// Inserts an embedded object's character.
TextPos InsertObject(RichDocument& doc, TextPos at, int object, const CharFormat& format);
void FormatRange(RichDocument& doc, TextPos from, TextPos to, const std::function<void(CharFormat&)>& change);
// The part of a document between two places (fonts, fields, objects and
// rows kept whole).
RichDocument Slice(const RichDocument& doc, TextPos from, TextPos to);
// Plain text between two places (paragraph ends as CR LF).
std::u16string PlainText(const RichDocument& doc, TextPos from, TextPos to);
// The hyperlink field (innermost first) of the character at `pos`, or -1.
int LinkAt(const RichDocument& doc, TextPos pos);
// Places where the runs of a field begin and end.
bool FieldRange(const RichDocument& doc, int field, TextPos* from, TextPos* to);

}  // namespace richedit
