// A progress bar: filled to a position within a range. A page-progress bar
// shows the current page's place among the pages of a container, a timer
// bar fills in steps over a total time, and a custom bar is moved by the
// title's actions and may keep its position in a variable.
#pragma once
#include <cstdint>

#include "objects/CWObject.h"
#include "objects/PageScope.h"

class CVariable;

// Progress bar flags.
constexpr uint32_t BARFLAG_VERTICAL = 0x1;
constexpr uint32_t BARFLAG_SHOWTICKS = 0x2;
constexpr uint32_t BARFLAG_PAGES = 0x4;
constexpr uint32_t BARFLAG_TIMER = 0x8;
constexpr uint32_t BARFLAG_CUSTOM = 0x10;
constexpr uint32_t BARFLAG_AUTOSTART = 0x20;
constexpr uint32_t BARFLAG_DEFAULTBAR = 0x40;
constexpr uint32_t BARFLAG_DRAIN = 0x80;

class CObjProgressBar : public CCWObject {
 public:
  explicit CObjProgressBar(CTitleData* title, CBaseObject* parent = nullptr, CRes* resource = nullptr,
                           const WString& name = WString());

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return CCWObject::GetRecordSize() + 40; }
  // A timer bar.
  bool IsTimed() const override { return (m_nBarFlags & BARFLAG_TIMER) != 0; }
  void ResolveReferences(CTitleData* title) override;
  void DropReferences(const RemovedObjectSet& removed) override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  // The container whose pages a page-progress bar counts.
  virtual CPlate* GetScopePlate(CTitleData* title);

  bool HasFlag(uint32_t flag) const { return (m_nBarFlags & flag) != 0; }

  uint32_t m_nBarFlags = BARFLAG_DEFAULTBAR | BARFLAG_CUSTOM;
  COLORREF m_crBackground = 0xEEEEEE;
  COLORREF m_crBar = 0xFF0000;
  COLORREF m_crBorder = 0;
  int32_t m_nBorderSize = 1;
  int32_t m_nStep = 1;
  int32_t m_nRange = 10;
  int32_t m_nFrameObjectId = 0;
  CBaseObject* m_pFrameObject = nullptr;  // not owned
  ObjectTypeTag m_nScope = TAG_TITL;
  int32_t m_nTickTime = 1000;
  int32_t m_nTotalTime = 10000;
  CExcludedPages m_excluded;
  CVariable* m_pVariable = nullptr;  // not owned
};

// Step, range and position of the bar as its window draws it; each output
// may be none. `position` comes in as the bar's position, or -1 for a
// sample one. `page` is the page shown (none: drawing outside a page).
void GetProgressBarState(CTitleData* title, CObjProgressBar* bar, int32_t* step, int32_t* range, int32_t* position,
                         CPlate* page);
// Writes the position as decimal text into the bar's variable.
void SetProgressBarVariable(CObjProgressBar* bar, int32_t position);
