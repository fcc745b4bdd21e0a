// CoreGui: the real GUI on a small set of pages, for tests of the game core and its states: the
// pages the states name ("startup", "mainmenu", "loading", "loading2", "score", "credits", the
// video pages, "sp_ingame", the message pages ...), each an empty page, the message pages with
// their text and buttons, and a text library whose texts of the given ids read "#<id>".
#pragma once

#include <initializer_list>
#include <string>

#include "support/GuiFixture.h"

namespace tvk::test {

class CoreGui : public GuiFixture {
public:
    explicit CoreGui(std::initializer_list<uint32_t> text_ids = {});
    ~CoreGui();

    bool Visible(const char* page) const;
    bool Current(const char* page) const;
    // The page that going back from `page` shows ("" for none).
    std::string Back(const char* page) const;
    // The top message box: its text and its visible buttons ("#4711 accept"); "" when none is open.
    std::string Message() const;
};

}  // namespace tvk::test
