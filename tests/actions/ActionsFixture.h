// Helpers of the action and test suites: a small title to read into (title,
// page, button, variables and a resource), XML snippets, legacy record bytes
// and the readers' errors.
#pragma once
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/BinaryFile.h"
#include "common/FileError.h"
#include "common/XmlReaders.h"
#include "model/Plate.h"
#include "model/Res.h"
#include "model/TitleData.h"
#include "model/Variable.h"
#include "objects/Action.h"
#include "objects/CWObject.h"

// Legacy record bytes (8-bit strings).
class Bytes {
 public:
  Bytes& U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b_.push_back(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes& I32(int32_t v) { return U32(uint32_t(v)); }
  Bytes& Str(std::string_view text) {
    U32(uint32_t(text.size()));
    b_.insert(b_.end(), text.begin(), text.end());
    return *this;
  }
  Bytes& Append(const Bytes& other) {
    b_.insert(b_.end(), other.b_.begin(), other.b_.end());
    return *this;
  }
  // This part preceded by a length word that counts itself.
  Bytes Framed() const { return Bytes().U32(Size() + 4).Append(*this); }
  // The first `count` bytes.
  Bytes Cut(uint32_t count) const {
    Bytes out;
    out.b_.assign(b_.begin(), b_.begin() + std::min<size_t>(count, b_.size()));
    return out;
  }
  uint32_t Size() const { return uint32_t(b_.size()); }
  const std::vector<uint8_t>& Data() const { return b_; }

 private:
  std::vector<uint8_t> b_;
};

// The base part of an object record (length word, id, parent id, name,
// flags, last updated, empty string list, closing word).
inline Bytes BasePart(int32_t id, int32_t parent, std::string_view name = "") {
  return Bytes().I32(id).I32(parent).Str(name).U32(0).U32(0).U32(0).U32(0).Framed();
}

// The container part of a record with its length word: a container record
// that ends after its base part.
inline Bytes ContainerPart(int32_t id, int32_t parent) { return BasePart(id, parent).Framed(); }

struct XmlSnippet {
  explicit XmlSnippet(const std::string& xml) {
    TiXmlBase::SetCondenseWhiteSpace(false);
    doc.Parse(xml.c_str());
    EXPECT_FALSE(doc.Error()) << doc.ErrorDesc() << " in " << xml;
  }
  const TiXmlElement* Root() const { return doc.RootElement(); }
  TiXmlDocument doc;
};

// The name that a reader's CXMLParsingError carries, empty when it read
// without error.
template <class Read>
std::u16string ErrorOf(Read read) {
  try {
    read();
  } catch (const CXMLParsingError& e) {
    return e.m_strName.str();
  }
  return std::u16string();
}

class ActionsTest : public ::testing::Test {
 protected:
  // Title 1 holds page 2, which holds button 3 and text 4; variables 7 and
  // 8; resource 100.
  void SetUp() override {
    TiXmlBase::SetCondenseWhiteSpace(false);
    title_.m_nVersion = 12;
    title_.m_pRoot = new CPlate(&title_, nullptr, TAG_TITL, u"Course");
    title_.m_pRoot->m_nId = 1;
    page_ = new CPlate(&title_, nullptr, TAG_PAGE, u"Page");
    page_->m_nId = 2;
    title_.m_pRoot->AppendChild(page_);
    button_ = new CCWObject(&title_, nullptr, CONTENT_BUTTON, nullptr, u"Button");
    button_->m_nId = 3;
    page_->AppendChild(button_);
    text_ = new CCWObject(&title_, nullptr, CONTENT_TEXT, nullptr, u"Text");
    text_->m_nId = 4;
    page_->AppendChild(text_);
    for (int32_t id : {7, 8}) {
      auto* v = new CVariable(&title_, WString::Format(u"V%d", id), WString(), 0, 0);
      v->m_nId = id;
      title_.m_variables.push_back(v);
    }
    auto* res = new CRes(&title_);
    res->m_nId = 100;
    title_.m_resources.push_back(res);
  }
  void TearDown() override { title_.Clear(); }

  CVariable* Var(int32_t id) { return title_.FindVariableById(id); }
  CRes* Res(int32_t id) { return title_.FindResourceById(id); }

  // An item read from one element.
  CActionItem ReadItem(const std::string& xml) {
    XmlSnippet s(xml);
    CActionItem item;
    item.ReadXml(&title_, s.Root());
    return item;
  }
  std::u16string ItemError(const std::string& xml) {
    XmlSnippet s(xml);
    CActionItem item;
    return ErrorOf([&] { item.ReadXml(&title_, s.Root()); });
  }

  // An action under `parent` (the page by default) read from one element;
  // it stays in the tree.
  CAction* ReadAction(const std::string& xml, CBaseObject* parent = nullptr) {
    XmlSnippet s(xml);
    parent = parent ? parent : page_;
    auto* action = new CAction(&title_, parent, WString());
    parent->AppendChild(action);
    action->ReadXml(&title_, s.Root());
    return action;
  }
  std::u16string ActionError(const std::string& xml) {
    XmlSnippet s(xml);
    CAction action(&title_, page_, WString());
    return ErrorOf([&] { action.ReadXml(&title_, s.Root()); });
  }

  // Reads a legacy record of `version` (followed by a marker word) into
  // `object`; checks that the reader answers the bytes up to the record's
  // end and stops there.
  template <class T>
  void ReadRecord(T& object, const Bytes& record, int32_t version) {
    title_.m_nVersion = version;
    Bytes all = record;
    all.U32(0xA5A5A5A5);
    CBinaryFile file(all.Data());
    try {
      uint32_t consumed = 0;
      if constexpr (std::is_base_of_v<CActionItem, T>) consumed = object.ReadBinary(&title_, file);
      else consumed = object.ReadBinary(&title_, file, record.Size());
      EXPECT_EQ(consumed, record.Size());
    } catch (const CFileError& e) {
      ADD_FAILURE() << "file error " << int(e.GetCause());
    }
    EXPECT_EQ(file.GetPosition(), record.Size());
  }

  CTitleData title_;
  CPlate* page_ = nullptr;
  CCWObject* button_ = nullptr;
  CCWObject* text_ = nullptr;
};
