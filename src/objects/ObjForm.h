// A form: a group on a page holding form fields and radio groups. The
// submit-form action asks it for the first field that fails validation and
// for its data, as name=value lines or as markup, to submit to its address.
#pragma once
#include <cstdint>

#include "objects/GroupObject.h"
#include "platform/text/WString.h"

class CPlate;
class CVariable;

// FormFlags
constexpr uint32_t FORMFLAG_NOSUBMIT = 0x1;
constexpr uint32_t FORMFLAG_EMAIL = 0x2;
constexpr uint32_t FORMFLAG_HTTP = 0x4;
constexpr uint32_t FORMFLAG_INCLUDEVARIABLES = 0x8;
constexpr uint32_t FORMFLAG_RECEIVERESPONSE = 0x10;
constexpr uint32_t FORMFLAG_PROMPTSUCCESS = 0x20;
constexpr uint32_t FORMFLAG_METHODGET = 0x40;
constexpr uint32_t FORMFLAG_SUBMITXML = 0x80;
constexpr uint32_t FORMFLAG_PERSIST = 0x100;
constexpr uint32_t FORMFLAG_GDOCS = 0x200;

class CObjForm : public CGroupObject {
 public:
  // No submission, prompt on success, the subject "Form Submit".
  explicit CObjForm(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString());

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return 0; }
  void DropReferences(const RemovedObjectSet& removed) override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;

  // The first direct child (radio group or field) whose validation
  // conditions fail on `page`; none when all pass.
  CBaseObject* FindInvalidField(CPlate* page);
  // Append the form data: the direct children's values, the parameters and,
  // with includevariables, the title's variables. Answer 1.
  int FormatNameValuePairs(WString& out, CTitleData* title);
  int FormatXml(WString& out, CTitleData* title);

  // The nearest enclosing form of an object; none when the title comes
  // first.
  static CObjForm* FindEnclosingForm(CBaseObject* object);

  WString m_strSubmitAddress;
  WString m_strSubject;
  uint32_t m_nFormFlags = FORMFLAG_NOSUBMIT | FORMFLAG_PROMPTSUCCESS;
  WStringArray m_astrParamNames;
  WStringArray m_astrParamValues;
  CVariable* m_pResponseVar = nullptr;  // not owned

 private:
  struct Entry {
    WString name;
    WString value;
  };
  // The name/value pairs of the data, fields first, then parameters.
  std::vector<Entry> CollectEntries(CTitleData* title);
};
