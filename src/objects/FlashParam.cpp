/*
 * Converts Flash parameters between objects, the tagged text of legacy titles and, for reading,
 * the XML "param" element. CreateFlashParam picks the class from the opening tag and ParseValue
 * fills it; for a clip parameter that walks the description block and hands the text behind it to
 * the plain parser. GetStoredText writes the same layout, so the two must change together. A
 * parameter has a value or a resource, and the resource takes precedence wherever text is
 * produced.
 */
#include "objects/FlashParam.h"

#include <tinyxml.h>

#include "common/Escaping.h"
#include "common/XmlReaders.h"
#include "model/Res.h"
#include "model/TitleData.h"
#include "platform/text/Codec.h"
#include "platform/text/Numbers.h"

namespace {

constexpr std::u16string_view kClipOpen = u"~~~CLIPFLASHPARAM~~~";
constexpr std::u16string_view kClipEnd = u"~~~ENDCLIPFLASHPARAM~~~";
constexpr std::u16string_view kResId = u"~~~RESID~~~";
constexpr std::u16string_view kTag = u"~~~";

// The index of a name is its FlashParamType code, so the order has to match the enumeration.
constexpr const char16_t* kTypeNames[] = {u"text",         u"rgb",          u"number",           u"bool",
                                          u"img_resource", u"ani_resource", u"img_ani_resource", u"snd_resource",
                                          u"optlist",      u"imgfilelist",  u"stdparam",         u"multiversion"};
// Values of these parameters reach the movie without percent encoding.
constexpr const char16_t* kStandardNames[] = {
    u"align", u"allowfullscreen", u"base",   u"bgcolor", u"flashvars", u"loop",
    u"menu",  u"quality",         u"salign", u"scale",   u"wmode",     u"SeamlessTabbing"};

bool IsParamSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

std::u16string Trim(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsParamSpace(s[b])) ++b;
  while (e > b && IsParamSpace(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  c = AsciiLower(c);
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Reading state of a stored clip block.
struct Cursor {
  std::u16string t;
  void Drop(size_t n) { t.erase(0, std::min(n, t.size())); }
  bool StartsWith(std::u16string_view tag) const { return std::u16string_view(t).substr(0, tag.size()) == tag; }
  // The text before the first "~~~"; empty when there is none.
  std::u16string TakeToTag() {
    const size_t at = t.find(kTag);
    if (at == std::u16string::npos) return std::u16string();
    std::u16string piece = t.substr(0, at);
    // The tag itself stays in front, so the caller can test it or drop its known length.
    Drop(at);
    return piece;
  }
  // The text before the first `c` (empty when there is none), dropped with one more character.
  static std::u16string TakeTo(std::u16string& s, char16_t c) {
    const size_t at = s.find(c);
    std::u16string piece = at == std::u16string::npos ? std::u16string() : s.substr(0, at);
    // At least one character goes from a non-empty text even without a separator, which is what
    // lets ReadPairs come to an end.
    s.erase(0, std::min(piece.size() + 1, s.size()));
    return piece;
  }
};

// Splits "red;1|blue;2|" into red and blue in the first list and 1 and 2 in the second. Both lists
// grow by one each turn, so an index stays a pair.
void ReadPairs(std::u16string list, std::vector<WString>& first, std::vector<WString>& second, bool trimSecond) {
  while (!list.empty()) {
    const std::u16string a = Cursor::TakeTo(list, u';');
    const std::u16string b = Cursor::TakeTo(list, u'|');
    first.emplace_back(a);
    second.emplace_back(trimSecond ? Trim(b) : b);
  }
}

}  // namespace

// ---- Plain parameter ----

bool CFlashParam::IsEqual(const CFlashParam& o) const {
  return this == &o || (m_strName == o.m_strName && m_strValue == o.m_strValue && m_pRes == o.m_pRes);
}

WString CFlashParam::GetStoredText() const {
  if (m_pRes) return WString(kResId) + WString::Format(u"%d", m_pRes->m_nId);
  return m_strValue;
}

void CFlashParam::ParseValue(const WString& text, CTitleData* title) {
  const std::u16string& s = text.str();
  if (std::u16string_view(s).substr(0, kResId.size()) == kResId) {
    WString rest(text);
    rest.Replace(kResId, u"");
    const int32_t id = ParseInt32(std::u16string_view(rest.str()));
    // An unusable id leaves both value and resource as they were.
    if (id == 0 || id == -1 || !title) return;
    if (CRes* res = title->FindResourceById(id)) m_pRes = res;
    return;
  }
  // One pass of percent escapes; a decoded character is not decoded again.
  std::u16string out = s;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != u'%' || out.size() - i < 3) continue;
    std::u16string_view digits = std::u16string_view(out).substr(i + 1, 2);
    if (digits.size() == 2 && digits[0] == u'0' && AsciiLower(digits[1]) == u'x') digits = digits.substr(2);
    uint32_t value = 0;
    for (char16_t c : digits) {
      const int d = HexDigit(c);
      // A bad digit ends the number: "%4g" gives 4, while "%zz" gives 0 and is left as text, as is
      // "%00".
      if (d < 0) break;
      value = value * 16 + uint32_t(d);
    }
    // Three characters shrink to one and the loop steps past it: "%2541" becomes "%41" and stays
    // so.
    if (value != 0) out.replace(i, 3, 1, char16_t(value));
  }
  m_strValue = WString(out);
}

bool CFlashParam::IsStandardFlashParam() const {
  for (const char16_t* name : kStandardNames)
    if (EqualsNoCaseAscii(m_strName.str(), name)) return true;
  return false;
}

WString CFlashParam::EncodeValue(const WString& text) const {
  if (IsStandardFlashParam()) return text;
  return UrlEncodeUtf8(Utf16ToUtf8(text.str()), true);
}

WString CFlashParam::GetValueText() const { return EncodeValue(m_pRes ? m_pRes->m_strFullPath : m_strValue); }

// ---- Clip parameter ----

bool CClipFlashParam::IsEqualClip(const CClipFlashParam& o) const {
  // IsEqual covers only the base fields, so the clip fields are compared one by one here; a new
  // field has to be added to the chain.
  return IsEqual(o) && m_nType == o.m_nType && m_strTitle == o.m_strTitle && m_strDescription == o.m_strDescription &&
         m_nMin == o.m_nMin && m_nMax == o.m_nMax && m_bRecord == o.m_bRecord && m_optionNames == o.m_optionNames &&
         m_optionValues == o.m_optionValues && m_images == o.m_images && m_captions == o.m_captions &&
         m_nGroupPos == o.m_nGroupPos && m_nGroupCount == o.m_nGroupCount &&
         m_strGroupDescription == o.m_strGroupDescription;
}

void CClipFlashParam::SetTypeFromName(const WString& name) {
  const std::u16string trimmed = Trim(name.str());
  for (int32_t i = 0; i < int32_t(std::size(kTypeNames)); ++i)
    if (EqualsNoCaseAscii(trimmed, kTypeNames[i])) {
      // The table index is the code: " Number " is trimmed, matches entry 2 and gives
      // FLASHPARAM_NUMBER.
      m_nType = i;
      return;
    }
}

// Writes the sections in the one order in which ParseValue reads them. Type, title and description
// are there for each parameter; the rest depend on type or content, and a section left out has no
// tag either.
WString CClipFlashParam::GetStoredText() const {
  WString t(kClipOpen);
  t += WString::Format(u"~~~TYPEID~~~%d", m_nType);
  t += u"~~~TITLENAME~~~";
  t += m_strTitle;
  t += u"~~~DESCRIPTION~~~";
  t += m_strDescription;
  // A range of 0 to 0 counts as none and is left out; reading then leaves both limits at their
  // defaults.
  if (m_nType == FLASHPARAM_NUMBER && HasMinMax()) {
    t += WString::Format(u"~~~MINMAX~~~%d;%d", m_nMin, m_nMax);
  } else if (m_nType == FLASHPARAM_OPTLIST) {
    t += u"~~~OPTLIST~~~";
    // The names set the number of pairs; a name without a value gets an empty one, which keeps the
    // pairs aligned.
    for (size_t i = 0; i < m_optionNames.size(); ++i)
      t += WString::Format(u"%s;%s|", m_optionNames[i].c_str(),
                           i < m_optionValues.size() ? m_optionValues[i].c_str() : u"");
  } else if (m_nType == FLASHPARAM_SND_RESOURCE && m_bRecord) {
    t += u"~~~RECORD~~~";
  }
  if (HasImageList()) {
    t += u"~~~IMGLIST~~~";
    for (size_t i = 0; i < m_images.size(); ++i)
      t += WString::Format(u"%s;%s|", m_images[i].c_str(), i < m_captions.size() ? m_captions[i].c_str() : u"");
  }
  if (HasGroup()) {
    t += WString::Format(u"~~~GROUP~~~%d;%d", m_nGroupPos, m_nGroupCount);
    if (!m_strGroupDescription.IsEmpty()) {
      t += u"~~~GROUPDESC~~~";
      t += m_strGroupDescription;
    }
  }
  t += kClipEnd;
  // The value or resource id follows the end tag in the plain form.
  t += CFlashParam::GetStoredText();
  return t;
}

void CClipFlashParam::ParseValue(const WString& text, CTitleData* title) {
  Cursor c{text.str()};
  // The opening tag has 20 characters and the type tag 12. They are dropped unseen, since
  // CreateFlashParam has already matched the opening; the counts for the sections below are tag
  // lengths too and must follow the tags that GetStoredText writes.
  c.Drop(20);
  c.Drop(12);
  std::u16string piece = c.TakeToTag();
  m_nType = ParseInt32(std::u16string_view(piece));
  c.Drop(15);
  m_strTitle = WString(c.TakeToTag());
  c.Drop(17);
  m_strDescription = WString(c.TakeToTag());
  // The type decides which section may come next, so it has to be read first.
  if (m_nType == FLASHPARAM_NUMBER) {
    if (c.StartsWith(u"~~~MINMAX~~~")) {
      c.Drop(12);
      m_nMin = ParseInt32(std::u16string_view(Cursor::TakeTo(c.t, u';')));
      m_nMax = ParseInt32(std::u16string_view(c.TakeToTag()));
    }
  } else if (m_nType == FLASHPARAM_OPTLIST) {
    // GetStoredText writes this tag for each option list, even an empty one, so it is not tested.
    c.Drop(13);
    ReadPairs(c.TakeToTag(), m_optionNames, m_optionValues, true);
  } else if (m_nType == FLASHPARAM_SND_RESOURCE) {
    if (c.StartsWith(u"~~~RECORD~~~")) {
      m_bRecord = 1;
      c.Drop(12);
    }
  }
  if (c.StartsWith(u"~~~IMGLIST~~~")) {
    c.Drop(13);
    ReadPairs(c.TakeToTag(), m_images, m_captions, false);
  }
  if (c.StartsWith(u"~~~GROUP~~~")) {
    c.Drop(11);
    m_nGroupPos = ParseInt32(std::u16string_view(Cursor::TakeTo(c.t, u';')));
    m_nGroupCount = ParseInt32(std::u16string_view(c.TakeToTag()));
    if (c.StartsWith(u"~~~GROUPDESC~~~")) {
      c.Drop(15);
      m_strGroupDescription = WString(c.TakeToTag());
    }
  }
  // Searching for the end tag skips sections not recognised above.
  const size_t end = c.t.find(kClipEnd);
  c.Drop(end == std::u16string::npos ? 22 : end + kClipEnd.size());
  CFlashParam::ParseValue(WString(c.t), title);
}

// ---- Creation ----

std::unique_ptr<CFlashParam> CreateFlashParam(const WString& name, const WString& text, CTitleData* title) {
  std::unique_ptr<CFlashParam> param;
  // The class has to be settled first, because ParseValue is virtual and works by it.
  if (std::u16string_view(text.str()).substr(0, kClipOpen.size()) == kClipOpen)
    param = std::make_unique<CClipFlashParam>();
  else param = std::make_unique<CFlashParam>();
  param->SetName(name);
  param->ParseValue(text, title);
  return param;
}

std::unique_ptr<CFlashParam> CloneFlashParam(const CFlashParam& param) {
  // Copying a clip parameter as its base class would lose the description. The copy refers to the
  // same resource of the title.
  if (param.IsClipParam()) {
    return std::make_unique<CClipFlashParam>(static_cast<const CClipFlashParam&>(param));
  }
  return std::make_unique<CFlashParam>(param);
}

std::unique_ptr<CFlashParam> ReadParamXml(CTitleData* title, const TiXmlElement* element) {
  // Everything is collected in locals first, because the type decides the class to create and
  // which of the values it keeps.
  CRes* resource = nullptr;
  WString type, name, value, paramTitle, description, groupDescription;
  int32_t min = 0, max = 0, groupPos = 0, groupCount = 0;
  bool record = false;
  std::vector<WString> optionNames, optionValues, images, captions;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
    const std::string_view n = a->Name();
    if (n == "resource") {
      const int32_t id = XmlGetInt(a);
      if (id != 0 && id != -1 && title) resource = title->FindResourceById(id);
    } else if (n == "paramtype") {
      type = XmlGetText(a);
    }
  }
  for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
    const std::string_view n = c->Value();
    if (n == "name") name = XmlGetText(c);
    else if (n == "value") value = XmlGetText(c);
    else if (n == "paramtitle") paramTitle = XmlGetText(c);
    else if (n == "paramdescription") description = XmlGetText(c);
    else if (n == "paramgroupdesc") groupDescription = XmlGetText(c);
    else if (n == "parammin") min = XmlGetInt(c);
    else if (n == "parammax") max = XmlGetInt(c);
    else if (n == "paramrecord") record = true;
    else if (n == "paramoptlist" || n == "paramimglist") {
      const bool options = n == "paramoptlist";
      for (const TiXmlElement* e = c->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string_view part = e->Value();
        if (part == (options ? "name" : "imglistimg")) (options ? optionNames : images).push_back(XmlGetText(e));
        else if (part == (options ? "value" : "imglistcaption"))
          (options ? optionValues : captions).push_back(XmlGetText(e));
      }
    } else if (n == "paramgroup") {
      if (const TiXmlAttribute* a = XmlFindAttribute(c, "grouppos")) groupPos = XmlGetInt(a);
      if (const TiXmlAttribute* a = XmlFindAttribute(c, "groupcount")) groupCount = XmlGetInt(a);
    }
  }
  std::unique_ptr<CFlashParam> param;
  // Any type text makes a clip parameter; an unknown name leaves FLASHPARAM_NONE.
  if (!type.IsEmpty()) {
    auto clip = std::make_unique<CClipFlashParam>();
    clip->SetTypeFromName(type);
    clip->m_strTitle = paramTitle;
    clip->m_strDescription = description;
    if (clip->m_nType == FLASHPARAM_NUMBER) {
      clip->m_nMin = min;
      clip->m_nMax = max;
    }
    if (clip->m_nType == FLASHPARAM_SND_RESOURCE && record) clip->m_bRecord = 1;
    if (clip->m_nType == FLASHPARAM_OPTLIST || clip->m_nType == FLASHPARAM_MULTIVERSION) {
      clip->m_optionNames = optionNames;
      clip->m_optionValues = optionValues;
    }
    // Images and captions pair by index, so lists of different lengths are dropped whole.
    if (!images.empty() && images.size() == captions.size()) {
      clip->m_images = images;
      clip->m_captions = captions;
    }
    // Position 0 means no group, and the count and description are then ignored too.
    if (groupPos != 0) {
      clip->m_nGroupPos = groupPos;
      clip->m_nGroupCount = groupCount;
      if (!groupDescription.IsEmpty()) clip->m_strGroupDescription = groupDescription;
    }
    param = std::move(clip);
  } else {
    param = std::make_unique<CFlashParam>();
  }
  param->SetName(name);
  // A resource that was found wins over the value text; an id that leads nowhere falls back to it.
  // Each setter clears the other side.
  if (resource) param->SetResource(resource);
  else param->SetValue(value);
  return param;
}
