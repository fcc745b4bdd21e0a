// OwnedText.h: the owned copies of texts that items and the catalogue keep (names, paths).
#pragma once

#include <cstring>
#include <memory>

namespace tvk::weapons {

// A copy of the text; null for null.
inline std::unique_ptr<char[]> CopyOwnedText(const char* text)
{
    if (!text) return nullptr;
    std::unique_ptr<char[]> copy(new char[std::strlen(text) + 1]);
    std::strcpy(copy.get(), text);
    return copy;
}

}  // namespace tvk::weapons
