// The keyed block cipher of enciphered title bodies, password verifiers and
// stored result files, and its container format: "AD", u16 columns, u16 rows,
// then blocks of a u16 valid count and one enciphered grid written row by row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/WString.h"
#include "platform/types/Types.h"

// The values every program that exchanges enciphered files must share. They
// are built in (build options VENDULE_CIPHER_KEY, VENDULE_CIPHER_FILLER and
// VENDULE_CIPHER_XOR_STEP) and may be overridden by "cipher.conf" in the
// profile folder.
struct CipherSettings {
  std::string defaultKey;  // 8 ASCII letters; also the password verifier word
  BYTE filler = 0;         // XORed into the repeated key bytes of the working key
  BYTE xorStep = 0;        // step of the running XOR pass
  bool operator==(const CipherSettings&) const = default;
};

// The values built into the program.
const CipherSettings& BuiltInCipherSettings();
// The values in force: the built-in ones, replaced by those of the profile's
// "cipher.conf" when that file exists and is well-formed. Read on first use.
CipherSettings CurrentCipherSettings();
// Reads the profile's "cipher.conf" again (after it changed).
void ReloadCipherSettings();
// Path of the override file: "cipher.conf" in the profile folder.
std::string CipherSettingsPath();
// Parses override text: lines "name = value" with the names "key" (8 ASCII
// letters), "filler" and "xorstep" (0 to 255, decimal or 0x hexadecimal), each
// at most once; blank lines and lines starting with '#' or ';' are skipped.
// Names not given keep the values of `base`. Any other line, name or value
// makes the whole text malformed: answers false and leaves `out` alone.
bool ParseCipherSettings(std::string_view text, const CipherSettings& base, CipherSettings& out);

// SetKey turns a password into UTF-16LE bytes for a Unicode title and into the
// ANSI code page for an 8-bit legacy title. The title document registers the
// question here; without it every title counts as Unicode.
using UnicodeTitleQuery = bool (*)();
void SetUnicodeTitleQuery(UnicodeTitleQuery query);

class CCrypto {
 public:
  // A cipher holding the default key.
  CCrypto();
  virtual ~CCrypto();
  CCrypto(const CCrypto&) = default;
  CCrypto& operator=(const CCrypto&) = default;

  // The key becomes the password's bytes (see SetUnicodeTitleQuery). An empty
  // password leaves an empty key, with which every operation fails.
  void SetKey(const WString& password);
  const std::vector<BYTE>& GetKey() const { return m_key; }

  // `out` always receives a fresh buffer holding exactly the output bytes.
  // Decrypt: false for fewer than 6 bytes, a foreign header or an empty key;
  // a block cut short at the end is dropped and the earlier blocks are kept.
  virtual bool Decrypt(const BYTE* data, size_t length, std::vector<BYTE>& out);
  // DecryptWhole: as Decrypt, and false unless the data is one whole cipher
  // stream (every block complete and its count in range), as DecryptFile
  // demands of a file.
  bool DecryptWhole(const BYTE* data, size_t length, std::vector<BYTE>& out);
  // DecryptWhole in place: the plain bytes replace the first bytes of `data`
  // and `length` becomes their count. On false the buffer's content is lost.
  bool DecryptWholeInPlace(BYTE* data, size_t& length);
  // Encrypt: false only for an empty key.
  virtual bool Encrypt(const BYTE* data, size_t length, std::vector<BYTE>& out);

  // Whole-file forms (paths in the title's form, mapped by the platform's
  // path rules). True only when the source was read completely, the
  // operation succeeded (for deciphering: the file is one whole cipher
  // stream) and the target was written completely. The target is written to a
  // temporary file beside it (mode 0600) and renamed over it at the end, so a
  // failure leaves an existing target as it was.
  bool DecryptFile(const WString& source, const WString& target);
  bool EncryptFile(const WString& source, const WString& target);

  // True when the bytes are exactly the default key's 8 bytes.
  static bool IsVerifier(const BYTE* data, size_t length);

 private:
  enum class Outcome { Refused, Whole, Damaged };
  Outcome Decipher(const BYTE* data, size_t length, std::vector<BYTE>& out);
  // Writes the plain bytes to `out`, which has room for `length` bytes and
  // may be `data` itself: no block's bytes are written past where that block
  // was read. `produced` receives their count.
  Outcome DecipherInto(const BYTE* data, size_t length, BYTE* out, size_t& produced);

  std::vector<BYTE> m_key;
};
