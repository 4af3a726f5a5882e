/*
 * Brings page bytes to UTF-8 for the parser. The two single-byte code pages go through iconv, and
 * any other number takes the UTF-8 repair path.
 */
#include "page/code_page.h"

#include "page/iconv_handle.h"
#include "page/utf8.h"

namespace tvsched {

namespace {

void DecodeSingleByte(IconvHandle& converter, std::string_view bytes, std::string& utf8) {
  std::size_t pos = 0;
  // Each round converts up to a byte that iconv refuses, then replaces that one and goes on. For
  // "A", 0x98, "B" in CP1251 this gives "A", U+FFFD, "B".
  while (pos < bytes.size()) {
    pos += converter.ConvertAppend(bytes.substr(pos), utf8);
    if (pos < bytes.size()) {  // a byte the code page leaves undefined
      AppendUtf8(kReplacementCharacter, utf8);
      ++pos;
    }
  }
}

}  // namespace

bool DecodesUnchanged(std::string_view bytes, int codePage) {
  return codePage != kCodePageAnsi && codePage != kCodePageOem &&
         ValidUtf8Prefix(bytes) == bytes.size();
}

void DecodePage(std::string_view bytes, int codePage, std::string& utf8) {
  if (codePage == kCodePageAnsi) {
    // One converter per thread, since an iconv descriptor must not be used by two threads at once;
    // it is opened on first use.
    thread_local IconvHandle converter("UTF-8", "CP1251");
    DecodeSingleByte(converter, bytes, utf8);
  } else if (codePage == kCodePageOem) {
    thread_local IconvHandle converter("UTF-8", "CP866");
    DecodeSingleByte(converter, bytes, utf8);
  } else {
    AppendRepairedUtf8(bytes, utf8);
  }
}

}  // namespace tvsched
