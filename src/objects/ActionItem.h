// One action item: what is done (kind), to what (target) and with which
// parameters. A value embedded in actions, tests, question pages, question
// choices and the content objects that carry their own items.
#pragma once
#include <cstdint>

#include "model/ActionCodes.h"
#include "model/BaseObject.h"
#include "objects/ConditionList.h"
#include "platform/text/WString.h"

class CBinaryFile;
class CPlate;
class CRes;
class CTitleData;
class CVariable;
class TiXmlElement;

// ActionKind (the XML name's index in its table minus 1).
enum ActionKind : int32_t {
  ACTION_NONE = -1,
  ACTION_GOTO = 0,
  ACTION_PLAY = 1,
  ACTION_STOP = 2,
  ACTION_SHOW = 3,
  ACTION_HIDE = 4,
  ACTION_MAILTO = 5,
  ACTION_LAUNCH = 6,
  ACTION_EXIT = 7,
  ACTION_CHANGECONTENTS = 8,
  ACTION_TOGGLEPLAY = 9,
  ACTION_TOGGLESHOW = 10,
  ACTION_MODIFYVARIABLE = 11,
  ACTION_SUBMIT = 12,
  ACTION_SUBMITFORM = 13,
  ACTION_RESETFORM = 14,
  ACTION_SUBMITTEST = 15,
  ACTION_CANCELTEST = 16,
  ACTION_PRINT = 17,
  ACTION_DISPLAYMSG = 18,
  ACTION_RESETTEST = 19,
  ACTION_RESETVARS = 20,
  ACTION_RUNGROUP = 21,
  ACTION_MOVETO = 22,
  ACTION_SIZETO = 23,
  ACTION_PROCESSQUESTION = 24,
  ACTION_RESETQUESTION = 25,
  ACTION_FLASHCOMMAND = 26,
  ACTION_STEPPROGRESS = 27,
  ACTION_SETPROGRESS = 28,
  ACTION_PAUSE = 29,
  ACTION_MUTEFLVMEDIA = 30,
  ACTION_UNMUTEFLVMEDIA = 31,
  ACTION_SETCHARACTERPOSE = 32,
  ACTION_RUNJAVASCRIPT = 33,
  ACTION_LAUNCHATTACH = 34,
  ACTION_TINCAN = 35,
  ACTION_SETCOMPLSTATUS = 36,
  // Made by object windows when a show or hide delay has passed.
  ACTION_SHOWNOW = 4097,
  ACTION_HIDENOW = 4098,
};

// FlashCommand
enum FlashCommand : int32_t {
  FLASHCMD_GOTOFRAME = 0,
  FLASHCMD_GOTONEXTFRAME = 1,
  FLASHCMD_GOTOPREVFRAME = 2,
  FLASHCMD_GOTOLABEL = 3,
  FLASHCMD_SETVARIABLE = 4,
  FLASHCMD_GETVARIABLE = 5,
  FLASHCMD_PLAY = 6,
  FLASHCMD_STOP = 7,
  FLASHCMD_PAUSE = 8,
  FLASHCMD_CALLFUNCTION = 9,
};

// CompletionStatus (m_nParam1 of setcomplstatus).
enum CompletionStatus : int32_t {
  COMPLSTATUS_NOTSTARTED = 0,
  COMPLSTATUS_INPROGRESS = 1,
  COMPLSTATUS_COMPLETED = 2,
};

// CharacterPose
enum CharacterPose : int32_t {
  POSE_ARMSCROSSED = 0,
  POSE_HAPPY = 1,
  POSE_OKSIGN = 2,
  POSE_POINTINGDOWNLEFT = 3,
  POSE_POINTINGDOWNRIGHT = 4,
  POSE_POINTINGMIDDLELEFT = 5,
  POSE_POINTINGMIDDLERIGHT = 6,
  POSE_POINTINGUPLEFT = 7,
  POSE_POINTINGUPRIGHT = 8,
  POSE_SAD = 9,
  POSE_THINKING = 10,
  POSE_THUMBSDOWN = 11,
  POSE_THUMBSUP = 12,
  POSE_WAVING = 13,
  POSE_WRITING = 14,
};

// ActionItemFlags
constexpr uint32_t ITEMFLAG_NOSCROLLBARS = 0x1;
constexpr uint32_t ITEMFLAG_NOMENUBAR = 0x2;
constexpr uint32_t ITEMFLAG_NOTOOLBAR = 0x8;
// An exit item's: the page's exit work has run already (the page window's
// own exit item; a loaded exit item's flags are cleared).
constexpr uint32_t ITEMFLAG_EXITWORKDONE = 0x8;
constexpr uint32_t ITEMFLAG_NORESIZE = 0x10;
constexpr uint32_t ITEMFLAG_NOSTATUS = 0x20;
constexpr uint32_t ITEMFLAG_NOLOCATION = 0x40;
constexpr uint32_t ITEMFLAG_WEB20POPUP = 0x80;
constexpr uint32_t ITEMFLAG_ATTACHEDFILE = 0x100;
constexpr uint32_t ITEMFLAG_USEPERCENTAGE = 0x200;
constexpr uint32_t ITEMFLAG_FLSHRESPONSE = 0x400;
constexpr uint32_t ITEMFLAG_USEPUBLISHPOPUP = 0x800;

// Bits of m_nRunFlags set by the code that makes or posts an item.
constexpr int32_t RUNFLAG_RUNTIME = 0x1;           // made by the runtime for a test
constexpr int32_t RUNFLAG_TOMAINVIEW = 0x1000000;  // results-page link back to its question

class CActionItem {
 public:
  CActionItem() = default;
  CActionItem(const CActionItem& other) = default;
  CActionItem& operator=(const CActionItem& other) = default;
  virtual ~CActionItem();

  // Every field; strings by text, condition lists by their own comparison.
  bool operator==(const CActionItem& other) const;
  bool operator!=(const CActionItem& other) const { return !(*this == other); }

  // Where the item leads, for the title's page queries.
  NavigationRequest Navigation() const {
    return NavigationRequest{m_nTarget, (m_nRunFlags & RUNFLAG_RUNTIME) != 0, m_pTargetObject};
  }

  // Reads an "actionitem" element (or any element of the same vocabulary)
  // over the current values. Throws CXMLParsingError for an unknown
  // "actiontaken", "command", "status" or "modvariable".
  virtual void ReadXml(CTitleData* title, const TiXmlElement* element);
  // Reads one legacy item record (its first word counts the whole record);
  // answers the bytes consumed. Fields past the record's end keep their
  // values.
  virtual uint32_t ReadBinary(CTitleData* title, CBinaryFile& file);
  virtual uint32_t GetRecordSize() const { return 0; }

  // Whether the kind acts on an object at all.
  bool HasTargetObject() const;
  // The object the item acts on. `owner` holds the item (for the items of an
  // action, the action); `page` is the page shown (may be none).
  CBaseObject* GetTargetObject(CBaseObject* owner, CPlate* page) const;
  // For thispage, thissect, thischap, thistsect and thistest: the nearest
  // container of `object` (itself included) of that kind, a page falling
  // back to a results page; none for other targets.
  CPlate* ResolveRelativeTarget(CBaseObject* object) const;

  // The second object holds a variable (target variable, or the kinds
  // moveto, sizeto, flashcommand, muteFLVmedia and unmuteFLVmedia).
  bool HasVariableSubTarget() const;
  // The stored object ids (not 0 or -1) become the objects of those ids
  // found depth-first from `root`, none when no object has the id.
  void ResolveTargetObject(CBaseObject* root);
  // Also leaves a variable subtarget alone.
  void ResolveSubTarget(CBaseObject* root);
  // Forgets the target object, the second object and the target variable
  // when `removed` holds them, then hands the set to the condition list.
  void DropReferences(const RemovedObjectSet& removed);

  // A content object whose contents a changecontents item can replace: an
  // image, animation, video, audio or document that does not play from a
  // stream address.
  static bool CanChangeContents(CBaseObject* object);
  // An object whose value a changecontents item sets from text: a question
  // object, a radio group, a text object, or a form field other than a
  // radio button inside a radio group.
  static bool AcceptsValueText(CBaseObject* object);

  // Makes the item show the text object `objectId` as a message in a window
  // of its own, show `text` in a standard message box, or change the
  // contents of object `objectId`.
  void MakeCustomMessage(int32_t objectId);
  void MakeStandardMessage(const WString& text);
  void MakeChangeContents(int32_t objectId);

  int32_t m_nKind = ACTION_NONE;
  int32_t m_nTarget = TARGET_NONE;
  int32_t m_nCommand = -1;
  // While a title loads the object ids are kept in the id fields; the owner
  // resolves them into the pointers afterwards (0 and -1 mean none).
  int32_t m_nTargetObjectId = 0;
  CBaseObject* m_pTargetObject = nullptr;
  WString m_strTargetString;
  CRes* m_pTargetResource = nullptr;       // may hold -1 as read
  CVariable* m_pTargetVariable = nullptr;  // may hold -1 as read
  CConditionList m_conditions;
  int32_t m_nModifyOp = 0;
  // The second object: an object id resolved after loading, or, when
  // HasVariableSubTarget, a variable found while reading.
  int32_t m_nSubTargetId = 0;
  CBaseObject* m_pSubTarget = nullptr;
  CVariable* m_pSubTargetVariable = nullptr;
  int32_t m_nParam1 = 0;
  int32_t m_nParam2 = 0;
  int32_t m_nSpeed = 7;
  int32_t m_nEffect = 1;
  WString m_strName;
  WString m_strValue;
  WString m_strRandom1;
  WString m_strRandom2;
  int32_t m_nRunFlags = 0;
  void* m_pRunData = nullptr;
  int32_t m_bNewWindow = 0;
  WString m_strWindowName;
  int32_t m_nWindowWidth = -1;
  int32_t m_nWindowHeight = -1;
  int32_t m_nWindowX = -1;
  int32_t m_nWindowY = -1;
  int32_t m_nItemId = 0;
  uint32_t m_nItemFlags = 0;
  int32_t m_nCharacterPose = -1;
};
