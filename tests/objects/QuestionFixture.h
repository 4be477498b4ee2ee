// Helpers of the question and condition tests: the application's own title
// (the one conditions evaluate against) with a chapter, a section and pages,
// variables made on demand, question snippets read through the registered
// makers, a page runtime whose visited states the test sets, and a host that
// records warning beeps.
#pragma once
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <map>
#include <string>
#include <vector>

#include "ObjectsFixture.h"
#include "actions/TitleObjectMakers.h"
#include "model/AppCommon.h"
#include "model/Variable.h"
#include "objects/QuestionObject.h"
#include "platform/ui/Host.h"

// Only message beeps are of interest; everything else answers nothing.
class BeepHost : public host::IHost {
 public:
  uint64_t Now() override { return 0; }
  void Wait(uint64_t) override {}
  void Wake() override {}
  RECT ScreenRect() override { return RECT{0, 0, 1024, 768}; }
  RECT WorkArea() override { return ScreenRect(); }
  void OnTopLevel(HWND, host::WindowChange) override {}
  void OnSurfaceDrawn(HWND, const RECT&) override {}
  void SetCursor(HCURSOR) override {}
  POINT GetCursorPos() override { return POINT{0, 0}; }
  int MessageBox(HWND, const WString&, const WString&, UINT) override { return IDOK; }
  void MessageBeep(UINT type) override { beeps.push_back(type); }
  bool SetClipboard(const std::vector<host::ClipboardItem>&) override { return false; }
  bool GetClipboard(const std::string&, std::string*) override { return false; }

  std::vector<UINT> beeps;
};

// Plain text of text objects as the rich-text reader gives it; visited
// states by container.
class VisitedServices : public PageServices {
 public:
  void GetVisitedState(CBaseObject* container, int32_t& state, int32_t) override {
    auto it = visited.find(container);
    state = it == visited.end() ? 0 : it->second;
  }
  std::map<const CBaseObject*, int32_t> visited;
};

class QuestionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTitleObjectMakers();
    SetPageRuntimeServices(&services_);
    host::Install(&host_);
    TiXmlBase::SetCondenseWhiteSpace(false);
    MakeTitle();
  }
  void TearDown() override {
    host::Install(nullptr);
    SetPageRuntimeServices(nullptr);
    title_.Clear();
  }

  // Title 1 > chapter 2 > section 3 > pages 4 and 5; page 6 directly under
  // the title.
  void MakeTitle() {
    title_.Clear();
    title_.m_nVersion = 12;
    title_.m_pRoot = new CPlate(&title_, nullptr, TAG_TITL, WString());
    title_.m_pRoot->m_nId = 1;
    auto add = [this](CBaseObject* parent, ObjectTypeTag tag, int32_t id) {
      auto* plate = new CPlate(&title_, nullptr, tag, WString());
      plate->m_nId = id;
      parent->AppendChild(plate);
      return plate;
    };
    CPlate* chapter = add(title_.m_pRoot, TAG_CHAP, 2);
    CPlate* section = add(chapter, TAG_SECT, 3);
    add(section, TAG_PAGE, 4);
    add(section, TAG_PAGE, 5);
    add(title_.m_pRoot, TAG_PAGE, 6);
    title_.m_nNextId = 1000;
  }

  CPlate* Plate(int32_t id) { return dynamic_cast<CPlate*>(title_.m_pRoot->FindById(id)); }

  CVariable* AddVariable(int32_t id, const char16_t* name, const char16_t* value = u"", uint32_t flags = 0,
                         int32_t reference = 0) {
    auto* v = new CVariable(&title_, WString(name), WString(value), flags, reference);
    v->m_nId = id;
    title_.m_variables.push_back(v);
    return v;
  }

  // Reads every element of the snippet's root (placed on page 4 unless it
  // names a parent); answers the objects in order (none for one whose
  // reader threw, whose name then goes to errors_).
  std::vector<CBaseObject*> Load(const std::string& xml) { return LoadSnippet(title_, Plate(4), xml.c_str(), errors_); }

  // Loads the snippet, resolves the whole tree and answers the first
  // question object read.
  CObjQuestion* LoadQuestion(const std::string& xml) {
    CObjQuestion* question = nullptr;
    for (CBaseObject* object : Load("<objects>" + xml + "</objects>"))
      if (!question && object && object->GetType() == TAG_OQST) question = static_cast<CObjQuestion*>(object);
    title_.ResolveTreeLinks(title_.m_pRoot);
    return question;
  }

  // Reads a legacy question record placed in the tree by its parent id.
  CObjQuestion* ReadQuestionRecord(const Bytes& record, int32_t version) {
    title_.m_nVersion = version;
    Bytes all = record;
    all.U32(0xA5A5A5A5);
    CBinaryFile file(all.Data());
    auto question = std::make_unique<CObjQuestion>(&title_);
    const uint32_t consumed = question->ReadBinary(&title_, file, record.Size());
    EXPECT_EQ(consumed, record.Size());
    EXPECT_EQ(file.GetPosition(), record.Size());
    if (!question->m_pParent) Plate(4)->AppendChild(question.get());
    return question.release();
  }

  CAppCommon app_;
  CTitleData& title_ = app_.g_TitleData;
  VisitedServices services_;
  BeepHost host_;
  std::vector<std::u16string> errors_;
};
