// Parameters handed to a Flash movie: a name with a value text or with a
// title resource, optionally described for the authoring of reusable clips.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/text/WString.h"

class CRes;
class CTitleData;
class TiXmlElement;

enum FlashParamType : int32_t {
  FLASHPARAM_NONE = -1,
  FLASHPARAM_TEXT = 0,
  FLASHPARAM_RGB,
  FLASHPARAM_NUMBER,
  FLASHPARAM_BOOL,
  FLASHPARAM_IMG_RESOURCE,
  FLASHPARAM_ANI_RESOURCE,
  FLASHPARAM_IMG_ANI_RESOURCE,
  FLASHPARAM_SND_RESOURCE,
  FLASHPARAM_OPTLIST,
  FLASHPARAM_IMGFILELIST,
  FLASHPARAM_STDPARAM,
  FLASHPARAM_MULTIVERSION,
};

class CFlashParam {
 public:
  CFlashParam() = default;
  CFlashParam(const WString& name, const WString& value) : m_strName(name), m_strValue(value) {}
  CFlashParam(const WString& name, CRes* resource) : m_strName(name), m_pRes(resource) {}
  virtual ~CFlashParam() = default;

  bool IsEqual(const CFlashParam& other) const;
  bool IsNotEqual(const CFlashParam& other) const { return !IsEqual(other); }
  // The text kept in a legacy title.
  virtual WString GetStoredText() const;
  // Reads a stored text over the value or the resource.
  virtual void ParseValue(const WString& text, CTitleData* title);
  virtual bool IsClipParam() const { return false; }

  const WString& GetName() const { return m_strName; }
  void SetName(const WString& name) { m_strName = name; }
  const WString& GetValue() const { return m_strValue; }
  CRes* GetResource() const { return m_pRes; }
  bool HasResource() const { return m_pRes != nullptr; }
  void SetValue(const WString& value) {
    m_strValue = value;
    m_pRes = nullptr;
  }
  void SetResource(CRes* resource) {
    m_pRes = resource;
    m_strValue = WString();
  }

  bool IsStandardFlashParam() const;
  // Standard parameters as they are; others UTF-8 percent-encoded, blanks kept.
  WString EncodeValue(const WString& text) const;
  // What the movie receives: the resource's full path or the value, encoded.
  WString GetValueText() const;

 protected:
  WString m_strName;
  WString m_strValue;
  CRes* m_pRes = nullptr;  // the title's
};

class CClipFlashParam : public CFlashParam {
 public:
  CClipFlashParam() = default;

  bool IsEqualClip(const CClipFlashParam& other) const;
  WString GetStoredText() const override;
  void ParseValue(const WString& text, CTitleData* title) override;
  bool IsClipParam() const override { return true; }

  // The code of the trimmed name, compared without regard to case; an
  // unknown name leaves the type.
  void SetTypeFromName(const WString& name);
  bool HasMinMax() const { return m_nMin != 0 || m_nMax != 0; }
  bool HasImageList() const { return !m_images.empty() && !m_captions.empty(); }
  bool HasGroup() const { return m_nGroupPos >= 1 && m_nGroupPos <= 3; }

  int32_t m_nType = FLASHPARAM_NONE;
  WString m_strTitle;
  WString m_strDescription;
  int32_t m_nMin = 0;
  int32_t m_nMax = 0;
  int32_t m_bRecord = 0;
  std::vector<WString> m_optionNames;
  std::vector<WString> m_optionValues;
  std::vector<WString> m_images;
  std::vector<WString> m_captions;
  int32_t m_nGroupPos = 0;
  int32_t m_nGroupCount = 0;
  WString m_strGroupDescription;
};

// A clip parameter when the text opens with the clip block, else a plain one;
// named, then filled by ParseValue.
std::unique_ptr<CFlashParam> CreateFlashParam(const WString& name, const WString& text, CTitleData* title);
std::unique_ptr<CFlashParam> CloneFlashParam(const CFlashParam& param);
// Reads one "param" element.
std::unique_ptr<CFlashParam> ReadParamXml(CTitleData* title, const TiXmlElement* element);
