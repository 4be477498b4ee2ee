// libFuzzer harness for what a server's answer feeds the program: header
// lines read one by one (Content-Type, login challenges and their realm), then
// the body decoded by the charset the Content-Type names. Nothing may crash,
// the realm is a part of its challenge, and the text has at most two UTF-16
// units per byte of the body.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net/Http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  net::AnswerHeaders headers;
  const int lines = in.ConsumeIntegralInRange(0, 64);
  for (int i = 0; i < lines; ++i) {
    std::string line = in.ConsumeRandomLengthString(4096);
    if (in.ConsumeBool()) line += "\r\n";
    net::ReadAnswerHeaderLine(line, &headers);
  }
  for (const std::string* challenge : {&headers.authenticate, &headers.proxyAuthenticate}) {
    const std::string realm = net::RealmOf(*challenge);
    if (challenge->find(realm) == std::string::npos) __builtin_trap();
  }
  const std::string body = in.ConsumeRemainingBytesAsString();
  const std::u16string text = net::DecodeBody(body, headers.contentType);
  if (text.size() > body.size() * 2) __builtin_trap();
  const std::string charset = net::CharsetOf(headers.contentType);
  if (charset.size() > headers.contentType.size()) __builtin_trap();
  return 0;
}
