// libFuzzer harness for the legacy records of content objects and the
// repair of a text's links: the first byte picks the kind, the second the
// title's format version, the rest is the record. Any input reads without a
// fault (a record that runs past the end of the data ends with the file's
// end-of-file error, as the loader expects), and a text read this way
// repairs its links and gives its plain text in finite time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/BinaryFile.h"
#include "model/PageRuntimeServices.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "objects/ObjButton.h"
#include "objects/ObjDocument.h"
#include "objects/ObjEquation.h"
#include "objects/ObjGroup.h"
#include "objects/ObjImage.h"
#include "objects/ObjText.h"

namespace {

class PageServices : public IPageRuntimeServices {
 public:
  bool CheckTitleMediaSupport(CTitleData*) override { return true; }
  bool CheckFlashAvailable(CTitleData*) override { return true; }
  void GetVisitedState(CBaseObject*, int32_t& state, int32_t) override { state = 0; }
};

CBaseObject* Make(uint8_t kind, CTitleData* title) {
  switch (kind % 6) {
    case 0:
      return new CObjText(title);
    case 1:
      return new CObjImage(title);
    case 2:
      return new CObjButton(title);
    case 3:
      return new CObjDocument(title);
    case 4:
      return new CObjEquation(title);
    default:
      return new CObjGroup(title);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static PageServices services;
  SetPageRuntimeServices(&services);

  CTitleData title;
  title.m_pRoot = new CPlate(&title, nullptr, TAG_TITL, WString());
  title.m_pRoot->m_nId = 1;
  title.m_nVersion = data[1] % 13;
  title.m_bLoading = 1;
  CBaseObject* object = Make(data[0], &title);
  // Every record layout here has the parent id at offset 12: point it at the
  // title so that the reader gets past the base part.
  std::vector<uint8_t> record(data + 2, data + size);
  if (record.size() >= 16) record[12] = 1, record[13] = record[14] = record[15] = 0;
  CBinaryFile file{std::span<const uint8_t>(record)};
  try {
    const auto length = uint32_t(record.size());
    ReadRecord(file, length, [&](uint32_t n) { return object->ReadBinary(&title, file, n); });
  } catch (const CFileError& e) {
    // Only the end of the data may end a read; a record's end never escapes.
    if (e.GetCause() == CFileError::kRecordEnd) __builtin_trap();
  }
  title.m_bLoading = 0;
  if (!object->m_pParent) title.m_pRoot->AppendChild(object);
  object->ResolveReferences(&title);
  if (auto* text = dynamic_cast<CObjText*>(object)) {
    WString plain;
    text->GetPlainText(plain);
  }
  title.Clear();
  SetPageRuntimeServices(nullptr);
  return 0;
}
