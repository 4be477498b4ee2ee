// The loaded title: root of the object tree, resources, variables, the page
// list and the title-wide settings that the loaders read.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/text/WString.h"

class CBaseObject;
class CPlate;
class CRes;
class CVariable;

// TitleFlags
constexpr uint32_t TITLEFLAG_FULLSCREEN = 0x1;
constexpr uint32_t TITLEFLAG_ENCIPHERED = 0x4;
constexpr uint32_t TITLEFLAG_AUTHORPASSWORD = 0x8;
constexpr uint32_t TITLEFLAG_SYSMENU = 0x10;
constexpr uint32_t TITLEFLAG_MESSAGES = 0x20;
constexpr uint32_t TITLEFLAG_DYNAMICTITLE = 0x100;
constexpr uint32_t TITLEFLAG_HASMUTEACTION = 0x200;
constexpr uint32_t TITLEFLAG_CLEARCOMPLSTATUS = 0x800;

// TitleType
constexpr int32_t TITLETYPE_STANDARD = 0;
constexpr int32_t TITLETYPE_QUILLMARK = 1;
constexpr int32_t TITLETYPE_AICC = 2;

class CTitleData {
 public:
  CTitleData();
  CTitleData(const CTitleData&) = delete;
  CTitleData& operator=(const CTitleData&) = delete;
  virtual ~CTitleData();

  // Deletes the tree, the resources and the variables, frees the blocks and
  // resets the settings. Also empties the page list, which points into the
  // deleted tree.
  void Clear();
  // Settings back to an empty title; folders and file path stay.
  void ResetSettings();

  // Id for a new object, resource or reference: 0 while a title loads (the
  // reader sets the real one), else the next id.
  int32_t NewObjectId();

  CRes* FindResourceById(int32_t id) const;
  // False for none or -1; true when the pointer is one of the title's; else
  // false, and with `reset` the reference becomes -1.
  bool IsKnownResource(CRes*& res, bool reset) const;
  bool IsKnownVariable(CVariable*& var, bool reset) const;
  CVariable* FindVariableById(int32_t id) const;
  // Case-insensitive lookup of `name`, or of `name` + `suffix` made into an
  // identifier when the suffix is not empty. `object` is not used.
  CVariable* FindVariableByName(const WString& name, const CBaseObject* object = nullptr,
                                const WString& suffix = WString()) const;

  // Called by the constructors of results pages and results question groups.
  void NotifyObjectCreated(CBaseObject* object) {}

  CPlate* m_pRoot = nullptr;               // owned
  std::vector<CRes*> m_resources;          // owned, file order
  std::vector<CVariable*> m_variables;     // owned
  int32_t m_nNextId = 1;
  WString m_strBaseFolder;
  WString m_strTitleFolder;
  int32_t m_bLoading = 0;
  int32_t m_nVersion = 0;
  uint32_t m_nTitleFlags = 0;
  int32_t m_nTitleType = 0;
  WString m_strTitlePassword;
  std::vector<uint8_t> m_encipheredBody;   // empty: none
  std::vector<uint8_t> m_authorPassword;   // empty: none
  WString m_strFilePath;
  int32_t m_bCancelRequest = 0;
  uint32_t m_nMediaFlags = 0;
  std::vector<CBaseObject*> m_pageList;    // not owned
};

// The title being read stores its strings as UTF-16 (legacy Unicode form).
bool IsUnicodeTitle();
// Answers the previous value.
bool SetUnicodeTitle(bool value);

// Whether the text is a "RAND(min,max)" expression.
bool IsRandText(const WString& text);
