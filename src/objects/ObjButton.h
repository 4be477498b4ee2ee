// A button: a picture with two more pictures for the mouse-over and clicked
// states and a click action as a child action. With the status-indicator
// flag the same object shows the progress of a tracked object of the title,
// its two further pictures standing for "in progress" and "not started".
#pragma once
#include <cstdint>
#include <vector>

#include "objects/CWObject.h"

// Bit of the base flags word: a creator data element was met.
constexpr uint32_t BUTTONFLAG_CREATORDATA = 0x100;
// Size of the creator data block.
constexpr size_t kButtonCreatorBlockSize = 688;

class CObjButton : public CCWObject {
 public:
  // On top unless the title uses its accessibility options.
  explicit CObjButton(CTitleData* title, CBaseObject* parent = nullptr, CRes* resource = nullptr,
                      const WString& name = WString(), CRes* over = nullptr, CRes* clicked = nullptr);

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override;
  // An ordinary button always reacts to clicks; a status indicator only
  // through a click action it has.
  bool HasClickAction() const override;
  void ResolveReferences(CTitleData* title) override;
  void DropReferences(const RemovedObjectSet& removed) override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;

  bool IsStatusIndicator() const { return (m_nFlags & OBJFLAG_STATUSINDICATOR) != 0; }

  int32_t m_bThreeFrame = 0;
  CRes* m_pOverRes = nullptr;     // may hold -1 as read
  CRes* m_pClickedRes = nullptr;  // may hold -1 as read
  int32_t m_bTransparent = 0;
  // Empty: none.
  std::vector<uint8_t> m_creatorData;
  int32_t m_nTrackedObjectId = 0;
  CBaseObject* m_pTrackedObject = nullptr;
  // A word of legacy records without meaning here, kept as read.
  uint32_t m_nLegacyWord = 0;
};
