#include "common/Crypto.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <random>

#include "platform/sys/FilePath.h"
#include "platform/sys/FileSystem.h"
#include "platform/sys/SpecialFolders.h"
#include "platform/text/ByteOrder.h"
#include "platform/text/Codec.h"
#include "platform/text/Random15.h"

// The build passes the cipher settings to this file only (cmake/Cipher.cmake).
#if !defined(VENDULE_CIPHER_KEY) || !defined(VENDULE_CIPHER_FILLER) || !defined(VENDULE_CIPHER_XOR_STEP)
#error "cipher settings missing: set VENDULE_CIPHER_KEY, VENDULE_CIPHER_FILLER and VENDULE_CIPHER_XOR_STEP"
#endif
static_assert(sizeof(VENDULE_CIPHER_KEY) == 9, "the default cipher key has 8 letters");
static_assert(VENDULE_CIPHER_FILLER >= 0 && VENDULE_CIPHER_FILLER <= 255, "filler is one byte");
static_assert(VENDULE_CIPHER_XOR_STEP >= 0 && VENDULE_CIPHER_XOR_STEP <= 255, "XOR step is one byte");

namespace {

constexpr int kMaxSide = 100;
constexpr int kWorkingKeySize = 100;
constexpr int kRounds = 10;
constexpr size_t kHeaderSize = 6;
constexpr size_t kMaxSettingsFile = 64 * 1024;

// ---- settings ---------------------------------------------------------------

std::mutex g_settingsLock;
std::optional<CipherSettings> g_settings;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool ParseByte(std::string_view text, BYTE& out) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty() || text.size() > 3) return false;
  unsigned value = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = unsigned(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
    else return false;
    value = value * unsigned(base) + digit;
  }
  if (value > 255) return false;
  out = BYTE(value);
  return true;
}

bool IsValidDefaultKey(std::string_view key) {
  return key.size() == 8 &&
         std::all_of(key.begin(), key.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

CipherSettings LoadSettings() {
  CipherSettings result = BuiltInCipherSettings();
  std::vector<BYTE> bytes;
  if (ReadRegularFile(CipherSettingsPath(), &bytes, kMaxSettingsFile)) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    CipherSettings parsed;
    if (ParseCipherSettings(text, result, parsed)) result = parsed;
  }
  return result;
}

// ---- files ------------------------------------------------------------------

// A private (0600) file written in one step over `path`.
bool ReplaceFile(const std::string& path, const std::vector<BYTE>& data) {
  return ReplaceFileAtomically(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), 0600,
                               true) == 0;
}

// ---- the cipher's working buffers -------------------------------------------

// One encipher or decipher operation at a time per process: the grids and the
// working key are shared and guarded by `lock`. They are wiped after each
// operation so that no plaintext stays behind in them.
// Room past a grid for copies made sixteen bytes a step.
constexpr int kCopySlack = 16;
// Both directions keep a grid in tiles of 16 x 16 cells: lines (rows, or columns
// once turned) kTileLine bytes apart, sides rounded up to whole tiles.
constexpr int kTile = 16;
constexpr int kTileLine = (kMaxSide + kTile - 1) / kTile * kTile;
constexpr int kTiledCells = kTileLine * kTileLine;

struct Workspace {
  std::mutex lock;
  alignas(kTile) BYTE grid[kTiledCells + kCopySlack];
  alignas(kTile) BYTE temp[kTiledCells + kCopySlack];
  BYTE key[kWorkingKeySize];
  Random15 random{std::random_device{}()};

  void Wipe() {
    std::memset(grid, 0, sizeof grid);
    std::memset(temp, 0, sizeof temp);
    std::memset(key, 0, sizeof key);
  }
};

Workspace& Shared() {
  static Workspace workspace;
  return workspace;
}

// The 100-byte working key: the key itself, then its bytes repeated and
// XORed with the filler.
void BuildWorkingKey(const std::vector<BYTE>& key, BYTE filler, BYTE* out) {
  const size_t n = key.size();
  for (size_t i = 0; i < size_t(kWorkingKeySize); ++i) out[i] = i < n ? key[i] : BYTE(key[i % n] ^ filler);
}

// Copies n bytes sixteen at a time: up to 15 bytes past both ends are read
// and written (the grids keep kCopySlack bytes of room).
inline void CopyBySixteen(BYTE* dst, const BYTE* src, int n) {
  for (int i = 0; i < n; i += 16) std::memcpy(dst + i, src + i, 16);
}

// Sixteen bytes as one value: the tile steps work a line of a tile at once.
using Line = uint8_t __attribute__((vector_size(kTile)));

// The low (high) halves of two lines, their bytes interleaved.
inline Line InterleaveLow(Line a, Line b) {
  return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
inline Line InterleaveHigh(Line a, Line b) {
  return __builtin_shufflevector(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
}

// Turns a grid stored line by line (kTileLine bytes apart) into the same grid
// stored the other way: what was line i, byte j becomes line j, byte i, for
// `down` x `across` tiles. Four rounds of interleaving line pairs take a tile
// from line i byte j to line rev(j) byte rev(i) (rev: the four bits of an
// index reversed), so lines are read and written in that order.
void TurnTiles(const BYTE* src, BYTE* dst, int down, int across) {
  static constexpr int kReversed[kTile] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  for (int ti = 0; ti < down; ++ti)
    for (int tj = 0; tj < across; ++tj) {
      const BYTE* from = src + size_t(ti) * kTile * kTileLine + size_t(tj) * kTile;
      BYTE* to = dst + size_t(tj) * kTile * kTileLine + size_t(ti) * kTile;
      Line a[kTile], b[kTile];
      for (int i = 0; i < kTile; ++i) std::memcpy(&a[i], from + kReversed[i] * kTileLine, kTile);
      for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kTile / 2; ++i) {
          b[i] = InterleaveLow(a[2 * i], a[2 * i + 1]);
          b[i + kTile / 2] = InterleaveHigh(a[2 * i], a[2 * i + 1]);
        }
        for (int i = 0; i < kTile / 2; ++i) {
          a[i] = InterleaveLow(b[2 * i], b[2 * i + 1]);
          a[i + kTile / 2] = InterleaveHigh(b[2 * i], b[2 * i + 1]);
        }
      }
      for (int i = 0; i < kTile; ++i) std::memcpy(to + kReversed[i] * kTileLine, &a[i], kTile);
    }
}

// The shifts of one grid shape and working key: rows turn by
// (r mod (cols - 1)) + 1 cells, columns by their key byte.
struct GridShifts {
  BYTE rows[kMaxSide], cols[kMaxSide];
  GridShifts(const BYTE* key, int colCount, int rowCount) {
    for (int r = 0; r < rowCount; ++r) rows[r] = BYTE(r % (colCount - 1) + 1);
    for (int c = 0; c < colCount; ++c) cols[c] = BYTE(key[c] % rowCount);
  }
};

// The running XOR, which runs down the columns of a grid whose columns are
// kTileLine bytes apart, the running value going on from one column to the next.
void RunningXor(BYTE* columns, int cols, int rows, BYTE step) {
  BYTE v = 0;
  for (int c = 0; c < cols; ++c) {
    BYTE* column = columns + c * kTileLine;
    for (int r = 0; r < rows; ++r) {
      v = BYTE(v + step);
      column[r] ^= v;
    }
  }
}

// Grids are kept in tiles: rows kTileLine bytes apart, and while their columns
// are rotated, columns kTileLine bytes apart so that each is one run of bytes.
// Cells outside the grid hold anything and never reach it.
static_assert(kRounds >= 2, "the running XOR of the first round is done as the second starts");

void EncipherTiledGrid(BYTE* grid, BYTE* temp, int cols, int rows, const GridShifts& shifts, BYTE step) {
  const int rowTiles = (rows + kTile - 1) / kTile, colTiles = (cols + kTile - 1) / kTile;
  for (int round = 0; round < kRounds; ++round) {
    TurnTiles(grid, temp, rowTiles, colTiles);
    // The first round ends with the running XOR down the columns: done here
    // while each column is one run.
    if (round == 1) RunningXor(temp, cols, rows, step);
    // Every column up by its key byte, columns in order (see CopyBySixteen).
    for (int c = 0; c < cols; ++c) {
      const int k = shifts.cols[c];
      const BYTE* src = temp + c * kTileLine;
      BYTE* dst = grid + c * kTileLine;
      CopyBySixteen(dst, src + k, rows - k);
      CopyBySixteen(dst + (rows - k), src, k);
    }
    TurnTiles(grid, temp, colTiles, rowTiles);
    // Chain every odd row to the row above it.
    for (int r = 1; r < rows; r += 2) {
      BYTE* row = temp + r * kTileLine;
      const BYTE* above = row - kTileLine;
      for (int c = 0; c < kTileLine; ++c) row[c] = BYTE((above[c] ^ row[c]) + 1);
    }
    // Every row left by its shift, rows in order.
    for (int r = 0; r < rows; ++r) {
      const int s = shifts.rows[r];
      const BYTE* src = temp + r * kTileLine;
      BYTE* dst = grid + r * kTileLine;
      CopyBySixteen(dst, src + s, cols - s);
      CopyBySixteen(dst + (cols - s), src, s);
    }
  }
}

// The inverse of EncipherTiledGrid.
void DecipherTiledGrid(BYTE* grid, BYTE* temp, int cols, int rows, const GridShifts& shifts, BYTE step) {
  const int rowTiles = (rows + kTile - 1) / kTile, colTiles = (cols + kTile - 1) / kTile;
  for (int round = 0; round < kRounds; ++round) {
    // Every row right by its shift, rows in order (see CopyBySixteen).
    for (int r = 0; r < rows; ++r) {
      const int s = shifts.rows[r];
      const BYTE* src = grid + r * kTileLine;
      BYTE* dst = temp + r * kTileLine;
      CopyBySixteen(dst, src + (cols - s), s);
      CopyBySixteen(dst + s, src, cols - s);
    }
    for (int r = 1; r < rows; r += 2) {
      BYTE* row = temp + r * kTileLine;
      const BYTE* above = row - kTileLine;
      for (int c = 0; c < kTileLine; ++c) row[c] = BYTE(BYTE(row[c] - 1) ^ above[c]);
    }
    TurnTiles(temp, grid, rowTiles, colTiles);
    // Every column down by its key byte, columns in order.
    for (int c = 0; c < cols; ++c) {
      const int k = shifts.cols[c];
      const BYTE* src = grid + c * kTileLine;
      BYTE* dst = temp + c * kTileLine;
      CopyBySixteen(dst, src + (rows - k), k);
      CopyBySixteen(dst + k, src, rows - k);
    }
    // The last round starts by undoing the running XOR.
    if (round == kRounds - 2) RunningXor(temp, cols, rows, step);
    TurnTiles(temp, grid, colTiles, rowTiles);
  }
}

// Grid size for `length` bytes of data: parts of under 10000 bytes, a grid a
// little wider than square, shrunk while the last block would be at most
// three quarters full.
void ChooseGrid(size_t length, int& cols, int& rows) {
  size_t base = length < 10000 ? length : length / (length / 10000 + 1) + 1;
  if (length < 450) base = 450;
  size_t root = 0;
  while (root * root < base) ++root;
  cols = int(std::min<size_t>(root + 10, kMaxSide));
  rows = int(std::min<size_t>(base / size_t(cols) + 1, kMaxSide));
  if (length >= size_t(cols) * size_t(rows)) {
    for (;;) {
      const size_t cells = size_t(cols) * size_t(rows);
      if ((length - 1) % cells > (3 * cells) / 4) break;
      --cols;
      --rows;
      if (cols < 50 || length < size_t(cols) * size_t(rows)) break;
    }
  }
}

void PutU16(BYTE* p, unsigned v) {
  p[0] = BYTE(v & 0xFF);
  p[1] = BYTE((v >> 8) & 0xFF);
}

std::atomic<UnicodeTitleQuery> g_unicodeQuery{nullptr};

}  // namespace

// ---- settings ---------------------------------------------------------------

const CipherSettings& BuiltInCipherSettings() {
  static const CipherSettings settings{VENDULE_CIPHER_KEY, BYTE(VENDULE_CIPHER_FILLER), BYTE(VENDULE_CIPHER_XOR_STEP)};
  return settings;
}

CipherSettings CurrentCipherSettings() {
  std::lock_guard<std::mutex> guard(g_settingsLock);
  if (!g_settings) g_settings = LoadSettings();
  return *g_settings;
}

void ReloadCipherSettings() {
  std::lock_guard<std::mutex> guard(g_settingsLock);
  g_settings = LoadSettings();
}

std::string CipherSettingsPath() { return ProfileFolder() + "/cipher.conf"; }

bool ParseCipherSettings(std::string_view text, const CipherSettings& base, CipherSettings& out) {
  CipherSettings result = base;
  bool seenKey = false, seenFiller = false, seenStep = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = TrimBlanks(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view name = TrimBlanks(line.substr(0, eq));
    std::string_view value = TrimBlanks(line.substr(eq + 1));
    if (name == "key") {
      if (seenKey || !IsValidDefaultKey(value)) return false;
      result.defaultKey = std::string(value);
      seenKey = true;
    } else if (name == "filler") {
      if (seenFiller || !ParseByte(value, result.filler)) return false;
      seenFiller = true;
    } else if (name == "xorstep") {
      if (seenStep || !ParseByte(value, result.xorStep)) return false;
      seenStep = true;
    } else {
      return false;
    }
  }
  out = result;
  return true;
}

void SetUnicodeTitleQuery(UnicodeTitleQuery query) { g_unicodeQuery.store(query); }

// ---- CCrypto ----------------------------------------------------------------

CCrypto::CCrypto() {
  const std::string key = CurrentCipherSettings().defaultKey;
  m_key.assign(key.begin(), key.end());
}

CCrypto::~CCrypto() = default;

void CCrypto::SetKey(const WString& password) {
  UnicodeTitleQuery query = g_unicodeQuery.load();
  const std::string bytes = (!query || query()) ? TextToUtf16Le(password.view()) : Utf16ToAnsi(password.view());
  m_key.assign(bytes.begin(), bytes.end());
}

bool CCrypto::Encrypt(const BYTE* data, size_t length, std::vector<BYTE>& out) {
  out.clear();
  if (m_key.empty() || (!data && length)) return false;
  int cols, rows;
  ChooseGrid(length, cols, rows);
  const size_t cells = size_t(cols) * size_t(rows);
  const size_t blocks = (length + cells - 1) / cells;
  try {
    out.resize(kHeaderSize + blocks * (2 + cells));
  } catch (const std::bad_alloc&) {
    out = std::vector<BYTE>();
    return false;
  }
  out[0] = 'A';
  out[1] = 'D';
  PutU16(&out[2], unsigned(cols));
  PutU16(&out[4], unsigned(rows));

  const CipherSettings settings = CurrentCipherSettings();
  Workspace& ws = Shared();
  std::lock_guard<std::mutex> guard(ws.lock);
  BuildWorkingKey(m_key, settings.filler, ws.key);
  const GridShifts shifts(ws.key, cols, rows);
  BYTE* dst = out.data() + kHeaderSize;
  size_t pos = 0;
  while (pos < length) {
    const size_t valid = std::min(cells, length - pos);
    for (size_t at = 0; at < valid; at += size_t(cols))
      std::memcpy(ws.grid + at / size_t(cols) * kTileLine, data + pos + at, std::min(size_t(cols), valid - at));
    pos += valid;
    // Cells past the data copy random cells of the grid; the reader drops them.
    for (size_t i = valid; i < cells; ++i) {
      const int c = ws.random.Next() % cols;
      const int r = ws.random.Next() % rows;
      ws.grid[i / size_t(cols) * kTileLine + i % size_t(cols)] = ws.grid[r * kTileLine + c];
    }
    PutU16(dst, unsigned(valid));
    EncipherTiledGrid(ws.grid, ws.temp, cols, rows, shifts, settings.xorStep);
    for (int r = 0; r < rows; ++r) std::memcpy(dst + 2 + r * cols, ws.grid + r * kTileLine, size_t(cols));
    dst += 2 + cells;
  }
  ws.Wipe();
  return true;
}

CCrypto::Outcome CCrypto::Decipher(const BYTE* data, size_t length, std::vector<BYTE>& out) {
  out.clear();
  if (!data || length < kHeaderSize || data[0] != 'A' || data[1] != 'D') return Outcome::Refused;
  try {
    out.resize(length);  // every block yields fewer bytes than it takes
  } catch (const std::bad_alloc&) {
    out = std::vector<BYTE>();
    return Outcome::Refused;
  }
  size_t produced = 0;
  const Outcome outcome = DecipherInto(data, length, out.data(), produced);
  out.resize(produced);
  return outcome;
}

CCrypto::Outcome CCrypto::DecipherInto(const BYTE* data, size_t length, BYTE* out, size_t& produced) {
  produced = 0;
  if (!data || length < kHeaderSize || data[0] != 'A' || data[1] != 'D' || m_key.empty()) return Outcome::Refused;
  const int cols = int(LoadLe16(data + 2));
  const int rows = int(LoadLe16(data + 4));
  if (cols < 2 || rows < 1 || cols > kMaxSide || rows > kMaxSide) return Outcome::Refused;
  const size_t cells = size_t(cols) * size_t(rows);

  const CipherSettings settings = CurrentCipherSettings();
  Workspace& ws = Shared();
  std::lock_guard<std::mutex> guard(ws.lock);
  BuildWorkingKey(m_key, settings.filler, ws.key);
  const GridShifts shifts(ws.key, cols, rows);
  bool damaged = false;
  size_t pos = kHeaderSize;
  while (length - pos > 2) {
    const size_t valid = LoadLe16(data + pos);
    pos += 2;
    if (length - pos < cells) break;  // block cut short: dropped
    // Rows spread kTileLine bytes apart and gathered again through the
    // other buffer, where copies sixteen bytes a step have room.
    std::memcpy(ws.temp, data + pos, cells);
    pos += cells;
    for (int r = 0; r < rows; ++r) CopyBySixteen(ws.grid + r * kTileLine, ws.temp + r * cols, cols);
    DecipherTiledGrid(ws.grid, ws.temp, cols, rows, shifts, settings.xorStep);
    for (int r = 0; r < rows; ++r) CopyBySixteen(ws.temp + r * cols, ws.grid + r * kTileLine, cols);
    const size_t take = std::min(valid, cells);
    std::memcpy(out + produced, ws.temp, take);
    produced += take;
    // The writer fills every block but the last and never overstates a count.
    if (valid > cells || (valid < cells && pos != length)) damaged = true;
  }
  ws.Wipe();
  if (pos != length) damaged = true;
  return damaged ? Outcome::Damaged : Outcome::Whole;
}

bool CCrypto::Decrypt(const BYTE* data, size_t length, std::vector<BYTE>& out) {
  return Decipher(data, length, out) != Outcome::Refused;
}

bool CCrypto::DecryptWhole(const BYTE* data, size_t length, std::vector<BYTE>& out) {
  return Decipher(data, length, out) == Outcome::Whole;
}

bool CCrypto::DecryptWholeInPlace(BYTE* data, size_t& length) {
  size_t produced = 0;
  const bool whole = DecipherInto(data, length, data, produced) == Outcome::Whole;
  length = produced;
  return whole;
}

bool CCrypto::DecryptFile(const WString& source, const WString& target) {
  const NativePath from = ResolvePath(source.view()), to = ResolvePath(target.view());
  std::vector<BYTE> input, output;
  if (!from.ok || !to.ok || !ReadRegularFile(from.path, &input)) return false;
  if (Decipher(input.data(), input.size(), output) != Outcome::Whole) return false;
  return ReplaceFile(to.path, output);
}

bool CCrypto::EncryptFile(const WString& source, const WString& target) {
  const NativePath from = ResolvePath(source.view()), to = ResolvePath(target.view());
  std::vector<BYTE> input, output;
  if (!from.ok || !to.ok || !ReadRegularFile(from.path, &input)) return false;
  if (!Encrypt(input.data(), input.size(), output)) return false;
  return ReplaceFile(to.path, output);
}

bool CCrypto::IsVerifier(const BYTE* data, size_t length) {
  const std::string word = CurrentCipherSettings().defaultKey;
  return data && length == 8 && word.size() == 8 && std::memcmp(data, word.data(), 8) == 0;
}
