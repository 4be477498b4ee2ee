// A test timer: a clock on a page that counts a test's time down to zero or
// up to a limit, once a second. The counting state lives here, so that the
// timer keeps its time while the learner moves between pages.
#pragma once
#include <cstdint>

#include "objects/CWObject.h"
#include "objects/TextStyleObj.h"

class CVariable;

// Bits of the display format.
constexpr int32_t TIMERFORMAT_HOURS = 1;
constexpr int32_t TIMERFORMAT_MINUTES = 2;
constexpr int32_t TIMERFORMAT_SECONDS = 4;

// Timer types.
constexpr int32_t TIMERTYPE_DOWN = 0;
constexpr int32_t TIMERTYPE_UP = 1;

// Border styles (m_nBorderStyle): flat bands, or a bevel looking sunken or
// raised.
constexpr int32_t TIMERBORDER_FLAT = 0;
constexpr int32_t TIMERBORDER_SUNKEN = 1;
constexpr int32_t TIMERBORDER_RAISED = 2;

class CObjTestTimer : public CCWObject, public CTextStyleObj {
 public:
  explicit CObjTestTimer(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString());

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return CCWObject::GetRecordSize() + 104; }
  bool IsTimed() const override { return true; }
  void DropReferences(const RemovedObjectSet& removed) override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  bool CanResize() const override { return true; }

  bool CountsDown() const { return m_nTimerType == TIMERTYPE_DOWN; }
  // Back to the start: the full time counting down, 0 counting up; paused
  // exactly when the timer variable's initial value is "pause:0".
  void Arm();
  // Makes the timer count down from `seconds`.
  void SetCountDown(int32_t seconds);
  // One second of a running timer; answers true on the tick that reaches
  // the end (the timer then stops). A stopped timer does not change.
  bool Tick();
  // The time shown, by the display format ("01:02:05", "02:05", "05").
  WString FormatTime() const;

  int32_t m_nDisplayFormat = TIMERFORMAT_HOURS | TIMERFORMAT_MINUTES | TIMERFORMAT_SECONDS;
  int32_t m_nMarginSize = 0;
  int32_t m_nBorderSize = 0;
  COLORREF m_crBorder = 0;
  COLORREF m_crOutline = 0;
  int32_t m_nBorderStyle = TIMERBORDER_FLAT;
  int32_t m_bOutline = 0;
  int32_t m_nTimerType = TIMERTYPE_DOWN;
  int32_t m_bCreatedByTest = 1;
  int32_t m_nTimerTime = 60;
  // Run time: the seconds shown and whether the timer stands still.
  int32_t m_nCurrentTime = 0;
  int32_t m_bPaused = 0;
  CVariable* m_pTimerVariable = nullptr;  // not owned
  int32_t m_bAutoStart = 1;
};
