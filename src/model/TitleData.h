// The loaded title: root of the object tree, resources, variables, the page
// list and the title-wide settings that the loaders read.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/ObjectIdIndex.h"
#include "platform/text/WString.h"

struct NavigationRequest;
class CAssignableUnit;
class CBaseObject;
class CBinaryFile;
class CPlate;
class CRes;
class CVariable;
class TiXmlDocument;
class TiXmlElement;
struct XmlObjectMaker;
class TitleObjectText;

// TitleFlags
constexpr uint32_t TITLEFLAG_FULLSCREEN = 0x1;
constexpr uint32_t TITLEFLAG_ENCIPHERED = 0x4;
constexpr uint32_t TITLEFLAG_AUTHORPASSWORD = 0x8;
constexpr uint32_t TITLEFLAG_SYSMENU = 0x10;
constexpr uint32_t TITLEFLAG_MESSAGES = 0x20;
constexpr uint32_t TITLEFLAG_DYNAMICTITLE = 0x100;
constexpr uint32_t TITLEFLAG_HASMUTEACTION = 0x200;
constexpr uint32_t TITLEFLAG_CLEARCOMPLSTATUS = 0x800;

// Title kinds (m_nTitleType), by their "titletype" names; aicc titles run
// under a learning-management system.
constexpr int32_t TITLETYPE_STANDARD = 0;
constexpr int32_t TITLETYPE_QUILLMARK = 1;
constexpr int32_t TITLETYPE_AICC = 2;

// Thrown when a title has handed out every object id.
struct ObjectIdsUsedUp : std::runtime_error {
  ObjectIdsUsedUp() : std::runtime_error("object ids used up") {}
};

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
  // The next id, whether or not a title loads. Ids never repeat: once
  // INT32_MAX is out, this throws ObjectIdsUsedUp (the loaders end with
  // their error message).
  int32_t TakeNextId();

  CRes* FindResourceById(int32_t id) const;
  // Takes every resource of `removed` out of the resource list, has every
  // object of the tree forget it, then deletes it. The one way a resource
  // leaves a loaded title.
  void RemoveResources(const std::unordered_set<const void*>& removed);
  // False for none or -1; true when the pointer is one of the title's; else
  // false, and with `reset` the reference becomes -1.
  bool IsKnownResource(CRes*& res, bool reset) const;
  bool IsKnownVariable(CVariable*& var, bool reset) const;
  CVariable* FindVariableById(int32_t id) const;
  // Case-insensitive lookup of `name`, or of `name` + `suffix` made into an
  // identifier when the suffix is not empty. `object` is not used.
  CVariable* FindVariableByName(const WString& name, const CBaseObject* object = nullptr,
                                const WString& suffix = WString()) const;

  // Tree queries.
  // Appends to `list` (none: the own page list; it is not emptied first) the
  // containers and pages below `container` (none: the root) in reading
  // order. Mode 1 walks each test's drawn pages, and when it builds the own
  // list it makes every test draw anew and numbers the pages; mode 0 walks
  // every test's children and numbers from each title, frame or unit.
  // Answers the number of entries appended.
  int GetPageList(CPlate* container, std::vector<CBaseObject*>* list, int mode, bool includeStart);
  // Where `object` stands in the page list (m_pageList), or kNotListed: each
  // listed plate keeps its place, set as the list is built and as a test's
  // drawn pages take their places (SetPageListEntry).
  static constexpr size_t kNotListed = size_t(-1);
  size_t PageListPosition(const CBaseObject* object) const;
  // Puts `page` at `at` of the page list (at its end when `at` is past it).
  void SetPageListEntry(size_t at, CPlate* page);
  // The page a navigation item leads to from `page`, found in the page list
  // of `holder` (none: this title); none when there is no such page.
  CPlate* FindNavigationTarget(const NavigationRequest& item, CPlate* page, const CTitleData* holder = nullptr);
  // After loading, in tree order: every object resolves its stored ids and
  // the containers turn their excluded and prerequisite ids into objects.
  // The tests and test sections met are added to `scoreHolders` (if given).
  void ResolveTreeLinks(CBaseObject* object, std::vector<CBaseObject*>* scoreHolders = nullptr);
  void ResolveUnitPrerequisites(CAssignableUnit* unit);
  // The tests and test sections of the tree under `object`, in tree order.
  static void CollectScoreHolders(CBaseObject* object, std::vector<CBaseObject*>& holders);

  // Built-in variables.
  // keep 1: before the variables are read; keep 0: after loading, which
  // first removes stale automatic and score variables (dropping every
  // reference to them) and creates the score variables of `scoreHolders`
  // (none given: of the tree's tests and test sections).
  void CreateReservedVariables(int keep, const std::vector<CBaseObject*>* scoreHolders = nullptr);
  // The existing variable of that name (or score of that object, or id), or
  // a new one; none when a user variable already has the name.
  CVariable* AddVariable(const WString& name, const WString& value, uint32_t flags, int32_t referenceId, int32_t id);
  void CreateScoreVariables(const std::vector<CBaseObject*>& holders);
  // Page numbers and names of the page being shown.
  void UpdatePageVariables(CPlate* page);
  // "VAR(name)" becomes the variable's value, then "RAND(min,max)" a number.
  WString ExpandVarAndRand(const WString& text);

  // Variables export: one "name=value" line per variable, or the markup
  // variable elements (with the "vendulevariables" root unless `bodyOnly`),
  // appended to `out`. AICC and QuillMark variables only for titles of their
  // type. Answer 1.
  int GetVariablesText(WString& out);
  int GetVariablesXml(WString& out, bool bodyOnly);
  // One "name=value" line of that text (a line break in the name or value
  // is kept, the line going on after it with a tab), and one "variable"
  // element of that markup, name and value escaped.
  static void AppendVariableLine(WString& out, const WString& name, const WString& value);
  static void AppendVariableXml(WString& out, const WString& name, const WString& value);

  // Title XML loader.
  // Loads the title file at `path`, or `document` parsed elsewhere (with an
  // empty path), into this cleared document and reports every failure to
  // the user. After a success a file of another format version than 12 is
  // copied to a backup named by the path followed by the version, unless
  // that file exists. `spare` is not used.
  bool Load(const WString& path, TiXmlDocument* document = nullptr, int spare = 0);
  // A title given as bytes (one packaged in the program file): binary or XML
  // by its first bytes, read with the same limits as a title file.
  bool LoadBytes(const std::vector<uint8_t>& bytes);
  // Legacy binary titles. Whether the first three bytes of the file (the
  // given one, whose position is kept, or the one at `path`) are a binary
  // title's magic; false also for a file too short or unreadable.
  bool IsBinaryTitleFile(const WString& path, CBinaryFile* file);
  // Reads a binary title from `file` (opened on `path` when null; one on
  // disk is read into memory first) and tells the user what went wrong.
  bool LoadBinary(const WString& path, CBinaryFile* file);
  // The title settings record; answers the bytes read.
  uint32_t ReadGlobalSettings(CBinaryFile& file, uint32_t length);
  // Reads title XML from `file`, open at its start. Bit 0 of `recurse`: read
  // the elements nested in object elements.
  bool LoadXml(const WString& path, CBinaryFile& file, int recurse);
  // Parses title XML text (the file's bytes with line feeds for line ends)
  // within the loader's limits, frees it and reads the document.
  bool LoadXmlText(const WString& path, std::string text, int recurse);
  // Reads the root element of a parsed title, then finishes the load.
  // `body` and `objects`: see ReadTitleRoot.
  bool ReadXmlDocument(const WString& path, TiXmlDocument& document, int recurse, std::string* body,
                       TitleObjectText* objects = nullptr);
  // Reads the children of the root element "venduletitle" with the loading
  // flag set; false (after telling the user) when the load fails. `body`
  // (none: read from the document): the enciphered body's bytes, taken out
  // of the text before it was parsed, which leaves its element empty.
  // `objects` (none: the document holds the objects' elements): the text
  // the document was parsed from without its object elements, from which
  // they are parsed one by one.
  bool ReadTitleRoot(TiXmlElement* root, int recurse, std::string* body = nullptr, TitleObjectText* objects = nullptr);
  // Reads "titledata"; throws CXMLParsingError.
  void ReadTitleData(const TiXmlElement* element);
  // After the whole title is read: media needs, dropping resources whose
  // files are missing, resolving references, the built-in variables.
  bool FinishLoad();
  // Asks for the password and deciphers the body of a protected title (the
  // "vexoenc" child of `root`, taken out of it; `taken` holds its bytes when
  // that element was left empty) in place into a parsed document whose root
  // element is "venduletitle". None (after telling the user, where there is
  // something to tell) when that cannot be done. With `objects`, the body's
  // object elements are left out of the document and read from there (see
  // ReadTitleRoot), unless its `complete` is false.
  std::unique_ptr<TiXmlDocument> DecipherBody(TiXmlElement* root, std::string* taken,
                                              TitleObjectText* objects = nullptr);

  // Object factory: makes and reads the objects of the child elements (and,
  // with bit 0 of `recurse`, of the elements nested in them). False when an
  // object made from a child failed to read (it is dropped) or on a cancel
  // request.
  bool CreateObjectsFromXml(TiXmlElement* element, int recurse);
  // The same for the objects of the `group`th "objectdata" element of a
  // text whose object elements are parsed one at a time; kBroken (the
  // parser's message in `objects.error`) when one does not parse.
  enum class ObjectsRead { kAll, kSomeLost, kStopped, kBroken };
  ObjectsRead CreateObjectsFromText(TitleObjectText& objects, uint32_t group);
  // Makes room in the id index for the objects of a parsed text of that many
  // elements.
  void ReserveIdIndex(size_t elements);
  // One object; false when it failed and was dropped. Bad data in the title
  // element is thrown on.
  bool ReadXmlObject(const XmlObjectMaker& maker, const TiXmlElement* element);
  // The object of that id in the tree; none without a root. Served by an id
  // index that every insert, removal, re-parenting and id change keeps in
  // step. Several objects with one id (a damaged title): the one that
  // entered the tree first, and once that one leaves, the first of the
  // others in reading order.
  CBaseObject* FindObjectById(int32_t id);
  // The index: objects enter it with their subtree when they are hung into
  // the tree (or made its root) and leave it when taken out or deleted.
  void IndexSubtree(CBaseObject* object);
  void UnindexSubtree(CBaseObject* object);
  void IndexObject(CBaseObject* object);
  void UnindexObject(CBaseObject* object);

  // The unit that new units number themselves after: among the assignable
  // units that are children of the root (`except` left out), the first with
  // the highest number. The scan goes on from where the last one stopped
  // while children are only appended to the root, so a title of many units
  // loads in linear time; any other change of the root's children (or of
  // the found unit's number) starts it again.
  const CAssignableUnit* HighestRootUnit(const CBaseObject* except);

  // Called by the constructors of results pages and results question groups.
  void NotifyObjectCreated(CBaseObject* object) {}

  CPlate* m_pRoot = nullptr;            // owned
  std::vector<CRes*> m_resources;       // owned, file order
  std::vector<CVariable*> m_variables;  // owned
  int32_t m_nNextId = 1;
  bool m_bIdsUsedUp = false;  // INT32_MAX was handed out
  WString m_strBaseFolder;
  WString m_strTitleFolder;
  int32_t m_bLoading = 0;
  int32_t m_nVersion = 0;
  uint32_t m_nTitleFlags = 0;
  int32_t m_nTitleType = 0;
  WString m_strTitlePassword;
  std::vector<uint8_t> m_encipheredBody;  // empty: none
  std::vector<uint8_t> m_authorPassword;  // empty: none
  WString m_strFilePath;
  int32_t m_bCancelRequest = 0;
  uint32_t m_nMediaFlags = 0;
  std::vector<CBaseObject*> m_pageList;  // not owned
  // The objects of the tree by id: the one found for the id (none: search
  // the tree for it again) and how many objects hold the id.
  ObjectIdIndex m_idIndex;
  // The resources by id, sorted, the first of an id only, while objects are
  // read (see CreateObjectsFromXml): no resource comes or goes then. Made at
  // the first lookup, so that a part of the title whose objects look up no
  // resource costs nothing.
  struct ResourceIndex {
    bool made = false;
    std::vector<std::pair<int32_t, CRes*>> byId;
  };
  ResourceIndex* m_pResourceIndex = nullptr;
  // An index in use while it lives, the one before it after.
  struct ResourceIndexScope {
    explicit ResourceIndexScope(CTitleData& owner) : title(owner), before(owner.m_pResourceIndex) {
      owner.m_pResourceIndex = &index;
    }
    ~ResourceIndexScope() { title.m_pResourceIndex = before; }
    ResourceIndexScope(const ResourceIndexScope&) = delete;
    ResourceIndexScope& operator=(const ResourceIndexScope&) = delete;
    CTitleData& title;
    ResourceIndex* before;
    ResourceIndex index;
  };
  // The variables by name and score variables by object while the score
  // variables are made (see ReservedVariables.cpp); none otherwise.
  struct VariableIndex;
  VariableIndex* m_pVariableIndex = nullptr;
  // Where the variables stand by id, made on the first lookup in a long list
  // (see FindVariableById); forgotten where variables change their ids.
  struct VariablePositions;
  mutable std::unique_ptr<VariablePositions> m_pVariablePositions;
  void ForgetVariablePositions();
  // Where HighestRootUnit's scan stands: the root and how many of its
  // children it has seen (the last of them, to notice other changes), and
  // the unit found with its place and number. Pointers are only compared
  // until found again among the root's children.
  struct UnitScan {
    const CBaseObject* root = nullptr;
    size_t scanned = 0;
    const CBaseObject* lastSeen = nullptr;
    const CBaseObject* found = nullptr;
    size_t foundAt = 0;
    int32_t highest = 0;
  };
  UnitScan m_unitScan;
  // The length of the page list when every entry last had its place set;
  // kNotListed when not. A list changed without SetPageListEntry (by a
  // caller's own assignment) is searched instead.
  size_t m_pageListPlaced = kNotListed;
  void PlacePageListEntries(size_t from);
  // Pages that old titles (format below 12) exclude from their tables of
  // contents and progress bars, by id; each such object takes a copy.
  std::vector<int32_t> m_excludedPageIds;
};

// The title being read stores its strings as UTF-16 (legacy Unicode form).
bool IsUnicodeTitle();
// Answers the previous value.
bool SetUnicodeTitle(bool value);

// 0 and -1 stand for "none" (or "inherit") where a field refers to an object,
// a resource or a variable by id.
inline bool IsNoneId(int32_t id) { return id == 0 || id == -1; }
// The object with that id in the title's tree; none for 0, -1, no title or
// no root.
CBaseObject* FindObjectOrNone(CTitleData* title, int32_t id);
// The first variable with that id; none for 0, -1 and no title.
CVariable* FindVariableOrNone(CTitleData* title, int32_t id);
// Sets a reference field from an id: 0 as none and -1 as the -1 pointer;
// another id names a resource (a variable) of the title. False, and the field
// unchanged, when it names none.
bool SetFieldFromId(CTitleData* title, int32_t id, CRes*& field);
bool SetFieldFromId(CTitleData* title, int32_t id, CVariable*& field);

// Whether the text is a "RAND(min,max)" expression.
bool IsRandText(const WString& text);

// Whether tables of contents and progress bars count the page: not a results
// page, not drawn at random, not yet in `list`.
bool IsTrackedPage(CBaseObject* page, const std::vector<CBaseObject*>& list);
