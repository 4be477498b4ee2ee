/*
 * Keeps sections of name=value strings in memory and mirrors them in a text file. Reads and writes
 * of values take the mutex, then call Refresh, which parses the file again if its stamp has
 * changed. A change is made in memory first and then reaches the disk through Append (one entry),
 * Save (the whole file) or, while a batch is open, the Save in EndBatch. After a failed write
 * loaded_ is cleared, so the next Refresh goes back to what the file holds. Apart from Lookup, the
 * private helpers take no lock and count on the caller holding it.
 */
#include "platform/sys/Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/sys/FileSystem.h"
#include "platform/sys/SpecialFolders.h"
#include "platform/text/Codec.h"
#include "platform/text/Numbers.h"
#include "platform/text/Utf16.h"

namespace {

constexpr char16_t kHex[] = u"0123456789ABCDEF";

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

void AppendHexEscape(std::u16string& out, char16_t marker, unsigned value, int digits) {
  out += u'\\';
  out += marker;
  // Writes the highest digit first: 0x20 with two digits takes shift 4 for "2", then shift 0 for
  // "0", giving \x20.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// Escapes a name or value for one line of the file.
std::u16string Escape(std::u16string_view s) {
  std::u16string out;
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    char16_t c = s[i];
    switch (c) {
      case u'\\':
        out += u"\\\\";
        continue;
      case u'\n':
        out += u"\\n";
        continue;
      case u'\r':
        out += u"\\r";
        continue;
      case u'\t':
        out += u"\\t";
        continue;
      case u'=':
      case u'[':
      case u']':
      case u';':
      case u'#':
        out += u'\\';
        out += c;
        continue;
      default:
        break;
    }
    // Parse trims blanks around names and values, so a space at either end must be written as \x20
    // to survive. Spaces inside the text stay as they are.
    if (c == u' ' && (i == 0 || i + 1 == n)) {
      AppendHexEscape(out, u'x', c, 2);
    } else if (c < 0x20 || c == 0x7F) {
      // A surrogate pair is copied as a whole; the extra ++i keeps its second half from being
      // taken for a lone surrogate on the next round.
      AppendHexEscape(out, u'x', c, 2);
    } else if (CodePointAt(s, i).units == 2) {
      out += c;
      out += s[++i];
    } else if (IsSurrogate(c)) {
      AppendHexEscape(out, u'u', c, 4);  // a lone surrogate has no UTF-8 form
    } else {
      out += c;
    }
  }
  return out;
}

int ProfileHexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Reads `digits` hexadecimal digits at s[pos]; -1 when they are not there.
int ReadHex(std::u16string_view s, size_t pos, int digits) {
  // Exactly `digits` digits are read, so a digit that follows belongs to the text: "\x201" is a
  // space and then "1".
  if (pos + size_t(digits) > s.size()) return -1;
  int v = 0;
  for (int k = 0; k < digits; ++k) {
    int d = ProfileHexValue(s[pos + size_t(k)]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Undoes Escape and puts up with text typed by hand: a backslash at the very end is kept, and an
// unknown or incomplete escape loses just its backslash, so "\xZZ" becomes "xZZ".
std::u16string Unescape(std::u16string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char16_t c = s[i];
    if (c != u'\\' || i + 1 == s.size()) {
      out += c;
      continue;
    }
    char16_t d = s[++i];
    int v;
    switch (d) {
      case u'n':
        out += u'\n';
        break;
      case u'r':
        out += u'\r';
        break;
      case u't':
        out += u'\t';
        break;
      case u'x':
        if ((v = ReadHex(s, i + 1, 2)) >= 0) {
          out += char16_t(v);
          i += 2;
        } else {
          out += d;
        }
        break;
      case u'u':
        if ((v = ReadHex(s, i + 1, 4)) >= 0) {
          out += char16_t(v);
          i += 4;
        } else {
          out += d;
        }
        break;
      default:
        out += d;
        break;
    }
  }
  return out;
}

// Index of the first `c` that is not escaped by a backslash, or npos.
size_t FindUnescaped(std::u16string_view s, char16_t c, size_t from = 0) {
  for (size_t i = from; i < s.size(); ++i) {
    // Steps over the backslash and the unit after it. In "a\=b=c" the "=" at index 2 is passed
    // over and index 4 is returned.
    if (s[i] == u'\\') {
      ++i;
      continue;
    }
    if (s[i] == c) return i;
  }
  return std::u16string_view::npos;
}

std::u16string_view TrimBlanks(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  // A blank that ends an escape ("\ ") belongs to the text.
  while (!s.empty() && IsBlank(s.back())) {
    // An odd number of backslashes before the blank means the last one escapes it. With an even
    // number they escape each other, and the blank is trimmed.
    size_t slashes = 0;
    for (size_t k = s.size() - 1; k > 0 && s[k - 1] == u'\\'; --k) ++slashes;
    if (slashes % 2 == 1) break;
    s.remove_suffix(1);
  }
  return s;
}

// Creates the missing parents first, by recursion, and stops at the root or at a folder that
// exists. An empty name stands for a path without a slash and needs no folder.
bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash))) return false;
  // EEXIST counts as success because another process may have made the folder since the stat.
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// The form under which a name is indexed: each unit lowered, as
// WString::CompareNoCase compares them.
std::u16string Folded(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) c = ToLowerChar(c);
  return out;
}

}  // namespace

// The pointer leads into `entries` and is good only until an entry is added or erased.
Profile::Entry* Profile::Section::Find(std::u16string_view name) {
  auto it = index.find(Folded(name));
  return it == index.end() ? nullptr : &entries[it->second];
}

void Profile::Section::Add(Entry entry) {
  // The index entry comes first: entries.size() is then the position the new entry will get, and
  // its name has not been moved away yet.
  index.emplace(Folded(entry.name.view()), entries.size());
  entries.push_back(std::move(entry));
}

void Profile::Section::Reindex() {
  index.clear();
  for (size_t i = 0; i < entries.size(); ++i) index.emplace(Folded(entries[i].name.view()), i);
}

Profile::Profile(std::string path) : path_(std::move(path)) {}

// A missing file gives the default stamp, so a file that stays missing compares equal and is not
// looked at again.
Profile::Stamp Profile::CurrentStamp() const {
  Stamp s;
  struct stat st;
  if (stat(path_.c_str(), &st) != 0) return s;
  s.exists = true;
  s.regular = S_ISREG(st.st_mode);
  s.dev = uint64_t(st.st_dev);
  s.ino = uint64_t(st.st_ino);
  s.size = uint64_t(st.st_size);
  s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

void Profile::Refresh() {
  // Changes waiting for the end of a batch are not thrown away.
  if (loaded_ && dirty_) return;
  // The stamp is taken before reading. If the file changes in between, the stored stamp is the
  // older one and the next Refresh reads again.
  Stamp now = CurrentStamp();
  if (loaded_ && now == stamp_) return;
  sections_.clear();
  sectionIndex_.clear();
  stamp_ = now;
  loaded_ = true;
  unreadable_ = false;
  if (!now.exists) return;
  // A file that cannot be read is never replaced: writes fail instead.
  unreadable_ = true;
  if (!now.regular) return;
  // O_NONBLOCK keeps the open from hanging if a pipe has taken the file's place since the stat.
  int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  std::string bytes;
  char buf[65536];
  ssize_t n;
  for (;;) {
    n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(buf, size_t(n));
  }
  close(fd);
  if (n < 0) return;
  // Reached only after a complete read. On the earlier returns unreadable_ stays true, which makes
  // Save refuse to replace the file.
  unreadable_ = false;
  appended_ = 0;
  Parse(Utf8ToUtf16(bytes));
}

void Profile::Parse(std::u16string_view text) {
  Section* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(u'\n', pos);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Escape writes a carriage return in a value as \r, so a real one here can only belong to the
    // line ending.
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    line = TrimBlanks(line);
    // Comment lines are not stored, so they are gone once Save writes the file whole.
    if (line.empty() || line[0] == u';' || line[0] == u'#') continue;
    if (line[0] == u'[') {
      size_t close = FindUnescaped(line, u']', 1);
      // Without this, the entries below a broken header would land in the section before it.
      current = nullptr;
      if (close == std::u16string_view::npos) continue;  // broken header: skip its entries
      std::u16string name = Unescape(TrimBlanks(line.substr(1, close - 1)));
      // A section may have several headers in the file, since Append writes one for each entry;
      // their entries are merged here.
      current = FindSection(name);
      if (!current) current = AddSection(name);
      continue;
    }
    size_t eq = FindUnescaped(line, u'=');
    if (!current || eq == std::u16string_view::npos) continue;
    WString name(Unescape(TrimBlanks(line.substr(0, eq))));
    WString value(Unescape(TrimBlanks(line.substr(eq + 1))));
    // A later line for the same name (one appended by a single write) wins.
    if (Entry* found = current->Find(name.view())) found->value = std::move(value);
    else current->Add(Entry{std::move(name), std::move(value)});
  }
}

// Each line ends with a line feed, which Append relies on when it adds to the file later.
std::string Profile::Serialize() const {
  std::u16string text;
  for (const Section& s : sections_) {
    if (!text.empty()) text += u'\n';
    text += u'[';
    text += Escape(s.name.view());
    text += u"]\n";
    for (const Entry& e : s.entries) {
      text += Escape(e.name.view());
      text += u'=';
      text += Escape(e.value.view());
      text += u'\n';
    }
  }
  return Utf16ToUtf8(text);
}

bool Profile::Save() {
  if (unreadable_) {
    // Forces a fresh read next time, which drops the change made in memory and notices when the
    // file has become readable.
    loaded_ = false;
    return false;
  }
  size_t slash = path_.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : path_.substr(0, slash);
  // Not flushed: the rename keeps readers and crashes from seeing a partial
  // file, and saving state on every page change must stay quick.
  const bool ok = MakeFolders(folder) && ReplaceFileAtomically(path_, Serialize(), 0600, false) == 0;
  if (ok) {
    stamp_ = CurrentStamp();
    appended_ = 0;
  } else {
    loaded_ = false;  // read the file again next time
  }
  return ok;
}

bool Profile::Append(std::u16string_view section, const Entry& entry) {
  // The appended lines may make up at most as much as the rest of the
  // file; then the file is written whole again, without them.
  std::u16string lines = u"[";
  lines += Escape(section);
  lines += u"]\n";
  lines += Escape(entry.name.view());
  lines += u'=';
  lines += Escape(entry.value.view());
  lines += u'\n';
  const std::string bytes = Utf16ToUtf8(lines);
  constexpr uint64_t kMinJournal = 4096;
  // For example, with 20000 bytes of which 9990 were appended, the rest is 10010; 30 more bytes
  // make 10020, so the file is rewritten. Small files may collect 4096 appended bytes first. An
  // empty file is saved whole too, which also keeps the offset of the last byte below from going
  // negative.
  if (unreadable_ || !stamp_.exists || !stamp_.regular || stamp_.size == 0 ||
      appended_ + bytes.size() > std::max<uint64_t>(kMinJournal, stamp_.size - appended_))
    return Save();
  int fd = open(path_.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return Save();
  struct stat st;
  // Only the file that was read, as it was read, and ending its last line.
  char last = 0;
  // Another program may have replaced or extended the file since Refresh. The last byte must be a
  // line feed, or the new header would be glued to an unfinished line.
  bool same = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_dev) == stamp_.dev &&
              uint64_t(st.st_ino) == stamp_.ino && uint64_t(st.st_size) == stamp_.size &&
              pread(fd, &last, 1, st.st_size - 1) == 1 && last == '\n';
  if (!same) {
    close(fd);
    return Save();
  }
  bool ok = WriteAll(fd, bytes);
  ok = close(fd) == 0 && ok;
  if (!ok) {
    // Part of the lines may have reached the file, so memory and stamp no longer count as matching
    // it.
    loaded_ = false;  // read the file again next time
    return false;
  }
  // Takes in the new size, so that the next Refresh does not parse the file again because of our
  // own write.
  stamp_ = CurrentStamp();
  appended_ += bytes.size();
  return true;
}

Profile::Section* Profile::FindSection(std::u16string_view name) {
  auto it = sectionIndex_.find(Folded(name));
  return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

Profile::Section* Profile::AddSection(std::u16string_view name) {
  sectionIndex_.emplace(Folded(name), sections_.size());
  // Growing the vector can move the sections, so Section pointers obtained earlier must not be
  // used after this.
  sections_.push_back(Section{WString(name), {}, {}});
  return &sections_.back();
}

void Profile::ReindexSections() {
  sectionIndex_.clear();
  for (size_t i = 0; i < sections_.size(); ++i) sectionIndex_.emplace(Folded(sections_[i].name.view()), i);
}

bool Profile::Changed() {
  if (batches_ > 0) {
    // From here until the batch ends, Refresh leaves the memory alone, so changes made to the file
    // by others are not seen.
    dirty_ = true;
    return !unreadable_;
  }
  return Save();
}

void Profile::BeginBatch() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The count belongs to the profile, not to a thread: while a batch is open, writes from other
  // threads are held back as well.
  ++batches_;
}

bool Profile::EndBatch() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Inner batches return here; only the last one saves. A call without an open batch falls through
  // and finds nothing to write.
  if (batches_ > 0 && --batches_ > 0) return true;
  if (!dirty_) return true;
  // Cleared even if the save then fails; left set, it would keep Refresh from following the file
  // later on.
  dirty_ = false;
  return Save();
}

bool Profile::Lookup(std::u16string_view section, std::u16string_view name, WString* value) {
  std::lock_guard<std::mutex> lock(mutex_);
  Refresh();
  if (Section* s = FindSection(section)) {
    if (const Entry* e = s->Find(name)) {
      *value = e->value;
      return true;
    }
  }
  return false;
}

size_t Profile::EntryCount(std::u16string_view section) {
  std::lock_guard<std::mutex> lock(mutex_);
  Refresh();
  const Section* s = FindSection(section);
  return s ? s->entries.size() : 0;
}

int Profile::GetInt(std::u16string_view section, std::u16string_view name, int def) {
  WString text;
  if (!Lookup(section, name, &text)) return def;
  std::u16string_view v = text.view();
  size_t i = 0;
  while (i < v.size() && IsSpaceChar(v[i])) ++i;
  if (i < v.size() && (v[i] == u'+' || v[i] == u'-')) ++i;
  // At least one digit must follow the optional sign, so "-" and "- 5" give `def` instead of
  // reaching ParseInt32.
  if (i >= v.size() || v[i] < u'0' || v[i] > u'9') return def;
  return ParseInt32(v);
}

WString Profile::GetString(std::u16string_view section, std::u16string_view name, std::u16string_view def) {
  WString text;
  // A value stored as empty text counts as present and is returned as such, not replaced by `def`.
  return Lookup(section, name, &text) ? text : WString(def);
}

bool Profile::WriteInt(std::u16string_view section, std::u16string_view name, int value) {
  return WriteString(section, name, WString::Format(u"%d", value).view());
}

bool Profile::WriteString(std::u16string_view section, std::u16string_view name, std::u16string_view value) {
  std::lock_guard<std::mutex> lock(mutex_);
  Refresh();
  Section* s = FindSection(section);
  if (!s) s = AddSection(section);
  Entry* found = s->Find(name);
  // Only the value changes; the name keeps the spelling it was first stored with.
  if (found) found->value = WString(value);
  else s->Add(Entry{WString(name), WString(value)});
  if (batches_ > 0) return Changed();
  // A single write goes to the end of the file; reading takes the last line.
  return Append(s->name.view(), found ? *found : s->entries.back());
}

bool Profile::DeleteEntry(std::u16string_view section, std::u16string_view name) {
  std::lock_guard<std::mutex> lock(mutex_);
  Refresh();
  Section* s = FindSection(section);
  if (!s) return true;
  Entry* found = s->Find(name);
  if (!found) return true;
  s->entries.erase(s->entries.begin() + (found - s->entries.data()));
  // The entries behind the erased one have moved down by one, so their positions in the index must
  // be built anew.
  s->Reindex();
  // Lines added to the file can set a value but not remove one, so a deletion goes through Save
  // and not Append.
  return Changed();
}

bool Profile::DeleteSection(std::u16string_view section) {
  std::lock_guard<std::mutex> lock(mutex_);
  Refresh();
  Section* s = FindSection(section);
  if (!s) return true;
  sections_.erase(sections_.begin() + (s - sections_.data()));
  ReindexSections();
  return Changed();
}

Profile& AppProfile() {
  static std::mutex mutex;
  static std::unique_ptr<Profile> profile;
  std::lock_guard<std::mutex> lock(mutex);
  std::string path = ProfileFolder() + "/profile.ini";
  // A changed path destroys the old Profile, so a reference from an earlier call is good only
  // while the path stays the same. Callers should ask again instead of keeping it.
  if (!profile || profile->GetPath() != path) profile = std::make_unique<Profile>(path);
  return *profile;
}
