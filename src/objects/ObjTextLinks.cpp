// The hyperlinks of a text object: renumbering, repair after loading and the
// conversion of the links of early titles. The content is edited as bytes.
#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <string_view>

#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/ObjText.h"
#include "platform/text/Codec.h"
#include "platform/text/Numbers.h"

namespace {

constexpr std::string_view kActionPrefix = "##Action ";
constexpr std::string_view kReferencePrefix = "##Reference ";

// The number at `from`: blanks, an optional sign and decimal digits, read
// as far as they go (no digits: 0), clamped to 32 bits. `end` receives the
// offset after the digits, `start` the offset after the blanks.
int32_t ParseLinkNumber(const std::string& s, size_t from, size_t* start = nullptr, size_t* end = nullptr) {
  size_t i = from;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (start) *start = i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int64_t value = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    value = std::min<int64_t>(value * 10 + (s[i] - '0'), int64_t(INT32_MAX) + 1);
    ++i;
  }
  if (end) *end = i;
  if (negative) value = -value;
  return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The numbers that follow `prefix` anywhere in the text.
std::set<int32_t> LinkNumbers(const std::string& s, std::string_view prefix) {
  std::set<int32_t> numbers;
  for (size_t at = s.find(prefix); at != std::string::npos; at = s.find(prefix, at + 1))
    numbers.insert(ParseLinkNumber(s, at + prefix.size()));
  return numbers;
}

bool StartsWith(const std::string& s, size_t at, std::string_view prefix) {
  return s.compare(at, prefix.size(), prefix) == 0;
}

// A field of the content: its start (the group that holds it) and where its
// keyword is.
struct Field {
  size_t start;
  size_t keyword;
};

// Merge fields come first; hyperlinks only once no merge field is left.
bool FindField(const std::string& s, size_t from, Field* field) {
  size_t k = s.find("MERGEFIELD", from);
  if (k == std::string::npos) k = s.find("\\fldinst HYPERLINK", from);
  if (k == std::string::npos) return false;
  // The second '{' before the keyword; the first one, or the keyword itself,
  // when there are fewer.
  size_t start = k;
  int found = 0;
  for (size_t i = k; i-- > 0 && found < 2;) {
    if (s[i] == '{') {
      start = i;
      ++found;
    }
  }
  *field = Field{start, k};
  return true;
}

// Where the field at `start` ends: after the brace that closes its group,
// passing over escaped braces and backslashes. A field found without a
// group of its own ends before the brace that closes the group around it.
// The end of the text when nothing closes it.
size_t FieldEnd(const std::string& s, size_t start) {
  const bool group = start < s.size() && s[start] == '{';
  int depth = 0;
  for (size_t i = start; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '{') {
      ++depth;
    } else if (s[i] == '}') {
      if (depth == 0) return i;
      if (--depth == 0 && group) return i + 1;
    }
  }
  return s.size();
}

}  // namespace

bool CObjText::RenumberLink(const char* prefix, int32_t oldNumber, int32_t newNumber) {
  if (oldNumber == newNumber) return true;
  std::string s = Bytes();
  const std::string_view p(prefix);
  for (size_t at = s.find(p); at != std::string::npos; at = s.find(p, at + 1)) {
    size_t numberStart = 0;
    if (ParseLinkNumber(s, at + p.size(), &numberStart) != oldNumber) continue;
    // The number ends at the instruction's closing quote, inside its group.
    const size_t quote = s.find('"', numberStart);
    const size_t brace = s.find('}', numberStart);
    if (quote == std::string::npos || brace < quote) continue;
    s.replace(numberStart, quote + 1 - numberStart, std::to_string(newNumber) + "\"");
    SetBytes(s);
    return true;
  }
  return false;
}

bool CObjText::RepairLinks(CTitleData* title) {
  bool changed = false;
  std::string s = Bytes();
  size_t pos = 0;
  Field field;
  while (FindField(s, pos, &field)) {
    const size_t quote = s.find('"', field.keyword);
    bool isAction = false;
    bool isReference = false;
    int32_t number = 0;
    size_t close = std::string::npos;
    size_t result = std::string::npos;
    if (quote != std::string::npos) {
      const size_t instruction = quote + 1;
      if (StartsWith(s, instruction, kReferencePrefix)) {
        isReference = true;
        number = ParseLinkNumber(s, instruction + kReferencePrefix.size());
      } else if (StartsWith(s, instruction, kActionPrefix)) {
        isAction = true;
        number = ParseLinkNumber(s, instruction + kActionPrefix.size());
      }
      close = s.find('}', instruction);
      if (close != std::string::npos) result = s.find('{', close + 1);
    }

    bool cut = result == std::string::npos;
    if (!cut && isAction && !FindAction(number)) {
      auto item = std::make_unique<CActionItem>();
      item->m_nItemId = title ? title->TakeNextId() : number;
      const int32_t id = item->m_nItemId;
      m_actions.push_back(std::move(item));
      SetBytes(s);
      if (RenumberLink(kActionPrefix.data(), number, id)) {
        s = Bytes();
        changed = true;
        pos = 0;
        continue;
      }
      // The link cannot carry the new number: the field goes instead.
      RemoveAction(id);
      cut = true;
    }
    if (cut) {
      // The field goes alone; the text around it stays.
      s.erase(field.start, FieldEnd(s, field.start) - field.start);
      if (isReference) RemoveReference(number);
      if (isAction) RemoveAction(number);
      changed = true;
      pos = field.start;
      continue;
    }
    pos = result + 1;
  }

  const std::set<int32_t> actionLinks = LinkNumbers(s, kActionPrefix);
  for (size_t i = m_actions.size(); i-- > 0;) {
    if (!actionLinks.count(m_actions[i]->m_nItemId)) {
      m_actions.erase(m_actions.begin() + ptrdiff_t(i));
      changed = true;
    }
  }
  const std::set<int32_t> referenceLinks = LinkNumbers(s, kReferencePrefix);
  for (size_t i = m_references.size(); i-- > 0;) {
    if (!referenceLinks.count(m_references[i]->m_nId)) {
      m_references.erase(m_references.begin() + ptrdiff_t(i));
      changed = true;
    }
  }
  if (changed) SetBytes(s);
  return changed;
}

namespace {

struct OldLink {
  std::string_view prefix;
  int32_t target;
  enum Param { kNone, kText, kObject } param;
};

// The first prefix that an instruction begins with wins.
constexpr OldLink kOldLinks[] = {
    {"##Next Page", TARGET_NEXTPAGE, OldLink::kNone},
    {"##Previous Page", TARGET_PREVPAGE, OldLink::kNone},
    {"##Next Chapter", TARGET_NEXTCHAPTER, OldLink::kNone},
    {"##Previous Chapter", TARGET_PREVCHAPTER, OldLink::kNone},
    {"##Next Section", TARGET_NEXTSECTION, OldLink::kNone},
    {"##Previous Section", TARGET_PREVSECTION, OldLink::kNone},
    {"##ChapSectPage", TARGET_CHAPSECTPAGE, OldLink::kObject},
    {"##Title", TARGET_TITLE, OldLink::kText},
    {"MailTo:", TARGET_NONE, OldLink::kText},
    {"##NewWindow:", TARGET_URL, OldLink::kText},
    {"##First Page", TARGET_FIRSTPAGE, OldLink::kNone},
    {"##Back", TARGET_BACK, OldLink::kNone},
    {"##Custom Message", TARGET_NONE, OldLink::kNone},
    {"##Standard Message", TARGET_NONE, OldLink::kNone},
    {"##Current Page", TARGET_CURRPAGE, OldLink::kNone},
};

// Text of an old instruction: CR LF pairs dropped, from the 8-bit code page.
WString OldLinkText(std::string text) {
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 2);
  return WString(AnsiToUtf16(text));
}

// The first value of a parameter: after blanks, CR and LF.
WString FirstValue(const WString& text) {
  int i = 0;
  while (i < text.GetLength() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) ++i;
  return text.Mid(i);
}

}  // namespace

void CObjText::ConvertOldLinks(CTitleData* title) {
  std::string s = Bytes();
  bool changed = false;
  size_t pos = 0;
  Field field;
  while (FindField(s, pos, &field)) {
    const size_t open = s.find('"', field.keyword);
    if (open == std::string::npos) break;
    const size_t close = s.find('"', open + 1);
    if (close == std::string::npos) break;
    const std::string instruction = s.substr(open + 1, close - open - 1);

    const OldLink* link = nullptr;
    for (const OldLink& candidate : kOldLinks) {
      if (instruction.compare(0, candidate.prefix.size(), candidate.prefix) == 0) {
        link = &candidate;
        break;
      }
    }
    if (!link && instruction.compare(0, 2, "##") == 0) {
      pos = close + 1;
      continue;
    }

    auto item = std::make_unique<CActionItem>();
    item->m_nItemId = title ? title->TakeNextId() : 0;
    if (!link) {
      item->m_nKind = ACTION_GOTO;
      item->m_nTarget = TARGET_URL;
      item->m_strTargetString = OldLinkText(instruction);
    } else if (link->prefix == "MailTo:") {
      item->m_nKind = ACTION_MAILTO;
      item->m_strTargetString = FirstValue(OldLinkText(instruction.substr(link->prefix.size())));
    } else if (link->target != TARGET_NONE) {
      item->m_nKind = ACTION_GOTO;
      item->m_nTarget = link->target;
      const WString param = FirstValue(OldLinkText(instruction.substr(link->prefix.size())));
      if (link->param == OldLink::kText) {
        item->m_strTargetString = param;
      } else if (link->param == OldLink::kObject) {
        item->m_nTargetObjectId = ParseInt32(param.view());
        if (title && title->m_pRoot) item->m_pTargetObject = title->m_pRoot->FindById(item->m_nTargetObjectId);
      }
      if (link->prefix == "##NewWindow:") item->m_bNewWindow = 1;
    }
    const std::string replacement = std::string(kActionPrefix) + std::to_string(item->m_nItemId) + "\"";
    m_actions.push_back(std::move(item));
    s.replace(open + 1, close - open, replacement);
    changed = true;

    // The result group of the link is marked as a link.
    size_t after = open + 1 + replacement.size();
    if (after + 1 < s.size() && s[after] == '}' && s[after + 1] == '{') {
      const size_t blank = s.find(' ', after + 2);
      if (blank != std::string::npos && s.substr(after + 1, blank - after - 1).find("\\sshlink") == std::string::npos) {
        s.insert(blank, "\\sshlink");
      }
    }
    pos = after;
  }
  if (changed) SetBytes(s);
}

int CObjText::ReplaceEmbeddedObjectId(int32_t oldId, int32_t newId) {
  const std::string from = "sscharaux" + std::to_string(oldId) + "{\\pict\\sswindow";
  const std::string to = "sscharaux" + std::to_string(newId) + "{\\pict\\sswindow";
  m_strText.Replace(from.c_str(), to.c_str());
  return 0;
}
