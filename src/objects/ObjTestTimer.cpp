/*
 * Loads a test timer and runs its clock. Arm sets the start value and the paused state, Tick then
 * moves the clock by one second per call, and FormatTime turns the current seconds into text
 * without changing them. The three share m_nCurrentTime and m_bPaused, while the type and time
 * limit come from the XML reader or from SetCountDown.
 */
#include "objects/ObjTestTimer.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>

#include "common/XmlReaders.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "model/Variable.h"

CObjTestTimer::CObjTestTimer(CTitleData* title, CBaseObject* parent, const WString& name)
    : CCWObject(title, parent, CONTENT_TESTTIMER, nullptr, name), CTextStyleObj(COLORREF(-1), 0) {}

void CObjTestTimer::DropReferences(const RemovedObjectSet& removed) {
  if (m_pTimerVariable && removed.count(m_pTimerVariable)) m_pTimerVariable = nullptr;
  CCWObject::DropReferences(removed);
}

void CObjTestTimer::ReadXml(CTitleData* title, const TiXmlElement* element) {
  CCWObject::ReadXml(title, element);
  // The variable is looked up right here, not in a later resolving step, so the title has to know
  // it by now.
  if (const TiXmlAttribute* a = XmlFindAttribute(element, "timervar"))
    m_pTimerVariable = FindVariableOrNone(title, XmlGetInt(a));

  struct IntChild {
    const char* name;
    int32_t* field;
  };
  // Ties element names to fields of this object, so that another integer setting needs just one
  // more row. An absent element leaves the default, such as 60 for "timertime".
  const IntChild ints[] = {
      {"displaytimerformat", &m_nDisplayFormat},
      {"marginsize", &m_nMarginSize},
      {"bordersize", &m_nBorderSize},
      {"borderstyle", &m_nBorderStyle},
      {"timertype", &m_nTimerType},
      {"createbytest", &m_bCreatedByTest},
      {"timertime", &m_nTimerTime},
      {"autostart", &m_bAutoStart},
  };
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (ReadStyleElement(c)) continue;
    if (XmlNameIs(c, "bordercolor")) m_crBorder = XmlGetColor(c);
    else if (XmlNameIs(c, "outlinecolor")) m_crOutline = XmlGetColor(c);
    else if (XmlNameIs(c, "outline")) m_bOutline = XmlGetBool(c);
    else
      for (const IntChild& i : ints)
        if (XmlNameIs(c, i.name)) *i.field = XmlGetInt(c);
  }
}

uint32_t CObjTestTimer::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader r(file, length);
  if (!r.Part([&](uint32_t part) { return CCWObject::ReadBinary(title, file, part); }) || !r.HasMore())
    return r.Consumed();
  r.U32(m_crBackground);
  r.U32(m_crText);
  r.Font(m_font);
  return r.Consumed();
}

void CObjTestTimer::Arm() {
  // With a time of 60 the clock starts at 60 counting down and at 0 counting up; a negative time
  // counts as 0.
  m_nCurrentTime = CountsDown() ? std::max(m_nTimerTime, 0) : 0;
  m_bPaused = m_pTimerVariable && m_pTimerVariable->m_strInitialValue == WString(u"pause:0") ? 1 : 0;
}

// Leaves the running clock alone: the new time shows after Arm, or on a tick that finds the clock
// at 0.
void CObjTestTimer::SetCountDown(int32_t seconds) {
  m_nTimerType = TIMERTYPE_DOWN;
  m_nTimerTime = seconds;
}

bool CObjTestTimer::Tick() {
  if (m_bPaused) return false;
  // A time of 0 or less is up at once and shows 0: the clock never goes
  // negative.
  const int32_t limit = std::max(m_nTimerTime, 0);
  if (CountsDown()) {
    // A count-down run again after its end refills first: with a limit of 60, a clock at 0 goes to
    // 60 and shows 59 after this same tick.
    if (m_nCurrentTime <= 0) m_nCurrentTime = limit;
    if (m_nCurrentTime > 0) --m_nCurrentTime;
  } else {
    // Run again after its time was up, a count-up starts from 0 rather than
    // going past its limit.
    if (m_nCurrentTime >= limit || m_nCurrentTime < 0) m_nCurrentTime = 0;
    // With a limit of 3 the clock shows 1, 2 and 3, and the third tick answers true. With a limit
    // of 0 it stays at 0 and is up at once.
    if (m_nCurrentTime < limit) ++m_nCurrentTime;
  }
  const bool up = CountsDown() ? m_nCurrentTime <= 0 : m_nCurrentTime >= limit;
  // Pausing here makes the end be reported once; further ticks answer false until the pause is
  // lifted.
  if (up) m_bPaused = 1;
  return up;
}

WString CObjTestTimer::FormatTime() const {
  const int64_t s = std::max(m_nCurrentTime, 0);
  const int32_t f = m_nDisplayFormat;
  WString text;
  // Hours do not wrap at 24 or at 99: 360000 seconds give "100". Without the hours bit whole hours
  // are dropped, so 3725 seconds show as "02:05" instead of "01:02:05".
  if (f & TIMERFORMAT_HOURS) text += WString::Format(u"%02d", int(s / 3600));
  if (f & TIMERFORMAT_MINUTES)
    text += WString::Format((f & TIMERFORMAT_HOURS) ? u":%02d" : u"%02d", int(s % 3600 / 60));
  if (f & TIMERFORMAT_SECONDS)
    text += WString::Format((f & (TIMERFORMAT_HOURS | TIMERFORMAT_MINUTES)) ? u":%02d" : u"%02d", int(s % 3600 % 60));
  return text;
}
