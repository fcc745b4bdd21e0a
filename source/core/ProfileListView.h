// ProfileListView.h: the profile page of the menus, as the profile manager fills it.
//
// The GUI installs a view when its page "profile" is loaded; the profile manager lists the
// profiles on it (the table "profiles_table", the text "$current_profile", the buttons "BACK",
// "select_profile", "create_profile" and "delete_profile") and shows its messages through it.
// Without a view installed there is no page: the list answers -100 and messages go nowhere.
#pragma once

#include "base/Types.h"

namespace tvk {

class ProfileListView {
public:
    virtual ~ProfileListView() = default;

    // Whether the page "profile" and its table "profiles_table" exist.
    virtual bool HasProfileTable() = 0;
    virtual void ShowButton(const char* button, bool show) = 0;
    // Sets a button's "position" attribute (texts such as "45,135b").
    virtual void SetButtonPosition(const char* button, const char* position) = 0;
    virtual void ResetTable() = 0;
    // A row whose value is the profile number, showing the name.
    virtual void PushRow(uint32_t value, const wchar16* name) = 0;
    virtual void SetCurrentProfileText(const wchar16* text) = 0;
    // Selects a row (-1 for none) and redraws the table.
    virtual void SelectRowAndUpdate(int row) = 0;
    // An error message box with a plain text.
    virtual void ShowErrorMessage(const char* text) = 0;
};

void SetProfileListView(ProfileListView* view);
// Null when no view is installed.
ProfileListView* GetProfileListView();

}  // namespace tvk
