// The user's profile: named sections of named string values, kept in an
// INI-style UTF-8 text file. Section and value names are compared without
// regard to case. Names and values are escaped in the file, so that any text
// round-trips ("=", "[", "]", ";", "#", backslashes, line breaks, control
// characters, leading and trailing blanks, non-ASCII, empty). A single
// write outside a batch appends its section line and value line to the file
// (a later line for a name wins when the file is read); other changes, the
// end of a batch, and a write once the appended lines outgrow the rest of the
// file rewrite the file atomically (temporary file, then rename) with mode
// 0600.
// A malformed file is read as far as it makes sense: lines that are neither a
// section header nor a name=value line are skipped. A file that exists but
// cannot be read is left alone: reads give the defaults and writes fail.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/WString.h"

class Profile {
 public:
  explicit Profile(std::string path);
  Profile(const Profile&) = delete;
  Profile& operator=(const Profile&) = delete;

  const std::string& GetPath() const { return path_; }

  // The value as a decimal number (32-bit, clamped); `def` when the value is
  // missing or does not begin with a number.
  int GetInt(std::u16string_view section, std::u16string_view name, int def);
  // The value; `def` when it is missing.
  WString GetString(std::u16string_view section, std::u16string_view name, std::u16string_view def = u"");
  // The number of values in the section (0 when it is missing).
  size_t EntryCount(std::u16string_view section);
  // Store a value, creating the section and the file's folders as needed.
  // False when the file could not be written.
  bool WriteInt(std::u16string_view section, std::u16string_view name, int value);
  bool WriteString(std::u16string_view section, std::u16string_view name, std::u16string_view value);
  // Remove one value, or a section with all its values. Removing what does not
  // exist succeeds.
  bool DeleteEntry(std::u16string_view section, std::u16string_view name);
  bool DeleteSection(std::u16string_view section);

  // Writes made while a batch is open change the profile in memory; the
  // file is written once, when the last open batch ends. Answers whether
  // that write (if one was due) succeeded.
  void BeginBatch();
  bool EndBatch();
  class Batch {
   public:
    explicit Batch(Profile& profile) : profile_(profile) { profile_.BeginBatch(); }
    ~Batch() { profile_.EndBatch(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Profile& profile_;
  };

 private:
  struct Entry {
    WString name;
    WString value;
  };
  // Names are found through an index of their case-folded forms, so that
  // reading and writing a large profile stays linear.
  struct Section {
    WString name;
    std::vector<Entry> entries;
    std::unordered_map<std::u16string, size_t> index;
    Entry* Find(std::u16string_view name);
    void Add(Entry entry);
    void Reindex();
  };
  struct Stamp {
    bool exists = false;
    bool regular = false;
    uint64_t dev = 0, ino = 0, size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
  };

  bool Lookup(std::u16string_view section, std::u16string_view name, WString* value);
  void Refresh();
  void Parse(std::u16string_view text);
  std::string Serialize() const;
  bool Save();
  // Appends one entry of `section` to the file as it was read or written
  // last, or saves the whole file when that cannot be done.
  bool Append(std::u16string_view section, const Entry& entry);
  Section* FindSection(std::u16string_view name);
  Section* AddSection(std::u16string_view name);
  void ReindexSections();
  // Saves now, or when the open batch ends.
  bool Changed();
  Stamp CurrentStamp() const;

  std::string path_;
  std::mutex mutex_;
  bool loaded_ = false;
  bool unreadable_ = false;
  Stamp stamp_;
  std::vector<Section> sections_;
  std::unordered_map<std::u16string, size_t> sectionIndex_;
  int batches_ = 0;
  bool dirty_ = false;
  uint64_t appended_ = 0;  // bytes appended since the file was last read or written whole
};

// The program's profile: <profile folder>/profile.ini (see ProfileFolder).
// The file name follows the environment at each call, so tests that point
// XDG_CONFIG_HOME elsewhere get a profile of their own.
Profile& AppProfile();
