// Menus.
#include "fwmenu.h"

#include "fwres.h"

BOOL CMenu::LoadMenu(UINT id)
{
    // A failed lookup returns before clearing, so the menu keeps its items; a successful load
    // replaces them all.
    const MenuTemplate* menu = fwFindMenuTemplate(id);
    if (!menu)
        return FALSE;
    m_items.clear();
    appendTemplate(menu->items);
    return TRUE;
}

void CMenu::appendTemplate(const std::vector<MenuItemTemplate>& items)
{
    for (const MenuItemTemplate& t : items)
    {
        Item item;
        item.text = t.text;
        item.id = t.id;
        item.flags = t.flags;
        // A template's popup list is built recursively, and only for items flagged MF_POPUP.
        if (t.flags & MF_POPUP)
        {
            item.popup = std::make_unique<CMenu>();
            item.popup->appendTemplate(t.popup);
        }
        m_items.push_back(std::move(item));
    }
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idNewItem, LPCTSTR text)
{
    Item item;
    item.flags = flags;
    // A separator keeps id 0 and empty text whatever is passed.
    if (!(flags & MF_SEPARATOR))
    {
        item.id = static_cast<UINT>(idNewItem);
        item.text = text ? text : "";
    }
    m_items.push_back(std::move(item));
    return TRUE;
}

const CMenu::Item* CMenu::find(UINT idOrPosition, UINT flags) const
{
    // By position, only this menu's own items count. By command, the search is depth first: each
    // submenu is searched in place of matching its entry, separators are skipped, and the first
    // match wins.
    if (flags & MF_BYPOSITION)
        return idOrPosition < m_items.size() ? &m_items[idOrPosition] : nullptr;
    for (const Item& item : m_items)
    {
        if (item.popup)
        {
            if (const Item* inner = item.popup->find(idOrPosition, flags))
                return inner;
        }
        else if (!(item.flags & MF_SEPARATOR) && item.id == idOrPosition)
            return &item;
    }
    return nullptr;
}

CMenu::Item* CMenu::find(UINT idOrPosition, UINT flags)
{
    return const_cast<Item*>(static_cast<const CMenu*>(this)->find(idOrPosition, flags));
}

UINT CMenu::EnableMenuItem(UINT idOrPosition, UINT enable)
{
    // The same flags choose position or command and give the new state. Only the grey and disable
    // bits are copied, so MF_BYCOMMAND | MF_GRAYED greys the item, and flags with neither bit
    // clear both.
    Item* item = find(idOrPosition, enable);
    if (!item)
        return 0xFFFFFFFFu;
    const UINT previous = item->flags & (MF_GRAYED | MF_DISABLED);
    item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

int CMenu::GetMenuItemCount() const
{
    return static_cast<int>(m_items.size());
}

UINT CMenu::GetMenuItemID(int position) const
{
    if (position < 0 || position >= GetMenuItemCount())
        return 0xFFFFFFFFu;
    const Item& item = m_items[static_cast<size_t>(position)];
    if (item.popup)
        return 0xFFFFFFFFu;
    return item.id;
}

int CMenu::GetMenuString(UINT idOrPosition, CString& text, UINT flags) const
{
    const Item* item = find(idOrPosition, flags);
    // A missing item gives empty text and length 0.
    text = item ? item->text.c_str() : "";
    return text.GetLength();
}

UINT CMenu::GetMenuState(UINT idOrPosition, UINT flags) const
{
    const Item* item = find(idOrPosition, flags);
    // The whole flag word comes back, MF_POPUP and MF_CHECKED included.
    return item ? item->flags : 0xFFFFFFFFu;
}

CMenu* CMenu::GetSubMenu(int position) const
{
    if (position < 0 || position >= GetMenuItemCount())
        return nullptr;
    return m_items[static_cast<size_t>(position)].popup.get();
}

bool CMenu::hasEnabledCommand(UINT id) const
{
    const Item* item = find(id, MF_BYCOMMAND);
    return item && !(item->flags & (MF_GRAYED | MF_DISABLED));
}
