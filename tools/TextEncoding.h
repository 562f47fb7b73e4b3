#pragma once
// Text as the generated file stores it: XML-escaped, and in the encoding the
// chosen fault asks for.

#include <string>
#include <string_view>

std::string XmlEscape(std::string_view text);
// UTF-8 to Windows-1252; characters it lacks become '?'.
std::string Utf8ToWindows1252(std::string_view utf8);
// UTF-8 bytes read as Windows-1252 and written out again as UTF-8: "ö" -> "Ã¶".
std::string Mojibake(std::string_view utf8);
