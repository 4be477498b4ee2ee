// A section inside a test that groups pages and may draw its own random
// subset of them.
#pragma once
#include <cstdint>
#include <vector>

#include "model/Plate.h"
#include "model/TitleNodes.h"

class CTestSection : public CPlate, public ITestNode {
 public:
  explicit CTestSection(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString());

  // The container part, then the random count.
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return CPlate::GetRecordSize() + 12; }
  // Drawn pages that go are taken out of the section's draw.
  void DropReferences(const RemovedObjectSet& removed) override;
  // The first page as drawn for this run, else the section itself.
  CPlate* FindFirstPage() override;
  // Appends the section's pages: its own draw when it draws at random and
  // `all` is false, else all its pages in order.
  void CollectPages(std::vector<CPlate*>& list, bool all);

  int32_t m_nRandomCount = 0;
  uint32_t m_nLegacyWord = 0;    // carried by the legacy record only
  std::vector<CPlate*> m_pages;  // drawn by the section itself; not owned

  int32_t RandomQuestionCount() const override { return m_nRandomCount; }

 private:
  bool m_bSearching = false;
};
