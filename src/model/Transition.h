// The in and out transition settings of pages, containers and objects (type,
// delay, speed, effect of each side), their readers from both title formats,
// and the run state of the random reveals while one is drawn.
#pragma once
#include <cstdint>
#include <vector>

class CBinaryFile;
class CTitleData;
class TiXmlElement;

// TransitionType.
enum TransitionType : int32_t {
  TRANS_NONE = 0,
  TRANS_BOXIN = 1,
  TRANS_BOXOUT = 2,
  TRANS_CIRCLEIN = 3,
  TRANS_CIRCLEOUT = 4,
  TRANS_WIPEUP = 5,
  TRANS_WIPEDOWN = 6,
  TRANS_WIPERIGHT = 7,
  TRANS_WIPELEFT = 8,
  TRANS_VERTBLINDS = 9,
  TRANS_HORZBLINDS = 10,
  TRANS_CHECKERACROSS = 11,
  TRANS_CHECKERDOWN = 12,
  TRANS_DISSOLVE = 13,
  TRANS_SPLITVERTIN = 14,
  TRANS_SPLITVERTOUT = 15,
  TRANS_SPLITHORZIN = 16,
  TRANS_SPLITHORZOUT = 17,
  TRANS_STRIPSTOPRIGHT = 18,
  TRANS_STRIPSBOTTOMRIGHT = 19,
  TRANS_STRIPSTOPLEFT = 20,
  TRANS_STRIPSBOTTOMLEFT = 21,
  TRANS_RANDOMHORZLINES = 22,
  TRANS_RANDOMVERTLINES = 23,
  TRANS_FLYTOP = 24,
  TRANS_FLYTOPRIGHT = 25,
  TRANS_FLYRIGHT = 26,
  TRANS_FLYBOTTOMRIGHT = 27,
  TRANS_FLYBOTTOM = 28,
  TRANS_FLYBOTTOMLEFT = 29,
  TRANS_FLYLEFT = 30,
  TRANS_FLYTOPLEFT = 31,
  TRANS_RANDOM = 32,
  TRANS_RANDOMREVEAL = 33,
  TRANS_PLAIN = 34,
  TRANS_FADE = 35,
  TRANS_FLOATUP = 36,
  TRANS_FLOATDOWN = 37,
  TRANS_FLOATLEFT = 38,
  TRANS_FLOATRIGHT = 39,
};

// FlyDirectionFlags: the fly sides of the legacy format and of the "flyfrom"
// and "flyto" elements.
constexpr uint32_t FLY_IN_LEFT = 0x10000;
constexpr uint32_t FLY_IN_RIGHT = 0x20000;
constexpr uint32_t FLY_IN_TOP = 0x40000;
constexpr uint32_t FLY_IN_BOTTOM = 0x80000;
constexpr uint32_t FLY_IN_MASK = 0xF0000;
constexpr uint32_t FLY_OUT_LEFT = 0x100000;
constexpr uint32_t FLY_OUT_RIGHT = 0x200000;
constexpr uint32_t FLY_OUT_TOP = 0x400000;
constexpr uint32_t FLY_OUT_BOTTOM = 0x800000;
constexpr uint32_t FLY_OUT_MASK = 0xF00000;

class CTransition {
 public:
  CTransition() = default;
  // Copies both sides, the counts, the cursors and the orders; no column of
  // the copy is marked as started.
  CTransition(const CTransition& other);
  // Copies everything, the start marks included.
  CTransition& operator=(const CTransition& other) = default;
  virtual ~CTransition() = default;

  bool operator==(const CTransition& other) const;
  bool operator!=(const CTransition& other) const { return !(*this == other); }

  // The value of the in side when `in` is true, of the out side otherwise.
  int32_t GetType(bool in) const { return in ? m_nInType : m_nOutType; }
  int32_t GetDelay(bool in) const { return in ? m_nInDelay : m_nOutDelay; }
  int32_t GetSpeed(bool in) const { return in ? m_nInSpeed : m_nOutSpeed; }
  int32_t GetEffect(bool in) const { return in ? m_nInEffect : m_nOutEffect; }

  void Set(int32_t inType, int32_t inDelay, int32_t inSpeed, int32_t inEffect, int32_t outType, int32_t outDelay,
           int32_t outSpeed, int32_t outEffect);
  // Turns fly bits into fly types (with the given delays, speeds and effects
  // for each side that has bits); answers the flags without the fly bits.
  uint32_t SetFromFlags(uint32_t flags, int32_t inDelay, int32_t inSpeed, int32_t inEffect, int32_t outDelay,
                        int32_t outSpeed, int32_t outEffect);

  // Reads the transition children of an object's own element.
  virtual void ReadXml(CTitleData* title, const TiXmlElement* element);
  // Reads a legacy transition record; answers the bytes consumed.
  virtual uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length);
  virtual uint32_t GetRecordSize() const { return 0; }

  // New random orders of `columns` columns and `rows` rows, start marks clear.
  void PrepareRandomOrder(int32_t columns, int32_t rows);

  int32_t m_nInType = TRANS_NONE;
  int32_t m_nInDelay = 0;
  int32_t m_nInSpeed = 7;
  int32_t m_nInEffect = 1;
  int32_t m_nOutType = TRANS_NONE;
  int32_t m_nOutDelay = 0;
  int32_t m_nOutSpeed = 7;
  int32_t m_nOutEffect = 1;
  std::vector<int32_t> m_columnOrder;
  std::vector<int32_t> m_rowOrder;
  std::vector<uint8_t> m_startMarks;  // one per column
  int32_t m_nColumns = 0;
  int32_t m_nRows = 0;
  int32_t m_nColumnCursor = 0;  // dissolve: current column; circle reveals: the diagonal
  int32_t m_nRowCursor = 0;
};
