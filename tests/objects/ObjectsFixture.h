// Helpers of the content object tests: titles read from small XML snippets
// through the registered makers, legacy record bytes, and a page runtime
// whose text conversion runs the real RTF reader.
#pragma once
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "actions/TitleObjectMakers.h"
#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/ObjectMakers.h"
#include "model/PageRuntimeServices.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "model/TitleData.h"
#include "objects/Action.h"
#include "objects/ActionItemReading.h"

// Legacy record bytes.
class Bytes {
 public:
  Bytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b_.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes& I32(int32_t v) { return U32(uint32_t(v)); }
  Bytes& Raw(std::string_view bytes) {
    b_.insert(b_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A string of an 8-bit title, and a byte string: count, then the bytes.
  Bytes& Str(std::string_view text) { return U32(uint32_t(text.size())).Raw(text); }
  Bytes& Append(const Bytes& other) {
    b_.insert(b_.end(), other.b_.begin(), other.b_.end());
    return *this;
  }
  // This part preceded by a length word that counts itself.
  Bytes Framed() const { return Bytes().U32(Size() + 4).Append(*this); }
  uint32_t Size() const { return uint32_t(b_.size()); }
  const std::vector<uint8_t>& Data() const { return b_; }

 private:
  std::vector<uint8_t> b_;
};

// The base part of an object record: length, id, parent id, name, flags,
// last updated, empty string list and the closing word.
inline Bytes BasePart(int32_t id, int32_t parent) {
  Bytes body;
  body.I32(id).I32(parent).Str("").U32(0).U32(0).U32(0).U32(0);
  return body.Framed();
}

// The content-object part, framed: base part, point, size, visible,
// resource, on top, locked, proportional, object flags, then `tail`
// (transition words).
inline Bytes ContentPart(int32_t id, int32_t parent, int32_t x, int32_t y, int32_t cx, int32_t cy,
                         const Bytes& tail = Bytes(), uint32_t objectFlags = 0, int32_t resource = 0) {
  Bytes part = BasePart(id, parent);
  part.I32(x).I32(y).I32(cx).I32(cy).I32(1).I32(resource).I32(0).I32(0).I32(0).U32(objectFlags).Append(tail);
  return part.Framed();
}

// The page runtime as the objects see it: every title playable, no page
// visited.
class PageServices : public IPageRuntimeServices {
 public:
  bool CheckTitleMediaSupport(CTitleData*) override { return true; }
  bool CheckFlashAvailable(CTitleData*) override { return true; }
  void GetVisitedState(CBaseObject*, int32_t& state, int32_t) override { state = 0; }
};

// Reads every element of the snippet's root into `title` with its registered
// maker; an object that names no parent goes under `parent`. Answers the
// objects in document order (none for one whose reader threw; the name it
// gave goes to `errors`).
inline std::vector<CBaseObject*> LoadSnippet(CTitleData& title, CBaseObject* parent, const char* xml,
                                             std::vector<std::u16string>& errors) {
  TiXmlDocument doc;
  doc.Parse(xml);
  EXPECT_FALSE(doc.Error()) << doc.ErrorDesc();
  std::vector<CBaseObject*> objects;
  if (doc.Error()) return objects;
  title.m_bLoading = 1;
  for (const TiXmlElement* e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
    const XmlObjectMaker* maker = FindXmlObjectMaker(e->Value());
    if (!maker) {
      ADD_FAILURE() << "no maker for " << e->Value();
      continue;
    }
    CBaseObject* object = maker->create(&title);
    try {
      maker->read(object, &title, e);
      if (!object->m_pParent) parent->AppendChild(object);
      objects.push_back(object);
    } catch (const CXMLParsingError& error) {
      errors.push_back(error.m_strName.str());
      if (object->m_pParent) object->m_pParent->RemoveChild(object);
      delete object;
      objects.push_back(nullptr);
    }
  }
  title.m_bLoading = 0;
  return objects;
}

class ObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTitleObjectMakers();
    SetActionItemReaders(nullptr, nullptr);
    SetPageRuntimeServices(&services_);
    TiXmlBase::SetCondenseWhiteSpace(false);
  }
  void TearDown() override {
    SetPageRuntimeServices(nullptr);
    title_.Clear();
  }

  // A title 1009 x 662 with page 2 (and page 3 of 800 x 600) and resources
  // 100 and 101.
  void MakeTitle() {
    title_.m_pRoot = new CPlate(&title_, nullptr, TAG_TITL, WString());
    title_.m_pRoot->m_nId = 1;
    for (int32_t id : {2, 3}) {
      auto* page = new CPlate(&title_, nullptr, TAG_PAGE, WString());
      page->m_nId = id;
      title_.m_pRoot->AppendChild(page);
    }
    Page(3)->m_nWidth = 800;
    Page(3)->m_nHeight = 600;
    for (int32_t id : {100, 101}) {
      auto* res = new CRes();
      res->m_nId = id;
      title_.m_resources.push_back(res);
    }
    title_.m_nNextId = 500;
  }

  CPlate* Page(int32_t id) { return dynamic_cast<CPlate*>(title_.m_pRoot->FindById(id)); }
  CRes* Res(int32_t id) { return title_.FindResourceById(id); }

  // Reads every element of the snippet's root with its registered maker;
  // answers the objects in document order (none for one that failed) and
  // collects the names that failed readers gave.
  std::vector<CBaseObject*> Load(const char* xml) {
    if (!title_.m_pRoot) MakeTitle();
    return LoadSnippet(title_, title_.m_pRoot, xml, errors_);
  }

  template <class T>
  T* LoadOne(const char* xml) {
    std::vector<CBaseObject*> objects = Load(xml);
    return objects.empty() ? nullptr : dynamic_cast<T*>(objects.front());
  }

  // Reads a legacy record into a new object placed in the tree by its
  // parent id; checks that the reader ends where the record ends.
  template <class T>
  T* ReadRecord(const Bytes& record, int32_t version = 12, const Bytes& after = Bytes().U32(0xA5A5A5A5)) {
    if (!title_.m_pRoot) MakeTitle();
    title_.m_nVersion = version;
    Bytes all = record;
    all.Append(after);
    CBinaryFile file(all.Data());
    auto object = std::make_unique<T>(&title_);
    try {
      const uint32_t consumed = object->ReadBinary(&title_, file, record.Size());
      EXPECT_EQ(consumed, record.Size());
    } catch (const CFileError& error) {
      ADD_FAILURE() << "file error " << int(error.GetCause());
    }
    EXPECT_EQ(file.GetPosition(), record.Size());
    if (!object->m_pParent) title_.m_pRoot->AppendChild(object.get());
    return object.release();
  }

  CTitleData title_;
  PageServices services_;
  std::vector<std::u16string> errors_;
};
