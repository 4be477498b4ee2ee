// XML text that ends inside a UTF-8 sequence: the parser steps over a whole
// sequence at once and, given the text in place, reads past its terminator.
// The text here ends right before an unreadable page, so any such read faults.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "common/XmlReaders.h"

namespace {

class GuardedText {
 public:
  // Puts the text and a NUL at the very end of a readable page.
  explicit GuardedText(std::string_view text) {
    page_ = size_t(sysconf(_SC_PAGESIZE));
    mem_ = static_cast<char*>(mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (mem_ == MAP_FAILED || mprotect(mem_ + page_, page_, PROT_NONE) != 0) std::abort();
    char* at = mem_ + page_ - text.size() - 1;
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\0';
    view_ = std::string_view(at, text.size());
  }
  ~GuardedText() { munmap(mem_, 2 * page_); }
  std::string_view view() const { return view_; }

 private:
  size_t page_ = 0;
  char* mem_ = nullptr;
  std::string_view view_;
};

TEST(XmlParseText, TextEndingInsideACharacterIsAnErrorWithoutReadingPastIt) {
  struct Case {
    const char* text;
    bool error;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF<a>\xE8", true},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a b=\"\xF0\x9F", true},
      {"\xEF\xBB\xBF<a>\xC3\xA9</a>", false},
  };
  for (const Case& c : cases) {
    GuardedText text(c.text);
    TiXmlDocument doc;
    XmlParseText(doc, text.view());
    EXPECT_EQ(doc.Error(), c.error) << c.text;
  }
}

}  // namespace
