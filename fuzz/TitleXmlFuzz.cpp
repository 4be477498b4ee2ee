// libFuzzer harness for the title XML loader: the input is a title file read
// from its path, as the viewer opens one. An input that starts with
// "<!--protect-->" is instead the body of a protected title: it is
// enciphered with the password that the prompt answers, so the loader
// deciphers and reads it. Messages are answered with "cancel"; a failure is
// reported, never a fault. The nesting measure is checked against what the
// parser builds: it may never say less, and the body text it finds is the
// parser's. A plain title that parses is also read from the document parsed
// whole: its objects must come out as they do when the loader parses them
// one by one.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/TitleObjectMakers.h"
#include "common/Crypto.h"
#include "common/XmlReaders.h"
#include "common/XmlShape.h"
#include "fuzz/FuzzHost.h"
#include "fuzz/FuzzScratch.h"
#include "model/Plate.h"
#include "model/TitleData.h"
#include "objects/QuestionObject.h"
#include "tests/support/TitleTreeLines.h"

namespace {

constexpr std::string_view kProtect = "<!--protect-->";
using fuzz::kPassword;
using fuzz::PasswordHost;

std::string Hex(const std::vector<BYTE>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (BYTE b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out + "xx08";
}

std::string Encipher(std::string_view plain) {
  CCrypto crypto;
  crypto.SetKey(WString(kPassword));
  std::vector<BYTE> out;
  crypto.Encrypt(reinterpret_cast<const BYTE*>(plain.data()), plain.size(), out);
  return Hex(out);
}

int ParsedDepth(const TiXmlDocument& document) {
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> todo{{&document, 0}};
  while (!todo.empty()) {
    auto [node, depth] = todo.back();
    todo.pop_back();
    if (node->ToElement() && depth > deepest) deepest = depth;
    for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling())
      todo.push_back({c, depth + (c->ToElement() ? 1 : 0)});
  }
  return deepest;
}

void CheckShape(std::string_view text) {
  constexpr int kLimit = 256;
  XmlTextProbe probe{"venduletitle", "vexoenc", {}};
  const XmlShape shape = MeasureXmlShape(text, kLimit, kLimit, probe);
  if (shape.depth > kLimit || shape.attributes > kLimit) return;
  TiXmlDocument document;
  XmlParseText(document, text);
  if (ParsedDepth(document) > shape.depth) abort();
  // The body text the loader takes out before parsing is the text node the
  // parser makes there.
  if (probe.text.empty() || document.Error()) return;
  const TiXmlElement* root = document.FirstChildElement("venduletitle");
  const TiXmlElement* body = root ? root->FirstChildElement("vexoenc") : nullptr;
  const TiXmlText* node = body && body->FirstChild() ? body->FirstChild()->ToText() : nullptr;
  if (!node || node->ValueStr() != probe.text) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterTitleObjectMakers(), true);
  (void)registered;
  PasswordHost host;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string file;
  const bool plain = !input.starts_with(kProtect);
  if (!plain) {
    input.remove_prefix(kProtect.size());
    CheckShape(input);
    // The title's verifier is the default key enciphered with the password.
    const std::string key = CurrentCipherSettings().defaultKey;
    SetUnicodeTitle(true);
    file = "<venduletitle vendulefileversion=\"12\"><titledata><currentid>100</currentid><vexoenc>" + Encipher(key) +
           "</vexoenc></titledata><vexoenc>" + Encipher(input) + "</vexoenc></venduletitle>";
  } else {
    CheckShape(input);
    file.assign(input);
  }
  const std::string path =
      fuzz::WriteScratchFile("title.xml", reinterpret_cast<const uint8_t*>(file.data()), file.size());
  {
    CTitleData title;
    title.m_strTitleFolder = WString::FromUtf8(fuzz::ScratchFolder());
    const bool loaded = title.Load(WString::FromUtf8(path));
    // The file's line ends are made line feeds; the text parsed here keeps them.
    if (plain && file.find('\r') == std::string::npos) {
      TiXmlBase::SetCondenseWhiteSpace(false);
      TiXmlDocument document;
      XmlParseText(document, file);
      const XmlShape shape = MeasureXmlShape(file, 256, 256);
      if (!document.Error() && shape.depth <= 256 && shape.attributes <= 256 &&
          document.FirstChildElement("venduletitle")) {
        CTitleData whole;
        whole.m_strTitleFolder = title.m_strTitleFolder;
        if (whole.Load(WString(), &document) != loaded) abort();
        if (loaded &&
            (TitleTreeLines(whole) != TitleTreeLines(title) || whole.m_variables.size() != title.m_variables.size() ||
             whole.m_resources.size() != title.m_resources.size()))
          abort();
      }
    }
  }
  // A title of another version leaves a backup copy beside it.
  fuzz::ClearScratchFolder();
  return 0;
}
