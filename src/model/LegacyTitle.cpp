// Reading a title of the chunked binary format: magic and version, the
// resources, variables, title settings and objects, the enciphered remainder
// of a protected title, then the finishing step shared with the XML loader.
#include "model/LegacyTitle.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/BinaryFile.h"
#include "common/Crypto.h"
#include "common/StringIds.h"
#include "model/AppCommon.h"
#include "model/AssignableUnit.h"
#include "model/LegacyValues.h"
#include "model/ObjectMakers.h"
#include "model/Plate.h"
#include "model/RecordReader.h"
#include "model/Res.h"
#include "model/ReservedVariables.h"
#include "model/TitleData.h"
#include "model/TitlePasswordPrompt.h"
#include "model/UserMessages.h"
#include "model/Variable.h"
#include "platform/sys/StringTable.h"
#include "platform/text/Clock.h"

using namespace legacy_title;

namespace {

// Title settings flags that announce a block in the settings record.
constexpr uint32_t kFlagVerifier = TITLEFLAG_ENCIPHERED;
constexpr uint32_t kFlagAuthorPassword = TITLEFLAG_AUTHORPASSWORD;
constexpr uint32_t kFlagMessages = TITLEFLAG_MESSAGES;

// Files up to this size are read into memory before their records.
constexpr uint64_t kWholeFileLimit = 256u << 20;

// Page size of a title record that leaves it open.
constexpr int32_t kDefaultTitleWidth = 1009;
constexpr int32_t kDefaultTitleHeight = 662;

enum class MagicKind { kOther, kRefused, kAnsi, kUnicode };

MagicKind ClassifyMagic(const char magic[3]) {
  auto is = [&](const char(&m)[3]) { return std::memcmp(magic, m, 3) == 0; };
  if (is(kMagicUnicode)) return MagicKind::kUnicode;
  if (is(kMagicAnsi) || is(kMagicCompressed)) return MagicKind::kAnsi;
  for (const auto& m : kMagicRefused)
    if (is(m)) return MagicKind::kRefused;
  return MagicKind::kOther;
}

// The bytes of a block announced by a count, after checking that the file
// holds them (a lying count must not allocate).
std::vector<uint8_t> ReadBlockBytes(CBinaryFile& file, uint32_t count) {
  if (count > file.GetRemaining()) throw CFileError(CFileError::kEndOfFile, file.GetFileName());
  std::vector<uint8_t> bytes(count);
  if (count) file.ReadExact(bytes.data(), count);
  return bytes;
}

// The object of a record tag other than CWOB; none for a tag that makes
// nothing.
CBaseObject* MakeTaggedObject(CTitleData* title, uint32_t tag) {
  switch (tag) {
    case TAG_TITL:
    case TAG_CHAP:
    case TAG_SECT:
    case TAG_PAGE:
    case TAG_FRAM:
      return new CPlate(title, nullptr, tag, WString());
    case TAG_ASSU:
      return new CAssignableUnit(title, nullptr);
    case TAG_TSEC:
    case TAG_TEST:
    case TAG_TRST:
    case TAG_QUST:
    case TAG_TRQG:
    case TAG_ACTN:
    case TAG_FORM:
    case TAG_OGRP:
    case TAG_RGRP:
    case TAG_OQST:
      if (ObjectCreateFn make = FindLegacyTagMaker(tag)) return make(title);
      return nullptr;
    default:
      return nullptr;
  }
}

// Content kinds that no record makes: the panorama and the form base.
constexpr uint32_t kPanoramaKind = 9;
constexpr uint32_t kFormBaseKind = 11;

// The object of a CWOB record's content kind; none for a kind that makes
// nothing.
CBaseObject* MakeContentObject(CTitleData* title, uint32_t kind) {
  if (kind == kPanoramaKind || kind == kFormBaseKind) return nullptr;
  ObjectCreateFn make = FindLegacyContentMaker(kind);
  return make ? make(title) : nullptr;
}

// Takes an object out of the tree again and deletes it.
void Discard(std::unique_ptr<CBaseObject>& object) {
  if (CBaseObject* parent = object->GetParent()) parent->RemoveChild(object.get());
  object.reset();
}

// Thrown when the title cannot be used at all (a protected remainder that is
// not one whole cipher stream, a next id that new objects cannot take): the
// user is told the file is damaged and the load fails.
struct DamagedTitle {};

// The chunk reader of one load: the file being read (the outer file, then
// the deciphered remainder) and the end of its chunks.
class LegacyTitleReader {
 public:
  LegacyTitleReader(CTitleData& title, CBinaryFile& file, uint32_t loadTime)
      : m_title(title), m_file(&file), m_end(file.GetLength()), m_loadTime(loadTime) {}

  // Reads chunks to the end. False when the learner did not give the
  // password of a protected title.
  bool ReadChunks() {
    while (m_file->GetPosition() != m_end) {
      if (m_file->GetPosition() > m_end) throw CFileError(CFileError::kBadSeek, m_file->GetFileName());
      const uint32_t tag = ReadUInt32(*m_file);
      if (tag == TAG_RSRC) {
        ReadResources();
      } else if (tag == TAG_VARD) {
        ReadVariables();
      } else if (tag == TAG_GLBL) {
        if (!ReadGlobals()) return false;
      } else if (tag == TAG_OBJD) {
        ReadObjects();
      } else {
        const uint32_t length = ReadUInt32(*m_file);
        m_file->Seek(int64_t(length), CBinaryFile::kCurrent);
      }
    }
    return true;
  }

 private:
  // Each record: its length, then the record, read within its bounds.
  template <class T, class Keep>
  void ReadRecordList(Keep keep) {
    ReadUInt32(*m_file);  // chunk length, not used
    const uint32_t count = ReadUInt32(*m_file);
    // Every record takes at least its length word, so a lying count meets
    // the end of the file.
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t length = ReadUInt32(*m_file);
      auto item = std::make_unique<T>(&m_title);
      ReadRecord(*m_file, length, [&](uint32_t n) { return item->ReadBinary(&m_title, *m_file, n); });
      keep(std::move(item));
    }
  }

  void ReadResources() {
    ReadRecordList<CRes>([&](std::unique_ptr<CRes> res) {
      if (res->m_nType != RESTYPE_IPIX) m_title.m_resources.push_back(res.release());
    });
  }

  void ReadVariables() {
    ReadRecordList<CVariable>([&](std::unique_ptr<CVariable> var) {
      if (var->m_tLastUpdated == 0) var->m_tLastUpdated = int32_t(m_loadTime);
      m_title.m_variables.push_back(var.release());
    });
  }

  bool ReadGlobals() {
    const uint32_t length = ReadUInt32(*m_file);
    const uint32_t read = m_title.ReadGlobalSettings(*m_file, length);
    if (read < length) m_file->Seek(int64_t(length - read), CBinaryFile::kCurrent);
    if (m_title.m_encipheredBody.empty()) return true;

    if (AskTitlePassword(m_title.m_encipheredBody.data(), m_title.m_encipheredBody.size(),
                         m_title.m_strTitlePassword) != IDOK)
      return false;
    // The rest of the chunks is enciphered; once deciphered it is read like
    // an unprotected file.
    const uint64_t remaining = m_file->GetRemaining();
    std::vector<uint8_t> cipher = ReadBlockBytes(*m_file, uint32_t(std::min<uint64_t>(remaining, UINT32_MAX)));
    std::vector<uint8_t> plain;
    CCrypto crypto;
    crypto.SetKey(m_title.m_strTitlePassword);
    // Loading only part of a protected title would drop pages unseen.
    if (cipher.empty() || !crypto.DecryptWhole(cipher.data(), cipher.size(), plain)) throw DamagedTitle();
    m_deciphered = std::make_unique<CBinaryFile>(std::move(plain), m_file->GetFileName());
    m_file = m_deciphered.get();
    m_end = m_file->GetLength();
    return true;
  }

  void ReadObjects() {
    // Records counted against the chunk's length, tags and lengths included.
    int64_t total = ReadUInt32(*m_file);
    while (total > 0) {
      const uint32_t tag = ReadUInt32(*m_file);
      const uint32_t length = ReadUInt32(*m_file);
      total -= 8 + int64_t(length);
      ReadObject(tag, length);
    }
  }

  void ReadObject(uint32_t tag, uint32_t length) {
    std::unique_ptr<CBaseObject> object;
    try {
      ReadRecord(*m_file, length, [&](uint32_t n) {
        if (tag != TAG_CWOB) {
          object.reset(MakeTaggedObject(&m_title, tag));
          return object ? object->ReadBinary(&m_title, *m_file, n) : 0;
        }
        // The kind word is counted in the record's length.
        object.reset(MakeContentObject(&m_title, ReadUInt32(*m_file)));
        return object ? 4 + object->ReadBinary(&m_title, *m_file, n - 4) : 4;
      });
    } catch (...) {
      if (object) Discard(object);
      throw;
    }
    if (object) Place(object);
  }

  // The title record becomes the root; any other object stays where its
  // reader placed it. One that found no place is dropped.
  void Place(std::unique_ptr<CBaseObject>& object) {
    if (object->GetType() == TAG_TITL) {
      // A second title record would replace the root that the objects read
      // so far hang from.
      if (m_title.m_pRoot) {
        object.reset();
        return;
      }
      auto* root = static_cast<CPlate*>(object.release());
      m_title.m_pRoot = root;
      m_title.IndexSubtree(root);
      if (root->m_nWidth == -1) root->m_nWidth = kDefaultTitleWidth;
      if (root->m_nHeight == -1) root->m_nHeight = kDefaultTitleHeight;
      if (root->m_nLastUpdated == 0) root->SetLastUpdated(m_loadTime);
      if (uint32_t(m_title.m_nVersion) > 2) m_title.CreateReservedVariables(1);
      return;
    }
    if (!object->GetParent()) {
      object.reset();
      return;
    }
    if (object->m_nLastUpdated == 0) object->SetLastUpdated(m_loadTime);
    object.release();
  }

  CTitleData& m_title;
  CBinaryFile* m_file;
  std::unique_ptr<CBinaryFile> m_deciphered;
  uint64_t m_end;
  uint32_t m_loadTime;
};

// Shows what the user is told about a file error; answers whether
// something was shown.
bool TellFileError(const CFileError& error) {
  if (error.GetCause() == CFileError::kEndOfFile) return false;
  WString text = error.GetDescription();
  WString lower = text;
  lower.MakeLower();
  if (lower.Find(u"seek failed") >= 0) text = LoadResString(IDS_DATA_CORRUPTED);
  ShowUserMessage(text, MB_OK);
  return true;
}

}  // namespace

bool CTitleData::IsBinaryTitleFile(const WString& path, CBinaryFile* file) {
  CBinaryFile own;
  CBinaryFile* f = file;
  if (!f) {
    if (path.IsEmpty() || !own.Open(path)) return false;
    f = &own;
  }
  bool binary = false;
  const uint64_t position = f->GetPosition();
  try {
    char magic[3];
    f->Seek(0);
    f->ReadExact(magic, sizeof magic);
    binary = ClassifyMagic(magic) != MagicKind::kOther;
  } catch (const CFileError& error) {
    TellFileError(error);
  }
  try {
    f->Seek(int64_t(position));
  } catch (const CFileError&) {
  }
  if (!binary) SetUnicodeTitle(true);
  return binary;
}

bool CTitleData::LoadBinary(const WString& path, CBinaryFile* given) {
  const uint32_t loadTime = uint32_t(GetClock().Now());
  CBinaryFile own;
  CBinaryFile* file = given;
  if (!file) {
    if (path.IsEmpty() || !own.Open(path)) return false;
    file = &own;
  }
  // The records are read a few bytes at a time: from memory, not with a
  // system call each.
  if (!file->IsMemory() && file->GetLength() <= kWholeFileLimit) {
    std::vector<uint8_t> bytes(size_t(file->GetLength()));
    try {
      file->Seek(0);
      if (!bytes.empty()) file->ReadExact(bytes.data(), bytes.size());
    } catch (const CFileError& error) {
      TellFileError(error);
      return false;
    }
    own = CBinaryFile(std::move(bytes), path);
    file = &own;
  }

  bool told = false;
  try {
    char magic[3];
    file->ReadExact(magic, sizeof magic);
    const MagicKind kind = ClassifyMagic(magic);
    if (kind != MagicKind::kAnsi && kind != MagicKind::kUnicode) {
      ShowUserMessage(LoadResString(IDS_DATA_CORRUPTED), MB_OK);
      return false;
    }
    SetUnicodeTitle(kind == MagicKind::kUnicode);
    // The cipher keys a password by the title's kind of text.
    SetUnicodeTitleQuery(&IsUnicodeTitle);

    const uint32_t version = ReadUInt32(*file);
    m_nVersion = int32_t(version);
    if (version >= kFirstUnknownVersion) {
      ShowUserMessage(LoadResString(IDS_NEWER_VERSION), MB_OK);
      return false;
    }

    struct Loading {
      CTitleData& title;
      ~Loading() { title.m_bLoading = 0; }
    } loading{*this};
    m_bLoading = 1;
    LegacyTitleReader reader(*this, *file, loadTime);
    if (!reader.ReadChunks()) return false;
  } catch (const CFileError& error) {
    told = TellFileError(error);
  } catch (const DamagedTitle&) {
    ShowUserMessage(LoadResString(IDS_DATA_CORRUPTED), MB_OK);
    return false;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    ShowUserMessage(LoadResString(IDS_DATA_CORRUPTED), MB_OK);
    told = true;
  }
  own.Close();

  // Question resources are not kept.
  RemovedObjectSet questions;
  for (CRes* res : m_resources)
    if (res->m_nType == RESTYPE_QUESTION) questions.insert(res);
  RemoveResources(questions);
  // Old titles keep the pages that their tables of contents and progress
  // bars leave out in the title record's excluded list.
  if (m_pRoot && m_nVersion < int32_t(kCurrentVersion)) m_excludedPageIds = m_pRoot->m_excludedIds;

  // A file without a title object is no title: what was read is no use.
  if (!m_pRoot) {
    if (!told) ShowUserMessage(LoadResString(IDS_DATA_CORRUPTED), MB_OK);
    m_strFilePath = path;
    return false;
  }
  const bool loaded = FinishLoad();

  // A title variable of the publishing date's name takes the built-in id;
  // the built-in variable met after such a change goes.
  const WString publishDate = LoadResString(IDS_VAR_PUBLISH_DATE);
  bool changed = false;
  for (auto it = m_variables.begin(); it != m_variables.end(); ++it) {
    CVariable* var = *it;
    if (var->m_strName.CompareNoCase(publishDate) != 0) continue;
    if (var->m_nId != RVID_PUBLISH_DATE) {
      var->m_nId = RVID_PUBLISH_DATE;
      ForgetVariablePositions();
      changed = true;
    } else if (changed) {
      m_variables.erase(it);
      // Objects may have resolved their variable fields to it.
      if (m_pRoot) m_pRoot->DropReferences(RemovedObjectSet{var});
      delete var;
      break;
    }
  }
  m_strFilePath = path;
  return loaded;
}

uint32_t CTitleData::ReadGlobalSettings(CBinaryFile& file, uint32_t length) {
  m_nNextId = int32_t(ReadUInt32(file));
  // 0 and -1 mean "none", and the last id cannot be followed.
  if (m_nNextId <= 0 || m_nNextId == INT32_MAX) throw DamagedTitle();
  if (length <= 4) return 4;
  m_nTitleFlags = ReadUInt32(file);
  if (length <= 8) return 8;
  m_nTitleType = int32_t(ReadUInt32(file));
  WString kept;
  uint32_t count = 12 + ReadString(file, kept);
  // Blocks the record ends before are not there, and neither are their
  // flags.
  auto dropBlocks = [&](uint32_t flags) {
    if (flags & kFlagVerifier) m_encipheredBody.clear();
    if (flags & kFlagAuthorPassword) m_authorPassword.clear();
    m_nTitleFlags &= ~flags;
  };
  auto block = [&](uint32_t flag, std::vector<uint8_t>& bytes, uint32_t later) {
    if (!(m_nTitleFlags & flag)) return true;
    if (count < length) {
      const uint32_t n = ReadUInt32(file);
      count += 4;
      if (count < length) {
        bytes = ReadBlockBytes(file, n);
        count += n;
        if (bytes.empty()) m_nTitleFlags &= ~flag;
        return true;
      }
    }
    dropBlocks(flag | later);
    return false;
  };
  if (!block(kFlagVerifier, m_encipheredBody, kFlagAuthorPassword)) return count;
  if (!block(kFlagAuthorPassword, m_authorPassword, 0)) return count;
  if (count >= length) return count;
  if (m_nTitleFlags & kFlagMessages) {
    CAppCommon* app = CAppCommon::Instance();
    if (app) app->LoadDefaultMessages();
    const uint32_t entries = ReadUInt32(file);
    count += 4;
    for (uint32_t i = 0; i < entries && count < length; ++i) {
      const uint32_t id = ReadUInt32(file);
      count += 4;
      if (count >= length) break;
      WString text;
      count += ReadString(file, text);
      if (app) app->SetTitleMessage(id, text);
    }
  }
  if (count < length) {
    ReadUInt32(file);
    count += 4;
  }
  return count;
}
