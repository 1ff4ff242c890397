#include "com_object.hpp"

#include <cstdio>

#include "text.hpp"

namespace standin {

std::string iid_text(REFIID iid) {
  wchar_t text[40] = {};
  StringFromGUID2(iid, text, 40);
  return utf8(text);
}

std::string hresult_text(HRESULT result) {
  char text[16] = {};
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
  return text;
}

}  // namespace standin
