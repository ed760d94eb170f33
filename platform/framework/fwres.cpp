// The resource registry.
#include "fwres.h"

#include <map>

namespace
{

struct Resources
{
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, MenuTemplate> menus;
    std::map<UINT, std::string> strings;
    std::map<UINT, COLORREF> icons;
};

Resources& resources()
{
    // Created on first use and shared by every function here; fwClearResources resets it in place.
    static Resources r;
    return r;
}

} // namespace

void fwAddDialogTemplate(const DialogTemplate& dialog)
{
    resources().dialogs.insert_or_assign(dialog.id, dialog);
}

void fwAddMenuTemplate(const MenuTemplate& menu)
{
    resources().menus.insert_or_assign(menu.id, menu);
}

void fwAddString(UINT id, const char* text)
{
    resources().strings.insert_or_assign(id, std::string(text ? text : ""));
}

void fwAddIcon(UINT id, COLORREF color)
{
    resources().icons.insert_or_assign(id, color);
}

void fwClearResources()
{
    resources() = Resources{};
}

const DialogTemplate* fwFindDialogTemplate(UINT id)
{
    auto it = resources().dialogs.find(id);
    // The pointer addresses the map's entry, so it stays valid while other ids are registered but
    // not across fwClearResources.
    return it == resources().dialogs.end() ? nullptr : &it->second;
}

const MenuTemplate* fwFindMenuTemplate(UINT id)
{
    auto it = resources().menus.find(id);
    return it == resources().menus.end() ? nullptr : &it->second;
}

const char* fwFindString(UINT id)
{
    auto it = resources().strings.find(id);
    return it == resources().strings.end() ? nullptr : it->second.c_str();
}

bool fwFindIcon(UINT id, COLORREF* color)
{
    auto it = resources().icons.find(id);
    if (it == resources().icons.end())
        return false;
    // A null color pointer only tests whether the icon exists.
    if (color)
        *color = it->second;
    return true;
}

std::vector<const DialogTemplate*> fwDialogTemplates()
{
    std::vector<const DialogTemplate*> all;
    // The map keeps ids sorted, so templates come in ascending id order.
    for (const auto& [id, dialog] : resources().dialogs)
        all.push_back(&dialog);
    return all;
}

RECT fwTemplateRect(int x, int y, int cx, int cy, FwBaseUnits units)
{
    RECT r;
    // Position and size are converted separately, each truncated. With units 6 by 13, x 10, y 8,
    // cx 50 and cy 14 give left 15, top 13, right 90 and bottom 35, since 14 * 13 / 8 truncates to
    // 22.
    r.left = x * units.x / 4;
    r.top = y * units.y / 8;
    r.right = r.left + cx * units.x / 4;
    r.bottom = r.top + cy * units.y / 8;
    return r;
}
