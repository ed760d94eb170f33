// Menus: a window's menu bar built from a menu resource, and the system menu of a window with
// WS_SYSMENU, to which a program may append items. Choosing an item sends its id: WM_COMMAND
// from the menu bar, WM_SYSCOMMAND from the system menu.
#pragma once

#include "fwdefs.h"
#include "fwstring.h"

#include <memory>
#include <string>
#include <vector>

struct MenuTemplate;
struct MenuItemTemplate;

class CMenu
{
public:
    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // Builds the menu of a menu resource; FALSE when there is none with that id.
    [[nodiscard]] BOOL LoadMenu(UINT id);
    // Appends an item: MF_SEPARATOR, or MF_STRING with its id and text.
    BOOL AppendMenu(UINT flags, UINT_PTR idNewItem = 0, LPCTSTR text = nullptr);
    // Enables or greys an item (MF_BYCOMMAND searches popups); the previous state, or
    // 0xFFFFFFFF when there is no such item.
    UINT EnableMenuItem(UINT idOrPosition, UINT enable);

    int GetMenuItemCount() const;
    // The id at a position: 0 for a separator, 0xFFFFFFFF for a popup or a bad position.
    UINT GetMenuItemID(int position) const;
    int GetMenuString(UINT idOrPosition, CString& text, UINT flags) const;
    UINT GetMenuState(UINT idOrPosition, UINT flags) const;
    CMenu* GetSubMenu(int position) const;

    // True when an enabled command item with that id exists here or in a popup.
    bool hasEnabledCommand(UINT id) const;

private:
    struct Item
    {
        std::string text;
        UINT id = 0;
        UINT flags = 0;
        std::unique_ptr<CMenu> popup;
    };

    void appendTemplate(const std::vector<MenuItemTemplate>& items);
    const Item* find(UINT idOrPosition, UINT flags) const;
    Item* find(UINT idOrPosition, UINT flags);

    std::vector<Item> m_items;
};
