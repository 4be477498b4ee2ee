// libFuzzer harness for the legacy records of forms, form fields, radio
// groups, menus, tables of contents, reference lists, test timers and
// progress bars: the first byte picks the kind, the second the title's
// format version, the rest is the record. Whatever was read then answers
// the queries of its windows and of the submit-form action: validation,
// form data, menu items and geometry, bar state, timer ticks and texts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/BinaryFile.h"
#include "common/FileError.h"
#include "fuzz/FuzzHost.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/ObjForm.h"
#include "objects/ObjFormFields.h"
#include "objects/ObjFormRadioGroup.h"
#include "objects/ObjMenu.h"
#include "objects/ObjProgressBar.h"
#include "objects/ObjReferenceList.h"
#include "objects/ObjTOC.h"
#include "objects/ObjTestTimer.h"

namespace {

constexpr int kKinds = 10;

CBaseObject* Make(int kind, CTitleData* title) {
  switch (kind) {
    case 0:
      return new CObjForm(title);
    case 1:
      return new CObjFormRadioGroup(title);
    case 2:
      return new CObjFormEntry(title);
    case 3:
      return new CObjFormList(title);
    case 4:
      return new CObjFormRadio(title);
    case 5:
      return new CObjMenu(title);
    case 6:
      return new CObjTOC(title);
    case 7:
      return new CObjReferenceList(title);
    case 8:
      return new CObjTestTimer(title);
    default:
      return new CObjProgressBar(title);
  }
}

// Where the record keeps its parent id.
size_t ParentOffset(int kind, int32_t version) {
  if (kind == 2 || kind == 3 || kind == 4) return 16;     // field length word first
  if ((kind == 0 || kind == 1) && version < 8) return 8;  // old forms: the base part alone
  return 12;
}

SIZE Measure(const WString& text, int) { return SIZE{8 * text.GetLength(), 10}; }

void Exercise(CTitleData& title, CBaseObject* object, CPlate* page) {
  if (auto* form = dynamic_cast<CObjForm*>(object)) {
    form->FindInvalidField(page);
    WString out;
    form->FormatNameValuePairs(out, &title);
    form->FormatXml(out, &title);
  } else if (auto* menu = dynamic_cast<CObjMenu*>(object)) {
    MenuItemList items;
    menu->BuildTocItems(&title, items);
    std::vector<RECT> rects;
    SIZE size{};
    menu->LayoutItems(&title, &size, menu->m_top, menu->m_items, rects, false, Measure);
    for (const auto& item : menu->m_items)
      menu->LayoutItems(&title, &size, menu->m_sub, item->m_subItems, rects, true, Measure);
    CObjMenu copy(&title);
    copy = *menu;
  } else if (auto* bar = dynamic_cast<CObjProgressBar*>(object)) {
    for (CPlate* at : {page, static_cast<CPlate*>(nullptr)}) {
      int32_t step = 0, range = 0, position = -1;
      GetProgressBarState(&title, bar, &step, &range, &position, at);
    }
    SetProgressBarVariable(bar, 5);
  } else if (auto* timer = dynamic_cast<CObjTestTimer*>(object)) {
    timer->Arm();
    for (int i = 0; i < 3; ++i) timer->Tick();
    timer->FormatTime();
  } else if (auto* list = dynamic_cast<CObjReferenceList*>(object)) {
    WString text;
    BuildReferenceListText(&title, list, text, page);
  } else if (auto* toc = dynamic_cast<CObjTOC*>(object)) {
    toc->GetScopePlate(&title);
  } else if (auto* field = dynamic_cast<CObjFormBase*>(object)) {
    field->GetDefaultFont(nullptr, nullptr);
    if (auto* fieldList = dynamic_cast<CObjFormList*>(object)) fieldList->GetSelectedText();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  fuzz::CancellingHost host;
  CTitleData title;
  title.m_pRoot = new CPlate(&title, nullptr, TAG_TITL, WString());
  title.m_pRoot->m_nId = 1;
  auto* page = new CPlate(&title, nullptr, TAG_PAGE, WString());
  page->m_nId = 2;
  title.m_pRoot->AppendChild(page);
  auto* variable = new CVariable(&title, WString(u"V"), WString(u"12"), 0, 0);
  variable->m_nId = 3;
  title.m_variables.push_back(variable);
  title.m_nVersion = data[1] % 13;
  title.m_nTitleType = data[1] >> 6;
  title.m_excludedPageIds = {2};
  title.GetPageList(nullptr, nullptr, 1, false);

  const int kind = data[0] % kKinds;
  std::unique_ptr<CBaseObject> object(Make(kind, &title));
  std::vector<uint8_t> record(data + 2, data + size);
  const size_t at = ParentOffset(kind, title.m_nVersion);
  if (record.size() >= at + 4) record[at] = 2, record[at + 1] = record[at + 2] = record[at + 3] = 0;
  title.m_bLoading = 1;
  CBinaryFile file{std::span<const uint8_t>(record)};
  try {
    const auto length = uint32_t(record.size());
    ReadRecord(file, length, [&](uint32_t n) { return object->ReadBinary(&title, file, n); });
  } catch (const CFileError& e) {
    // Only the end of the data may end a read; a record's end never escapes.
    if (e.GetCause() == CFileError::kRecordEnd) __builtin_trap();
  }
  title.m_bLoading = 0;
  CBaseObject* placed = object.get();
  if (placed->m_pParent) object.release();
  else page->AppendChild(object.release());
  placed->ResolveReferences(&title);
  Exercise(title, placed, page);
  title.Clear();
  return 0;
}
