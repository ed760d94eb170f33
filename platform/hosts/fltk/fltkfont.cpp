// The FLTK host's dialog font: the face and size dialogs show their texts in, and the base
// units that lay their templates out.
#include "fltkhost.h"

#include "fltkviews.h"
#include "fwres.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/fl_draw.H>

namespace
{

constexpr Fl_Font DIALOG_FACE = FL_HELVETICA; // FLTK's sans face
constexpr int SMALLEST_SIZE = 8;
// Insets of the texts inside their controls, as the views draw them.
constexpr int BUTTON_INSET = 3;     // each side of a push button's label
constexpr int CHECK_BOX_ROOM = 6;   // beside the box of a check box or radio button
constexpr int GROUP_TITLE_ROOM = 8; // each side of a group box's title

bool shows(const DialogItemTemplate& item)
{
    return item.kind == FwControl::staticText || item.kind == FwControl::button;
}

bool allFit(int points, const FltkDialogFont& font)
{
    for (const DialogTemplate* t : fwDialogTemplates())
    {
        if (t->fontSize != points)
            continue;
        for (const DialogItemTemplate& item : t->items)
        {
            if (shows(item) && !fltkTextRoom(item, font).fits())
                return false;
        }
    }
    return true;
}

} // namespace

std::string fltkShownText(const std::string& text)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '&' && i + 1 < text.size())
            ++i; // "&x" underlines x; "&&" is one '&'
        shown += text[i];
    }
    const size_t end = shown.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : shown.substr(0, end + 1);
}

FwBaseUnits fltkBaseUnits(int face, int size)
{
    fl_font(face, size);
    const int letters =
        static_cast<int>(fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 0.5);
    return FwBaseUnits{(letters / 26 + 1) / 2, fl_height()};
}

FltkDialogFont fltkDialogFont(int points)
{
    const int nominal = fltkPixelsOfPoints(points > 0 ? points : 8);
    FltkDialogFont font{DIALOG_FACE, nominal, fltkBaseUnits(DIALOG_FACE, nominal)};
    for (int size = nominal; size >= SMALLEST_SIZE; --size)
    {
        font.size = size;
        font.units = fltkBaseUnits(DIALOG_FACE, size);
        if (allFit(points, font))
            return font;
    }
    // Nothing fits: the smallest size, which cuts the least.
    return font;
}

FltkTextRoom fltkTextRoom(const DialogItemTemplate& item, const FltkDialogFont& font)
{
    const RECT r = fwTemplateRect(item.x, item.y, item.cx, item.cy, font.units);
    FltkTextRoom room;
    room.roomWidth = r.right - r.left;
    room.roomHeight = r.bottom - r.top;
    const std::string text = fltkShownText(item.text);
    if (text.empty())
        return room;
    fl_font(font.face, font.size);
    room.needWidth = static_cast<int>(fl_width(text.c_str()) + 0.999);
    room.needHeight = fl_height();
    if (item.kind != FwControl::button)
        return room;
    switch (item.style & BS_TYPEMASK)
    {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        room.needWidth += font.size + CHECK_BOX_ROOM;
        break;
    case BS_GROUPBOX:
        room.needWidth += 2 * GROUP_TITLE_ROOM;
        break;
    default:
        room.needWidth += 2 * BUTTON_INSET;
        break;
    }
    return room;
}
