// Which targets a changecontents item sets from a value text.
#include <gtest/gtest.h>

#include <memory>

#include "objects/ActionItem.h"
#include "objects/ObjFormFields.h"
#include "objects/ObjFormRadioGroup.h"
#include "objects/ObjImage.h"
#include "objects/ObjText.h"
#include "objects/QuestionObject.h"

// A radio button inside a group refuses a value text while the group itself accepts one. The check
// box in the same group and the radio button without a group accept it, so neither the field kind
// nor the place decides alone.
TEST(AcceptsValueText, ByKindAndPlace) {
  CObjFormRadioGroup group(nullptr);
  auto* grouped = new CObjFormRadio(nullptr, nullptr, FIELD_RADO);
  auto* groupedCheck = new CObjFormRadio(nullptr, nullptr, FIELD_CHKB);
  group.AppendChild(grouped);
  group.AppendChild(groupedCheck);
  CObjFormRadio loose(nullptr, nullptr, FIELD_RADO);
  CObjFormEntry entry(nullptr);
  CObjFormList list(nullptr, nullptr, FIELD_COMB);
  CObjText text(nullptr);
  CObjImage image(nullptr);
  CObjQuestion question(nullptr);
  CBaseObject plain(nullptr, nullptr, TAG_PAGE, WString());

  const std::pair<CBaseObject*, bool> cases[] = {
      {&question, true},    {&group, true},   {&text, true},   {&entry, true},  {&list, true},    {&loose, true},
      {groupedCheck, true}, {grouped, false}, {&image, false}, {&plain, false}, {nullptr, false},
  };
  // The kind is printed to tell which row failed; the null row prints 0 because it has no object
  // to ask.
  for (const auto& [object, accepts] : cases)
    EXPECT_EQ(CActionItem::AcceptsValueText(object), accepts) << (object ? object->GetKind() : 0);
}
