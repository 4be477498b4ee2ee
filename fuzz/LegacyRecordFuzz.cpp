// libFuzzer harness for the legacy title records: the input picks a record
// reader (the value readers in a sequence, or the reader of one kind of
// object, resource, variable, transition, reference, action item, choice or
// condition), the title version and the Unicode flag; the rest is a memory
// file read under the record-length rule. A malformed record may only end in
// the end-of-file error, and the objects read resolve their references.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "actions/TitleObjectMakers.h"
#include "common/BinaryFile.h"
#include "fuzz/FuzzHost.h"
#include "model/LegacyValues.h"
#include "model/ObjectFactory.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/Reference.h"
#include "model/Res.h"
#include "model/TitleData.h"
#include "model/Transition.h"
#include "model/Variable.h"
#include "objects/ActionItem.h"
#include "objects/ConditionItem.h"
#include "objects/ConditionList.h"
#include "objects/QuestionChoice.h"
#include "objects/QuestionObject.h"

namespace {

const char* const kElements[] = {
    "title", "chapter", "section",         "page",        "frame",       "assignableunit",  "action",
    "test",  "survey",  "question",        "testsection", "testresults", "trquestiongroup", "text",
    "image", "button",  "statusindicator", "document",    "equation",    "objgroup",        "objquestion",
};
constexpr int kElementCount = int(sizeof(kElements) / sizeof(kElements[0]));

enum Reader {
  kValues,
  kResource,
  kVariable,
  kTransition,
  kReference,
  kActionItem,
  kChoice,
  kConditions,
  kCondition,
  kFirstObject
};

// A small title to read records into: the title (1) with a page (2) holding
// a text object (3); resources 50 and 51, variable 60.
void MakeTitle(CTitleData& title) {
  title.m_pRoot = new CPlate(&title, nullptr, TAG_TITL, u"Title");
  title.m_pRoot->m_nId = 1;
  auto* page = new CPlate(&title, nullptr, TAG_PAGE, u"Page");
  page->m_nId = 2;
  title.m_pRoot->AppendChild(page);
  CBaseObject* text = FindObjectMaker("text")->create(&title);
  text->m_nId = 3;
  page->AppendChild(text);
  for (int32_t id : {50, 51}) {
    auto* res = new CRes(&title);
    res->m_nId = id;
    title.m_resources.push_back(res);
  }
  auto* var = new CVariable(&title);
  var->m_nId = 60;
  var->m_strName = u"Score";
  title.m_variables.push_back(var);
  title.m_nNextId = 100;
}

// Each operation byte reads one value (or counts bytes read elsewhere).
void ReadValues(const std::vector<uint8_t>& ops, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  for (uint8_t op : ops) {
    uint32_t u = 0;
    int32_t i = 0;
    POINT pt{};
    SIZE sz{};
    WString text;
    std::unique_ptr<WStringArray> list;
    std::vector<uint8_t> blob;
    CUString bytes;
    LOGFONTW font{};
    switch (op % 10) {
      case 0:
        r.U32(u);
        break;
      case 1:
        r.I32(i);
        break;
      case 2:
        r.Point(pt);
        break;
      case 3:
        r.Size(sz);
        break;
      case 4:
        r.String(text);
        break;
      case 5:
        r.StringList(op & 0x10 ? &list : nullptr);
        break;
      case 6:
        r.Blob(blob);
        break;
      case 7:
        r.ByteString(bytes);
        break;
      case 8:
        r.Font(font);
        break;
      case 9:
        r.Add(op >> 4);
        break;
    }
  }
}

void ReadObject(CTitleData& title, CBinaryFile& file, uint32_t length, const char* element) {
  CBaseObject* object = FindObjectMaker(element)->create(&title);
  try {
    ReadRecord(file, length, [&](uint32_t n) { return object->ReadBinary(&title, file, n); });
    // The file stands at the record's end whatever the reader read.
    if (file.GetPosition() != length) __builtin_trap();
  } catch (const CFileError& e) {
    if (e.GetCause() == CFileError::kRecordEnd) __builtin_trap();
  }
  if (!object->GetParent()) {
    delete object;
    return;
  }
  title.ResolveTreeLinks(title.m_pRoot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterTitleObjectMakers(), true);
  (void)registered;
  fuzz::CancellingHost host;
  FuzzedDataProvider in(data, size);
  const int reader = in.ConsumeIntegralInRange(0, int(kFirstObject) + kElementCount - 1);
  const bool unicode = in.ConsumeBool();
  const int32_t version = in.ConsumeIntegralInRange(1, 13);
  const size_t cut = in.ConsumeIntegralInRange(0, 8);
  // For the value readers the operations come first, the file after them.
  const std::vector<uint8_t> ops =
      reader == kValues ? in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 16)) : std::vector<uint8_t>();
  const bool wasUnicode = SetUnicodeTitle(unicode);
  {
    CTitleData title;
    MakeTitle(title);
    title.m_nVersion = version;
    title.m_bLoading = 1;
    CBinaryFile file(in.ConsumeRemainingBytes<uint8_t>());
    const uint32_t length = uint32_t(file.GetLength() > cut ? file.GetLength() - cut : 0);
    try {
      switch (reader) {
        case kValues:
          ReadValues(ops, file, length);
          break;
        case kResource:
          CRes(&title).ReadBinary(&title, file, length);
          break;
        case kVariable:
          CVariable(&title).ReadBinary(&title, file, length);
          break;
        case kTransition:
          CTransition().ReadBinary(&title, file, length);
          break;
        case kReference:
          CReference(&title).ReadBinary(file);
          break;
        case kActionItem:
          CActionItem().ReadBinary(&title, file);
          break;
        case kChoice: {
          std::unique_ptr<CBaseObject> question(FindObjectMaker("objquestion")->create(&title));
          CQuestionChoice().ReadBinary(&title, dynamic_cast<CObjQuestion*>(question.get()), file);
          break;
        }
        case kConditions:
          CConditionList().ReadBinary(&title, file);
          break;
        case kCondition:
          CConditionItem().ReadBinary(&title, file, length);
          break;
        default:
          ReadObject(title, file, length, kElements[reader - kFirstObject]);
          break;
      }
    } catch (const CFileError& e) {
      if (e.GetCause() == CFileError::kRecordEnd) __builtin_trap();
    } catch (const CResPathError&) {
      // A resource without a link; the loaders report it as a file that
      // cannot be loaded.
    }
    title.m_bLoading = 0;
  }
  SetUnicodeTitle(wasUnicode);
  return 0;
}
