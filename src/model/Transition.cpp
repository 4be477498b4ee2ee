/*
 * Fills the in and out sides of a transition from XML or from a binary record, and prepares the
 * random orders for reveals. Fly directions from either source are gathered as flag bits and go
 * through SetFromFlags, which turns each side's bits into one type with FlyType. Equality and
 * copying cover the run state of a reveal as well as the settings.
 */
#include "model/Transition.h"

#include "common/BinaryFile.h"
#include "common/XmlReaders.h"
#include "model/RecordReader.h"
#include "model/TitleData.h"
#include "platform/text/Clock.h"
#include "platform/text/Random15.h"

namespace {

// The generator of the random reveals; its own, so that reseeding it never
// disturbs other random sequences of the program.
Random15& RevealRandom() {
  static Random15 random;
  return random;
}

// The fly type of one side's bits, given as left, right, top, bottom.
int32_t FlyType(bool left, bool right, bool top, bool bottom) {
  // Left wins over right and top over bottom if opposite bits are set; left with bottom gives
  // TRANS_FLYBOTTOMLEFT. No bits at all would give TRANS_FLYBOTTOM, so callers test the side's
  // mask first.
  if (left) return top ? TRANS_FLYTOPLEFT : bottom ? TRANS_FLYBOTTOMLEFT : TRANS_FLYLEFT;
  if (right) return top ? TRANS_FLYTOPRIGHT : bottom ? TRANS_FLYBOTTOMRIGHT : TRANS_FLYRIGHT;
  return top ? TRANS_FLYTOP : TRANS_FLYBOTTOM;
}

// Starts from 0 to count - 1 and only swaps, so every index occurs exactly once. With a count of 0
// the loops do not run and the remainder is never taken.
void Shuffle(std::vector<int32_t>& order, int32_t count) {
  order.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) order[size_t(i)] = i;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t j = RevealRandom().Next() % count;
    std::swap(order[size_t(i)], order[size_t(j)]);
  }
}

}  // namespace

CTransition::CTransition(const CTransition& other) {
  *this = other;
  // Clears the marks but keeps their number, one per column.
  m_startMarks.assign(m_startMarks.size(), 0);
}

// Compares the run state too, so a copy made while columns are marked as started differs from its
// source.
bool CTransition::operator==(const CTransition& other) const {
  return m_nInType == other.m_nInType && m_nInDelay == other.m_nInDelay && m_nInSpeed == other.m_nInSpeed &&
         m_nInEffect == other.m_nInEffect && m_nOutType == other.m_nOutType && m_nOutDelay == other.m_nOutDelay &&
         m_nOutSpeed == other.m_nOutSpeed && m_nOutEffect == other.m_nOutEffect && m_nColumns == other.m_nColumns &&
         m_nRows == other.m_nRows && m_nColumnCursor == other.m_nColumnCursor && m_nRowCursor == other.m_nRowCursor &&
         m_columnOrder == other.m_columnOrder && m_rowOrder == other.m_rowOrder && m_startMarks == other.m_startMarks;
}

void CTransition::Set(int32_t inType, int32_t inDelay, int32_t inSpeed, int32_t inEffect, int32_t outType,
                      int32_t outDelay, int32_t outSpeed, int32_t outEffect) {
  m_nInType = inType;
  m_nInDelay = inDelay;
  m_nInSpeed = inSpeed;
  m_nInEffect = inEffect;
  m_nOutType = outType;
  m_nOutDelay = outDelay;
  m_nOutSpeed = outSpeed;
  m_nOutEffect = outEffect;
}

// A side without fly bits keeps all its values. For example, 0x50001 holds FLY_IN_LEFT and
// FLY_IN_TOP: the in type becomes TRANS_FLYTOPLEFT, the out side stays, and 1 is returned.
uint32_t CTransition::SetFromFlags(uint32_t flags, int32_t inDelay, int32_t inSpeed, int32_t inEffect, int32_t outDelay,
                                   int32_t outSpeed, int32_t outEffect) {
  if (flags & FLY_IN_MASK) {
    m_nInDelay = inDelay;
    m_nInSpeed = inSpeed;
    m_nInEffect = inEffect;
    m_nInType = FlyType(flags & FLY_IN_LEFT, flags & FLY_IN_RIGHT, flags & FLY_IN_TOP, flags & FLY_IN_BOTTOM);
    flags &= ~FLY_IN_MASK;
  }
  if (!(flags & FLY_OUT_MASK)) return flags;
  m_nOutDelay = outDelay;
  m_nOutSpeed = outSpeed;
  m_nOutEffect = outEffect;
  m_nOutType = FlyType(flags & FLY_OUT_LEFT, flags & FLY_OUT_RIGHT, flags & FLY_OUT_TOP, flags & FLY_OUT_BOTTOM);
  return flags & ~FLY_OUT_MASK;
}

void CTransition::ReadXml(CTitleData* title, const TiXmlElement* element) {
  // Only the types are reset; a delay, speed or effect that the element does not give keeps its
  // earlier value.
  m_nInType = TRANS_NONE;
  m_nOutType = TRANS_NONE;
  uint32_t fly = 0;
  struct Side {
    const char* direction;
    uint32_t left, right, top, bottom;
    int32_t *type, *delay, *speed, *effect;
  };
  // Each table entry pairs a side's element name and fly bits with pointers to its members, so one
  // loop below can fill either side.
  const Side inSide{"flyfrom",  FLY_IN_LEFT, FLY_IN_RIGHT, FLY_IN_TOP,  FLY_IN_BOTTOM,
                    &m_nInType, &m_nInDelay, &m_nInSpeed,  &m_nInEffect};
  const Side outSide{"flyto",     FLY_OUT_LEFT, FLY_OUT_RIGHT, FLY_OUT_TOP,  FLY_OUT_BOTTOM,
                     &m_nOutType, &m_nOutDelay, &m_nOutSpeed,  &m_nOutEffect};
  for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const Side* side = nullptr;
    if (XmlNameIs(child, "flyin") || XmlNameIs(child, "transitionin")) side = &inSide;
    else if (XmlNameIs(child, "flyout") || XmlNameIs(child, "transitionout")) side = &outSide;
    if (!side) continue;
    for (const TiXmlElement* item = child->FirstChildElement(); item; item = item->NextSiblingElement()) {
      // Directions add up over repeated elements, so "left" and "top" together make a corner.
      // Other texts are ignored.
      if (XmlNameIs(item, side->direction)) {
        const WString where = XmlGetText(item);
        if (where.CompareNoCase(u"left") == 0) fly |= side->left;
        else if (where.CompareNoCase(u"right") == 0) fly |= side->right;
        else if (where.CompareNoCase(u"top") == 0) fly |= side->top;
        else if (where.CompareNoCase(u"bottom") == 0) fly |= side->bottom;
      } else if (XmlNameIs(item, "transtype")) {
        *side->type = XmlGetInt(item);
      } else if (XmlNameIs(item, "delay")) {
        *side->delay = XmlGetInt(item);
      } else if (XmlNameIs(item, "speed")) {
        *side->speed = XmlGetInt(item);
      } else if (XmlNameIs(item, "effect")) {
        *side->effect = XmlGetInt(item);
      }
    }
  }
  // A type given by "transtype" on either side takes precedence, and the fly bits of both sides
  // are then dropped.
  if (fly != 0 && m_nInType == TRANS_NONE && m_nOutType == TRANS_NONE)
    SetFromFlags(fly, m_nInDelay, m_nInSpeed, m_nInEffect, m_nOutDelay, m_nOutSpeed, m_nOutEffect);
}

uint32_t CTransition::ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) {
  CRecordReader record(file, length);
  // Without a title the record is taken in the current layout.
  const int32_t version = title ? title->m_nVersion : 12;
  // From version 8 on the record holds the types themselves, and the effects keep their values.
  // Older records hold fly bits instead, and a side with bits gets effect 0.
  if (version > 7) {
    record.I32(m_nInType);
    record.I32(m_nInDelay);
    record.I32(m_nInSpeed);
    record.I32(m_nOutType);
    record.I32(m_nOutDelay);
    record.I32(m_nOutSpeed);
    return record.Consumed();
  }
  uint32_t flags = 0;
  record.U32(flags);
  record.I32(m_nInDelay);
  record.I32(m_nInSpeed);
  record.I32(m_nOutDelay);
  record.I32(m_nOutSpeed);
  // Without fly bits for a side its type stays as it was; the other bits of the flags are not
  // used.
  SetFromFlags(flags, m_nInDelay, m_nInSpeed, 0, m_nOutDelay, m_nOutSpeed, 0);
  return record.Consumed();
}

void CTransition::PrepareRandomOrder(int32_t columns, int32_t rows) {
  // Negative counts become 0, which gives empty orders and marks.
  m_nColumns = columns > 0 ? columns : 0;
  m_nRows = rows > 0 ? rows : 0;
  m_startMarks.assign(size_t(m_nColumns), 0);
  // Both shuffles draw from this one seeded sequence, columns first, so swapping them would change
  // the orders for a given seed.
  RevealRandom().Seed(GetClock().TickCount());
  Shuffle(m_columnOrder, m_nColumns);
  Shuffle(m_rowOrder, m_nRows);
}
