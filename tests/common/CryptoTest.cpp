/*
 * Tests a block cipher that turns bytes into a stream of filled grids, on memory buffers and on
 * files. The stream they build or check has a 6-byte header ('A', 'D', then columns and rows, low
 * byte first) followed by blocks of a two-byte count of valid bytes and one grid of cells. Fixed
 * sizes and CRCs pin the format, while round trips cover the lengths without a recorded result.
 * Settings and title kind are shared by the process, so the fixtures set them before a key is set
 * and put them back afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/Crypto.h"

namespace fs = std::filesystem;

namespace {

// Takes the top byte of a multiplicative hash of the position, so a run gives the same bytes each
// time, as the recorded CRCs need. The seed only shifts the sequence: byte 0 with seed 5 equals
// byte 5 with seed 0.
std::vector<BYTE> Pattern(size_t n, uint32_t seed = 0) {
  std::vector<BYTE> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = BYTE((uint32_t(i + seed) * 2654435761u) >> 24);
  return v;
}

// Two digits make one byte, so "4144" gives 0x41, 0x44. A last unpaired digit is dropped, and text
// that is not hexadecimal makes std::stoi throw.
std::vector<BYTE> Hex(const std::string& hex) {
  std::vector<BYTE> v;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) v.push_back(BYTE(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return v;
}

// Low byte first: the bytes 0x9E 0x13 read as 0x139E, which is 5022. The caller ensures that at +
// 1 lies inside the vector.
unsigned U16(const std::vector<BYTE>& v, size_t at) { return v[at] | (v[at + 1] << 8); }

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<BYTE> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Cuts an existing file to nothing first; the stream closes on return, so the bytes can be read
// back by the next statement.
void WriteFile(const fs::path& p, const std::vector<BYTE>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

WString W(const fs::path& p) { return WString::FromUtf8(p.string()); }

// Handed to SetUnicodeTitleQuery to make SetKey turn passwords into one byte per character. With
// the query reset to null, a password gives two bytes per UTF-16 unit.
bool AnsiTitle() { return false; }

// A private profile folder holding the given cipher.conf (none when empty);
// the settings in force are read from it while the object lives.
class CipherProfile {
 public:
  // The order matters: the variable must point at the new folder and cipher.conf must be written
  // and closed before the reload, or the reload would not see this text. The stream is a
  // temporary, so it closes at the end of its statement.
  explicit CipherProfile(const std::string& conf = std::string()) {
    char tmpl[] = "/tmp/cipher-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because the setenv below may invalidate the pointer from getenv. The
    // flag keeps a variable that was set but empty apart from one that was not set.
    if (old) old_ = old, hadOld_ = true;
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    fs::create_directories(dir_ / "Ostrabyte/Vendule");
    if (!conf.empty()) std::ofstream(dir_ / "Ostrabyte/Vendule/cipher.conf") << conf;
    ReloadCipherSettings();
  }
  // Restores the variable before reloading, so the settings in force are again those of the
  // surroundings. Profiles can therefore nest, provided they end in the reverse order of their
  // creation.
  ~CipherProfile() {
    if (hadOld_) setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    ReloadCipherSettings();
    fs::remove_all(dir_);
  }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  std::string old_;
  bool hadOld_ = false;
};

// Known values: filler 0x5A, XOR step 0x3D and the 8-bit key "AB".
class CipherKnownValues : public ::testing::Test {
 protected:
  // The title query must be in place before SetKey: otherwise "AB" would become the four bytes
  // 'A', 0, 'B', 0 and no recorded value would match.
  CipherKnownValues() : profile_("filler = 0x5A\nxorstep = 0x3D\n") {
    SetUnicodeTitleQuery(&AnsiTitle);
    crypto_.SetKey(u"AB");
  }
  // The query outlives the fixture unless it is reset, and would change the key bytes in tests
  // that run later. This body runs before the members are destroyed.
  ~CipherKnownValues() override { SetUnicodeTitleQuery(nullptr); }
  CipherProfile profile_;
  CCrypto crypto_;
};

// The first stream is header 3 x 2, count 5 and six cells: the sixth deciphered byte is filler and
// is cut off by the count. The second gives 6 + 32 * (2 + 9408) = 301126 bytes.
TEST_F(CipherKnownValues, DeciphersReferenceVectors) {
  ASSERT_EQ(crypto_.GetKey(), (std::vector<BYTE>{'A', 'B'}));
  // A 3 x 2 grid holding 1..6 with 5 valid bytes.
  std::vector<BYTE> tiny = Hex("414403000200050001bd057afc5e"), out;
  EXPECT_TRUE(crypto_.Decrypt(tiny.data(), tiny.size(), out));
  EXPECT_EQ(out, (std::vector<BYTE>{1, 2, 3, 4, 5}));

  // 301056 bytes fill 32 blocks of 98 x 96 exactly, so no random filler.
  std::vector<BYTE> plain = Pattern(301056), enc;
  ASSERT_TRUE(crypto_.Encrypt(plain.data(), plain.size(), enc));
  ASSERT_EQ(enc.size(), 301126u);
  EXPECT_EQ(crc32(0, enc.data(), uInt(enc.size())), 0x55134175u);
}

// Deciphering streams of every shape of grid (sides from 2 x 1 to 100 x 100,
// multiples of sixteen and their neighbours), keys of many lengths (only the
// first 100 bytes count) and last blocks from empty to overstated: the output's
// length and CRC as the cipher has always produced them.
struct DecipherCase {
  // The last block's count is lastValid; those before it are full. So outLength is (blocks - 1) *
  // cols * rows plus lastValid, capped at one grid: 17 x 17 with 2 blocks and a last count of 1
  // gives 289 + 1 = 290.
  unsigned cols, rows, keyLength, blocks, lastValid;
  size_t outLength;
  uint32_t crc;
  // What DecryptWholeInPlace must answer; Decrypt succeeds for these streams either way.
  bool whole;
};

TEST_F(CipherKnownValues, DeciphersEveryGridShapeAsRecorded) {
  const DecipherCase cases[] = {
      {2, 1, 1, 1, 1, 1, 0x24BBC9D6u, true},
      {2, 1, 3, 3, 2, 6, 0x994A585Cu, true},
      {3, 2, 2, 2, 5, 11, 0xCC67B896u, true},
      {2, 100, 8, 1, 200, 200, 0x5DD7FE3Bu, true},
      {100, 1, 11, 2, 37, 137, 0x2594241Bu, true},
      {16, 16, 1, 1, 256, 256, 0x00493EF2u, true},
      {17, 17, 100, 2, 1, 290, 0xF97CE83Du, true},
      {15, 31, 101, 1, 465, 465, 0xB642A4CCu, true},
      {31, 15, 150, 3, 100, 1030, 0xA4EA4629u, true},
      {32, 15, 8, 1, 450, 450, 0x50A671F6u, true},
      {33, 16, 2, 2, 0, 528, 0xFD06B28Du, true},
      {81, 62, 11, 2, 5000, 10022, 0x425130A6u, true},
      {97, 97, 8, 2, 9409, 18818, 0x0F2B10F5u, true},
      {98, 96, 40, 1, 9408, 9408, 0xC7DF6C28u, true},
      {99, 100, 7, 1, 9899, 9899, 0x0F830F82u, true},
      {100, 99, 13, 1, 1, 1, 0x60BFE4A5u, true},
      {100, 100, 200, 3, 10000, 30000, 0xB1E7E966u, true},
      {64, 33, 5, 1, 2000, 2000, 0xAE6AC26Du, true},
      {50, 7, 9, 2, 349, 699, 0xBA661AC1u, true},
      {7, 50, 9, 2, 350, 700, 0xB5E65EE2u, true},
      {48, 48, 16, 1, 2304, 2304, 0xA081C68Bu, true},
      {47, 49, 3, 1, 1000, 1000, 0x588D9D4Cu, true},
      // A count past the grid (up to the field's limit) keeps the grid's bytes
      // but the stream is not whole.
      {20, 10, 4, 1, 201, 200, 0x9EFE6E88u, false},
      {100, 100, 8, 2, 65535, 20000, 0x2102E001u, false},
  };
  for (const DecipherCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows << ", key " << c.keyLength);
    std::u16string key;
    // Letters only, so each unit becomes one key byte. For 2 columns the key starts 'c', 'j',
    // since (0 + 2) % 26 is 2 and (7 + 2) % 26 is 9.
    for (unsigned i = 0; i < c.keyLength; ++i) key += char16_t('a' + (i * 7 + c.cols) % 26);
    crypto_.SetKey(WString(key));
    // GetKey returns the entire key, even past the 100 bytes that take part in the cipher.
    ASSERT_EQ(crypto_.GetKey().size(), c.keyLength);
    const size_t cells = size_t(c.cols) * c.rows;
    // The high bytes of both sides can be zero because no side here exceeds 100.
    std::vector<BYTE> stream = {'A', 'D', BYTE(c.cols), 0, BYTE(c.rows), 0};
    for (unsigned b = 0; b < c.blocks; ++b) {
      const unsigned valid = b + 1 < c.blocks ? unsigned(cells) : c.lastValid;
      stream.push_back(BYTE(valid));
      stream.push_back(BYTE(valid >> 8));
      // These cells never came from Encrypt. The cipher deciphers arbitrary cells, so the recorded
      // CRC alone says what the result must be. The seed changes with the block to keep blocks
      // from being alike.
      const std::vector<BYTE> grid = Pattern(cells, c.cols * 1000 + c.rows + b);
      stream.insert(stream.end(), grid.begin(), grid.end());
    }
    std::vector<BYTE> out;
    ASSERT_TRUE(crypto_.Decrypt(stream.data(), stream.size(), out));
    EXPECT_EQ(out.size(), c.outLength);
    EXPECT_EQ(crc32(0, out.data(), uInt(out.size())), c.crc);
    size_t length = stream.size();
    // Must follow Decrypt, since it overwrites the stream. The length goes in as the stream's size
    // and comes back as the plain text's, even when the answer is false, so the next check holds
    // for overstated counts too.
    EXPECT_EQ(crypto_.DecryptWholeInPlace(stream.data(), length), c.whole);
    EXPECT_EQ(std::vector<BYTE>(stream.begin(), stream.begin() + std::ptrdiff_t(length)), out);
  }
}

// Enciphering data that fill whole blocks (so no random filler), in every
// grid shape that the size rule fills whole, with keys of many lengths: the
// output's CRC as the cipher has always written it.
struct EncipherCase {
  size_t length;
  unsigned cols, rows, keyLength;
  uint32_t crc;
};

// The grid shape is chosen by Encrypt, not by the caller, so a change to the size rule shows up
// here before the CRC does.
TEST_F(CipherKnownValues, EnciphersWholeBlocksAsRecorded) {
  const EncipherCase cases[] = {
      {406782, 81, 81, 2, 0x8F878C8Bu},    {406780, 86, 86, 1, 0x76FD3DBDu},    {406503, 93, 93, 8, 0xF09B6C88u},
      {323454, 94, 93, 13, 0x9BB7CD81u},   {392920, 95, 94, 100, 0xC2D44492u},  {387072, 96, 96, 101, 0xBC0AF80Au},
      {350170, 97, 95, 40, 0x52BDA010u},   {366951, 97, 97, 3, 0x3CB1E4E7u},    {304192, 98, 97, 16, 0xC0A2319Fu},
      {611226, 99, 98, 17, 0xC6198EB4u},   {617463, 99, 99, 7, 0xF935BA35u},    {990000, 100, 100, 200, 0x9BAA978Cu},
      {1143792, 78, 78, 5, 0x696760AEu},   {867328, 88, 88, 11, 0xADB1C7DEu},
  };
  for (const EncipherCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cols << " x " << c.rows << ", key " << c.keyLength);
    std::u16string key;
    for (unsigned i = 0; i < c.keyLength; ++i) key += char16_t('A' + (i * 5 + c.rows) % 26);
    crypto_.SetKey(WString(key));
    const std::vector<BYTE> plain = Pattern(c.length, c.keyLength);
    std::vector<BYTE> enc;
    ASSERT_TRUE(crypto_.Encrypt(plain.data(), plain.size(), enc));
    const size_t cells = size_t(c.cols) * c.rows;
    // Guards the table itself: a length that left the last block partly empty would bring in
    // random filler, and the CRC would differ from run to run. For example, 990000 bytes are 99
    // full grids of 100 x 100.
    ASSERT_EQ(c.length % cells, 0u);
    ASSERT_EQ(enc.size(), 6 + c.length / cells * (2 + cells));
    EXPECT_EQ(U16(enc, 2), c.cols);
    EXPECT_EQ(U16(enc, 4), c.rows);
    EXPECT_EQ(crc32(0, enc.data(), uInt(enc.size())), c.crc);
  }
}

// Data of every length up to two blocks of the largest single-block grid:
// every grid shape the size rule picks for them, last blocks from one byte
// to full, read back whole.
TEST(Cipher, RoundTripsAtEveryGridShape) {
  // Runs under the default key and the settings in force. Length 0 is included, where the vector's
  // data pointer may be null. DecryptWhole is used because it must accept whatever Encrypt writes.
  CCrypto crypto;
  std::vector<BYTE> enc, dec;
  for (size_t length = 0; length < 20000; length += 37) {
    SCOPED_TRACE(length);
    const std::vector<BYTE> plain = Pattern(length, uint32_t(length));
    ASSERT_TRUE(crypto.Encrypt(plain.data(), plain.size(), enc));
    ASSERT_TRUE(crypto.DecryptWhole(enc.data(), enc.size(), dec));
    ASSERT_EQ(dec, plain);
  }
}

// The file size is 6 + blocks * (2 + cols * rows): 10000 bytes in 81 x 62 grids need 2 blocks, so
// 6 + 2 * 5024 = 10054. Empty input has a grid size in its header but no block. 480 bytes would
// just fill 32 x 15, yet the rule gives 32 x 16.
struct SizeCase {
  size_t length;
  unsigned cols, rows, blocks;
  size_t fileSize;
};

TEST(Cipher, GridSizesAndRoundTrips) {
  const SizeCase cases[] = {
      {0, 32, 15, 0, 6},
      {1, 32, 15, 1, 488},
      {450, 32, 15, 1, 488},
      {480, 32, 16, 1, 520},
      {10000, 81, 62, 2, 10054},
      {30000, 97, 78, 4, 30278},
      {1000000, 100, 100, 100, 1000206},
      {1005000, 97, 97, 107, 6 + 107 * (2 + 97 * 97)},
  };
  CCrypto crypto;
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<BYTE> plain = Pattern(c.length, 7), enc, dec;
    ASSERT_TRUE(crypto.Encrypt(plain.data(), plain.size(), enc));
    ASSERT_EQ(enc.size(), c.fileSize);
    EXPECT_EQ(enc[0], 'A');
    EXPECT_EQ(enc[1], 'D');
    EXPECT_EQ(U16(enc, 2), c.cols);
    EXPECT_EQ(U16(enc, 4), c.rows);
    const size_t cells = size_t(c.cols) * c.rows;
    for (unsigned b = 0; b < c.blocks; ++b) {
      // Full grids come first and the last block holds the rest: 10000 bytes give the counts 5022
      // and 4978.
      const size_t expected = b + 1 < c.blocks ? cells : c.length - b * cells;
      ASSERT_EQ(U16(enc, 6 + b * (2 + cells)), expected) << "block " << b;
    }
    ASSERT_TRUE(crypto.Decrypt(enc.data(), enc.size(), dec));
    EXPECT_EQ(dec, plain);
    size_t length = enc.size();
    // Comes last because it replaces the enciphered bytes in enc with the plain ones.
    ASSERT_TRUE(crypto.DecryptWholeInPlace(enc.data(), length));
    EXPECT_EQ(std::vector<BYTE>(enc.begin(), enc.begin() + std::ptrdiff_t(length)), plain);
  }
}

TEST(Cipher, KeysDecideTheOutput) {
  std::vector<BYTE> plain = Pattern(3000), enc, dec;
  CCrypto a, b;
  a.SetKey(u"secret");
  b.SetKey(u"secreT");
  ASSERT_TRUE(a.Encrypt(plain.data(), plain.size(), enc));
  ASSERT_TRUE(b.Decrypt(enc.data(), enc.size(), dec));  // a wrong key does not fail...
  EXPECT_EQ(dec.size(), plain.size());
  EXPECT_NE(dec, plain);  // ...it yields garbage

  // Only the first 100 key bytes count: these passwords differ in unit 55.
  WString longA(u'x', 60), longB(u'x', 60);
  longB.SetAt(55, u'y');
  a.SetKey(longA);
  b.SetKey(longB);
  // Two bytes per unit make 120 key bytes. Unit 55 covers bytes 110 and 111, past the 100 that
  // count, so either password reads the other's data.
  ASSERT_EQ(a.GetKey().size(), 120u);
  ASSERT_TRUE(a.Encrypt(plain.data(), plain.size(), enc));
  ASSERT_TRUE(b.Decrypt(enc.data(), enc.size(), dec));
  EXPECT_EQ(dec, plain);

  // An empty key makes every operation fail.
  a.SetKey(u"");
  EXPECT_FALSE(a.Encrypt(plain.data(), plain.size(), enc));
  EXPECT_FALSE(a.Decrypt(enc.data(), enc.size(), dec));
}

// The same password gives UTF-16 units, low byte first, or Windows-1252 bytes, where the euro sign
// is 0x80. The conversion happens in SetKey: the key keeps its 8-bit form after the query is
// reset.
TEST(Cipher, PasswordBytesFollowTheTitleKind) {
  CCrypto c;
  c.SetKey(u"p\u00e4ss\u20ac");
  EXPECT_EQ(c.GetKey(), (std::vector<BYTE>{'p', 0, 0xE4, 0, 's', 0, 's', 0, 0xAC, 0x20}));
  SetUnicodeTitleQuery(&AnsiTitle);
  c.SetKey(u"p\u00e4ss\u20ac");
  SetUnicodeTitleQuery(nullptr);
  EXPECT_EQ(c.GetKey(), (std::vector<BYTE>{'p', 0xE4, 's', 's', 0x80}));
}

TEST(Cipher, RefusesForeignInput) {
  CCrypto crypto;
  std::vector<BYTE> good, out;
  std::vector<BYTE> plain = Pattern(100);
  ASSERT_TRUE(crypto.Encrypt(plain.data(), plain.size(), good));
  // Changes just the two sides in an otherwise good stream, so a refusal can only come from the
  // range check: 2 to 100 columns and 1 to 100 rows.
  auto withHeader = [&](unsigned cols, unsigned rows) {
    std::vector<BYTE> v = good;
    v[2] = BYTE(cols), v[3] = BYTE(cols >> 8), v[4] = BYTE(rows), v[5] = BYTE(rows >> 8);
    return v;
  };
  const std::vector<BYTE> cases[] = {
      {},
      {'A', 'D', 32, 0, 15},           // fewer than 6 bytes
      {'D', 'A', 32, 0, 15, 0, 0, 0},  // wrong magic
      withHeader(1, 15),
      withHeader(32, 0),
      withHeader(101, 15),
      withHeader(32, 101),
  };
  for (const auto& input : cases) {
    // Starts with three bytes so that the empty result proves a refused call clears the output
    // instead of leaving old data there.
    out.assign(3, 0);
    EXPECT_FALSE(crypto.Decrypt(input.data(), input.size(), out)) << input.size();
    EXPECT_TRUE(out.empty());
  }
}

TEST(Cipher, TruncatedInputKeepsWholeBlocks) {
  CCrypto crypto;
  std::vector<BYTE> plain = Pattern(10000), enc, dec;  // two blocks of 5022 cells
  ASSERT_TRUE(crypto.Encrypt(plain.data(), plain.size(), enc));
  // The stream is 6 + 2 * 5024 bytes. Cuts of 1 to 5000 leave part of the second block, which
  // Decrypt drops entirely even when a single byte is missing; 5024 removes exactly that block.
  for (size_t cut : {size_t(1), size_t(2), size_t(3), size_t(5000), size_t(5024)}) {
    SCOPED_TRACE(cut);
    ASSERT_TRUE(crypto.Decrypt(enc.data(), enc.size() - cut, dec));
    EXPECT_EQ(dec, std::vector<BYTE>(plain.begin(), plain.begin() + 5022));
    // In place as a whole stream is: a cut of the last whole block leaves one.
    std::vector<BYTE> buffer = enc;
    size_t length = enc.size() - cut;
    // The header carries no total length, so a stream that ends on a block boundary counts as
    // whole, and one that ends inside a block does not.
    EXPECT_EQ(crypto.DecryptWholeInPlace(buffer.data(), length), cut == 5024);
  }
}

TEST(Cipher, VerifierIsTheDefaultKey) {
  const std::string word = CurrentCipherSettings().defaultKey;
  ASSERT_EQ(word.size(), 8u);
  const BYTE* w = reinterpret_cast<const BYTE*>(word.data());
  std::string other = word;
  // Flips the case of the last letter, which shows that the comparison reaches the eighth byte and
  // is case-sensitive.
  other[7] ^= 0x20;
  EXPECT_TRUE(CCrypto::IsVerifier(w, 8));
  EXPECT_FALSE(CCrypto::IsVerifier(w, 7));
  EXPECT_FALSE(CCrypto::IsVerifier(reinterpret_cast<const BYTE*>(other.data()), 8));
  std::string longer = word + "x";
  EXPECT_FALSE(CCrypto::IsVerifier(reinterpret_cast<const BYTE*>(longer.data()), 9));
  // A new object's key is the setting's 8-bit bytes, even though SetKey would give two bytes per
  // unit at this point.
  EXPECT_EQ(CCrypto().GetKey(), std::vector<BYTE>(word.begin(), word.end()));
}

TEST(Cipher, OneOperationAtATimeAcrossThreads) {
  std::vector<std::thread> threads;
  // Holds int rather than bool because std::vector<bool> packs its elements, and threads writing
  // neighbouring ones would race. The vector is read only after the joins.
  std::vector<int> ok(4, 0);
  threads.reserve(4);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &ok] {
      CCrypto crypto;
      crypto.SetKey(WString::Format(u"key%d", t));
      // Key, length and data differ per thread, so state mixed up between simultaneous operations
      // would make a round trip fail.
      std::vector<BYTE> plain = Pattern(20000 + size_t(t) * 777, uint32_t(t)), enc, dec;
      bool good = true;
      for (int i = 0; i < 5; ++i)
        good = good && crypto.Encrypt(plain.data(), plain.size(), enc) && crypto.Decrypt(enc.data(), enc.size(), dec) &&
               dec == plain;
      ok[size_t(t)] = good;
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(ok, std::vector<int>(4, 1));
}

class CipherFiles : public ::testing::Test {
 protected:
  fs::path Path(const char* name) const { return profile_.dir() / name; }
  // Names in the folder other than the given ones (left-over temporary files).
  std::vector<std::string> Extra(std::initializer_list<const char*> expected) const {
    std::vector<std::string> extra;
    for (const auto& e : fs::directory_iterator(profile_.dir())) {
      const std::string name = e.path().filename().string();
      // The profile's own settings folder lives beside the test files and is no leftover. Expected
      // names that are absent are not reported.
      if (name == "Ostrabyte") continue;
      bool known = false;
      for (const char* x : expected) known = known || name == x;
      if (!known) extra.push_back(name);
    }
    return extra;
  }
  CipherProfile profile_;
  CCrypto crypto_;
};

TEST_F(CipherFiles, RoundTripThroughFiles) {
  const std::vector<BYTE> plain = Pattern(12345);
  WriteFile(Path("plain"), plain);
  WriteFile(Path("result"), {'o', 'l', 'd'});  // replaced as a whole
  ASSERT_TRUE(crypto_.EncryptFile(W(Path("plain")), W(Path("result"))));
  // The old "result" was made with ordinary permissions; the replacement must be readable and
  // writable by its owner alone.
  EXPECT_EQ(fs::status(Path("result")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(crypto_.DecryptFile(W(Path("result")), W(Path("back"))));
  EXPECT_EQ(ReadFile(Path("back")), plain);
  EXPECT_EQ(fs::status(Path("back")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  WriteFile(Path("empty"), {});
  ASSERT_TRUE(crypto_.EncryptFile(W(Path("empty")), W(Path("empty.enc"))));
  EXPECT_EQ(ReadFile(Path("empty.enc")).size(), 6u);
  ASSERT_TRUE(crypto_.DecryptFile(W(Path("empty.enc")), W(Path("empty.back"))));
  EXPECT_TRUE(ReadFile(Path("empty.back")).empty());
  EXPECT_TRUE(Extra({"plain", "result", "back", "empty", "empty.enc", "empty.back"}).empty());
}

// DecryptFile is stricter than Decrypt: a truncated stream or an overstated count, which Decrypt
// reads as far as it can, must fail here and leave the old target as it was.
TEST_F(CipherFiles, FailuresLeaveTheTargetAlone) {
  const std::vector<BYTE> plain = Pattern(12000), kept = {'k', 'e', 'p', 't'};
  std::vector<BYTE> enc;
  ASSERT_TRUE(crypto_.Encrypt(plain.data(), plain.size(), enc));
  std::vector<BYTE> truncated(enc.begin(), enc.end() - 10);
  std::vector<BYTE> stray = enc;
  stray.push_back(0);
  std::vector<BYTE> overstated = enc;  // first block claims more than a grid
  // Bytes 6 and 7 are the first block's count, which becomes 65535, more than the largest grid of
  // 10000 cells.
  overstated[6] = 0xFF, overstated[7] = 0xFF;
  std::vector<BYTE> foreign = enc;
  foreign[0] = 'X';

  struct Case {
    const char* name;
    std::vector<BYTE> source;
  };
  const Case cases[] = {{"truncated", truncated}, {"stray", stray}, {"overstated", overstated}, {"foreign", foreign}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(Path("source"), c.source);
    WriteFile(Path("target"), kept);
    EXPECT_FALSE(crypto_.DecryptFile(W(Path("source")), W(Path("target"))));
    EXPECT_EQ(ReadFile(Path("target")), kept);
  }
  // Unreadable source (missing, a folder) and unwritable target.
  EXPECT_FALSE(crypto_.EncryptFile(W(Path("missing")), W(Path("target"))));
  EXPECT_FALSE(crypto_.DecryptFile(W(profile_.dir()), W(Path("target"))));
  EXPECT_EQ(ReadFile(Path("target")), kept);
  WriteFile(Path("source"), plain);
  EXPECT_FALSE(crypto_.EncryptFile(W(Path("source")), W(Path("no/such/folder/target"))));
  EXPECT_FALSE(crypto_.EncryptFile(W(Path("source")), W(profile_.dir())));
  // An empty key fails before the target is touched.
  crypto_.SetKey(u"");
  EXPECT_FALSE(crypto_.EncryptFile(W(Path("source")), W(Path("target"))));
  EXPECT_EQ(ReadFile(Path("target")), kept);
  // Failed calls must also clear away temporary files they made next to the target.
  EXPECT_TRUE(Extra({"source", "target"}).empty());
}

// A key is exactly eight letters; filler and xorstep are 0 to 255, decimal or with 0x. Blanks and
// a carriage return around values are ignored, and settings not named keep the base's values.
// Unknown, repeated or wrongly cased names refuse the whole text.
TEST(CipherSettingsText, ParsesOverrides) {
  const CipherSettings base{"Abcdefgh", 1, 2};
  struct Case {
    const char* text;
    bool ok;
    CipherSettings want;
  };
  const Case cases[] = {
      {"", true, base},
      {"# comment\n; comment\n\n", true, base},
      {"key=Qwertyui\r\nfiller = 0xff\n  xorstep\t= 17  \n", true, {"Qwertyui", 0xFF, 17}},
      {"filler=0", true, {"Abcdefgh", 0, 2}},
      {"key=Qwerty1u", false, base},
      {"key=Qwertyu", false, base},
      {"key=Qwertyuio", false, base},
      {"filler=256", false, base},
      {"filler=0x100", false, base},
      {"filler=-1", false, base},
      {"filler=", false, base},
      {"xorstep=0x", false, base},
      {"xorstep=12abc", false, base},
      {"filler=1\nfiller=2", false, base},
      {"colour=1", false, base},
      {"filler 1", false, base},
      {"Key=Qwertyui", false, base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Differs from the base and from each expected result, so the comparison shows whether a
    // refused text left the output untouched and an accepted one set all three values.
    CipherSettings out{"Zzzzzzzz", 9, 9};
    const CipherSettings before = out;
    EXPECT_EQ(ParseCipherSettings(c.text, base, out), c.ok);
    EXPECT_EQ(out, c.ok ? c.want : before);
  }
}

TEST(CipherSettingsFile, OverridesTheBuildValues) {
  const CipherSettings& built = BuiltInCipherSettings();
  EXPECT_EQ(built.defaultKey.size(), 8u);
  std::vector<BYTE> plain = Pattern(2000), enc, dec;
  // Also shields the test from a cipher.conf in the user's real configuration folder.
  CipherProfile none;  // no file: the build values
  EXPECT_EQ(CurrentCipherSettings(), built);
  ASSERT_TRUE(CCrypto().Encrypt(plain.data(), plain.size(), enc));
  {
    CipherProfile bad("key=Overrides\nfiller=1\n");  // 9 letters: ignored whole
    EXPECT_EQ(CurrentCipherSettings(), built);
  }
  {
    CipherProfile other("key = Otherkey\nfiller = 0x11\nxorstep = 0x22\n");
    EXPECT_EQ(CurrentCipherSettings(), (CipherSettings{"Otherkey", 0x11, 0x22}));
    EXPECT_EQ(CCrypto().GetKey(), (std::vector<BYTE>{'O', 't', 'h', 'e', 'r', 'k', 'e', 'y'}));
    EXPECT_TRUE(CCrypto::IsVerifier(reinterpret_cast<const BYTE*>("Otherkey"), 8));
    // The build's key bytes with another filler and step read the build's
    // files as garbage.
    CCrypto same;
    SetUnicodeTitleQuery(&AnsiTitle);
    same.SetKey(WString::FromAscii(built.defaultKey));
    SetUnicodeTitleQuery(nullptr);
    // With equal key bytes, only the filler and the step can account for the garbage below.
    // Decrypt still returns true, as it has no means of noticing wrong settings.
    ASSERT_EQ(same.GetKey(), std::vector<BYTE>(built.defaultKey.begin(), built.defaultKey.end()));
    ASSERT_TRUE(same.Decrypt(enc.data(), enc.size(), dec));
    EXPECT_NE(dec, plain);
  }
  // Leaving the block destroyed the inner profile, which reloaded the settings of the outer, empty
  // one; the data enciphered at the start must be readable again.
  EXPECT_EQ(CurrentCipherSettings(), built);
  ASSERT_TRUE(CCrypto().Decrypt(enc.data(), enc.size(), dec));
  EXPECT_EQ(dec, plain);
}

}  // namespace
