// A block of formatted text on a page. The content is RTF (or plain text)
// that the page runtime shows through the rich-text engine. Its hyperlinks
// carry "##Action <id>" or "##Reference <number>" and name the object's own
// hyperlink actions and bibliographic references; after loading, content,
// actions and references are brought into agreement.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/UString.h"
#include "model/Reference.h"
#include "objects/ActionItem.h"
#include "objects/CWObject.h"
#include "platform/ui/Handles.h"

class DC;

// Bits of CObjText::m_nTextFlags.
constexpr uint32_t TEXTFLAG_BORDERCUTOUT = 0x1;
constexpr uint32_t TEXTFLAG_BORDERRIDGE = 0x2;
constexpr uint32_t TEXTFLAG_BORDERMASK = 0x3;
constexpr uint32_t TEXTFLAG_NORMAL = 0x10;
constexpr uint32_t TEXTFLAG_BULLET = 0x20;
constexpr uint32_t TEXTFLAG_NUMBER = 0x40;
constexpr uint32_t TEXTFLAG_TITLE = 0x80;
constexpr uint32_t TEXTFLAG_SUBTITLE = 0x100;
constexpr uint32_t TEXTFLAG_DEFAULTTEXTMASK = 0xFF0;
constexpr uint32_t TEXTFLAG_WRAPOBJECTS = 0x1000;
constexpr uint32_t TEXTFLAG_VERTICALSCROLL = 0x2000;
constexpr uint32_t TEXTFLAG_HEADING1 = 0x10000;  // heading2 to heading6: the next five bits

// Places a wrap frame (object id, position and size in the text's control).
using PlaceObjectFrameFn = std::function<void(int32_t id, int x, int y, int width, int height)>;

class CObjText : public CCWObject {
 public:
  explicit CObjText(CTitleData* title, CBaseObject* parent = nullptr, const WString& name = WString());

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return 0; }
  void PropagateLastUpdated(uint32_t time, CBaseObject* target) override;
  void ResolveReferences(CTitleData* title) override;
  void DropReferences(const RemovedObjectSet& removed) override;

  // The reader that the loader calls for a "text" element (the ReadXml slot
  // keeps the content object's reader).
  void ReadXmlText(CTitleData* title, const TiXmlElement* element);

  // More than five bytes that begin with "{\rtf".
  static bool IsRtfText(const char* bytes, int length);
  static bool IsRtfText(const CUString& text) { return IsRtfText(text.GetBytes(), text.GetLength()); }

  // Border + margin + 1 with the outline.
  int32_t GetFrameInset() const;
  // The text area relative to the object's own top left.
  void GetInnerRect(RECT* rc) const;
  // Clips `dc` to the part of an embedded object that lies inside this
  // text's inner rectangle when the object reaches outside it; the object is
  // drawn at (x, y). True when the clip was changed.
  bool ClipToVisiblePart(DC& dc, int x, int y, CCWObject* embedded) const;
  // For a text that wraps around objects: places a frame for every object of
  // the page that lies above the text and overlaps its text area, and
  // appends those objects to `placed` (when given).
  static void CollectWrapRects(CBaseObject* object, const PlaceObjectFrameFn& placeFrame,
                               const std::vector<CBaseObject*>* pageObjects, std::vector<CBaseObject*>* placed);
  // The same, placing the frames in a rich-text control (TerPlaceObjFrame).
  static void CollectWrapRects(CBaseObject* object, HWND control, const std::vector<CBaseObject*>* pageObjects,
                               std::vector<CBaseObject*>* placed);

  // The words of the text, through the page runtime's conversion, without
  // groups that hold "##Action " and without the character 24.
  void GetPlainText(WString& out) const;

  // Renumbers the first link of `prefix` ("##Action " or "##Reference ")
  // whose number is `oldNumber`. True when replaced or when both numbers are
  // equal; false when there is no such link.
  bool RenumberLink(const char* prefix, int32_t oldNumber, int32_t newNumber);
  // Cuts broken fields, gives links without a target a new empty action and
  // deletes actions and references that no link names. True when anything
  // changed.
  bool RepairLinks(CTitleData* title);
  // Turns the links of titles before format version 3 (named targets,
  // addresses) into "##Action " links with new action items.
  void ConvertOldLinks(CTitleData* title);
  // Every "sscharaux<old>{\pict\sswindow" becomes the same with `newId`.
  int ReplaceEmbeddedObjectId(int32_t oldId, int32_t newId);

  CActionItem* FindAction(int32_t id) const;
  CReference* FindReference(int32_t number) const;

  CUString m_strText;
  COLORREF m_crBackground = COLORREF(-1);
  std::vector<std::unique_ptr<CReference>> m_references;
  std::vector<std::unique_ptr<CActionItem>> m_actions;
  int32_t m_bPublishAsImage = 0;
  int32_t m_nMarginSize = 0;
  int32_t m_nBorderSize = 0;
  COLORREF m_crBorder = 0;
  uint32_t m_nTextFlags = 0;
  COLORREF m_crOutline = 0;
  int32_t m_bOutline = 0;
  int32_t m_nLabelObjectId = 0;
  CBaseObject* m_pLabelObject = nullptr;
  int32_t m_bDynamicText = 0;
  WString m_strPublishLang;

 private:
  std::string Bytes() const { return std::string(m_strText.GetBytes(), size_t(m_strText.GetLength())); }
  void SetBytes(const std::string& bytes) { m_strText = CUString(bytes.data(), int(bytes.size())); }
  void RemoveAction(int32_t id);
  void RemoveReference(int32_t number);
};
