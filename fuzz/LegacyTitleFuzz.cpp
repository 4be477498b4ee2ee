// libFuzzer harness for the binary title loader: the input is a binary title
// read from memory, as a title packaged in the program file is. An input
// that starts with "!" is instead the chunk sequence of a protected title:
// the harness puts magic, version and a settings chunk with a verifier
// before it and enciphers it with the password that the prompt answers, so
// the loader deciphers and reads it. Messages are answered with "cancel"; a
// failure is reported, never a fault. The loaded tree is then queried.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "actions/TitleObjectMakers.h"
#include "common/BinaryFile.h"
#include "common/Crypto.h"
#include "fuzz/FuzzHost.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/CWObject.h"
#include "objects/QuestionObject.h"

namespace {

using fuzz::kPassword;
using fuzz::PasswordHost;

void U32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

std::vector<uint8_t> Encipher(const uint8_t* data, size_t size) {
  CCrypto crypto;
  crypto.SetKey(WString(kPassword));
  std::vector<BYTE> out;
  crypto.Encrypt(data, size, out);
  return out;
}

std::vector<uint8_t> ProtectedTitle(const uint8_t* chunks, size_t size) {
  SetUnicodeTitle(false);
  SetUnicodeTitleQuery(&IsUnicodeTitle);
  const std::string key = CurrentCipherSettings().defaultKey;
  const std::vector<uint8_t> verifier = Encipher(reinterpret_cast<const uint8_t*>(key.data()), key.size());
  std::vector<uint8_t> file = {'Q', 'Z', 'T'};
  U32(file, 12);
  std::vector<uint8_t> glbl;
  U32(glbl, 100);
  U32(glbl, 0x4);  // an enciphered verifier follows
  U32(glbl, 0);
  U32(glbl, 0);  // empty text
  U32(glbl, uint32_t(verifier.size()));
  glbl.insert(glbl.end(), verifier.begin(), verifier.end());
  U32(glbl, 0);
  file.insert(file.end(), {'G', 'L', 'B', 'L'});
  U32(file, uint32_t(glbl.size()));
  file.insert(file.end(), glbl.begin(), glbl.end());
  const std::vector<uint8_t> body = Encipher(chunks, size);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterTitleObjectMakers(), true);
  (void)registered;
  PasswordHost host;
  std::vector<uint8_t> bytes;
  if (size > 0 && data[0] == '!') bytes = ProtectedTitle(data + 1, size - 1);
  else bytes.assign(data, data + size);
  CTitleData title;
  CBinaryFile file(std::span<const uint8_t>(bytes.data(), bytes.size()));
  if (title.IsBinaryTitleFile(WString(), &file)) title.LoadBinary(WString(), &file);
  // The loaded tree answers the runtime's queries: every page of the page
  // list is in the tree and found by its id, every object's parent holds it,
  // and resources the objects point at are the title's.
  if (CPlate* root = title.m_pRoot) {
    title.m_pageList.clear();
    title.GetPageList(nullptr, nullptr, 1, false);
    for (CBaseObject* page : title.m_pageList)
      if (!title.FindObjectById(page->GetId())) __builtin_trap();
    std::vector<CBaseObject*> todo{root};
    while (!todo.empty()) {
      CBaseObject* o = todo.back();
      todo.pop_back();
      for (CBaseObject* c : o->GetChildren()) {
        if (c->GetParent() != o) __builtin_trap();
        todo.push_back(c);
      }
      if (auto* content = dynamic_cast<CCWObject*>(o)) {
        CRes* res = content->m_pRes;
        if (IsRealPointer(res) && !title.IsKnownResource(res, false)) __builtin_trap();
      }
    }
    (void)root->FindFirstPage();
  }
  return 0;
}
