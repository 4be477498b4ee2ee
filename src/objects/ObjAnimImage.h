// An animated picture on a page: an animated GIF or a Flash movie, with the
// parameters handed to the movie and the title variables it exchanges.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "model/Reference.h"
#include "objects/CWObject.h"
#include "objects/FlashParam.h"

class CVariable;

enum AnimKind : int32_t { ANIMKIND_GIF = 0, ANIMKIND_FLASH = 1, ANIMKIND_OTHER = 666 };

// What the object needs of a running movie's control.
class IFlashMovieControl {
 public:
  virtual ~IFlashMovieControl() = default;
  virtual void SetScriptAccessAlways() = 0;
  // An empty value is sent as a call with the name alone.
  virtual void CallFunction(const WString& function, const WString& name, const WString& value) = 0;
  // Empty when the call fails.
  virtual WString CallFunctionGetResult(const WString& function, const WString& argument) = 0;
};

// ".gif" 0, ".swf" and ".spl" 1, anything else 666 (without regard to case).
int32_t GetAnimKindFromPath(std::u16string_view path);

class CObjAnimImage : public CCWObject {
 public:
  explicit CObjAnimImage(CTitleData* title, CBaseObject* parent = nullptr, CRes* resource = nullptr,
                         const WString& name = WString());
  bool operator==(const CObjAnimImage& other) const;
  bool operator!=(const CObjAnimImage& other) const { return !(*this == other); }

  uint32_t ReadBinary(CTitleData* title, CBinaryFile& file, uint32_t length) override;
  uint32_t GetRecordSize() const override { return 0; }
  bool IsTimed() const override { return true; }
  void DropReferences(const RemovedObjectSet& removed) override;
  void ReadXml(CTitleData* title, const TiXmlElement* element) override;
  bool CanResize() const override { return true; }
  bool IsPluginWindow() const override;

  void ClearParams() { m_params.clear(); }
  bool HasClipParams() const;
  int32_t GetAnimKindOfResource() const;

  void PushVariablesToMovie(IFlashMovieControl* control);
  void PullVariablesFromMovie(IFlashMovieControl* control);
  // A score the movie reported for a page.
  void SetVariableFromMovie(const WString& page, const WString& score);

  int32_t m_bStartOnDisplay = 1;
  int32_t m_bFitToBrowser = 0;
  int32_t m_bTransparent = 0;
  CReference m_reference;
  std::vector<std::unique_ptr<CFlashParam>> m_params;
  std::vector<CVariable*> m_movieVars;     // the title's
  std::vector<CVariable*> m_requiredVars;  // the title's
  std::vector<CRes*> m_supportFiles;       // the title's
  int32_t m_nAnimKind = ANIMKIND_FLASH;
};
