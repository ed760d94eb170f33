// The FLTK host's control widgets: each mirrors a control's state and turns clicks and keys
// into the framework's user actions, which decide what really happens (a check box toggles,
// a scroll bar moves, an edit takes a character) and tell the widget back through its sync.
#include "fltkviews.h"

#include "fltkhost.h"

#include "fwctrl.h"
#include "fwstring.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace
{

// Lists reserve this width for each scroll bar: placeBars takes it off the item area's width or
// height for each bar it shows, and draw fills the corner where both meet.
constexpr int SCROLL_BAR_SIZE = FW_SCROLL_BAR_SIZE; // the width of a list's scroll bars
constexpr int TEXT_INSET = 2;                       // pixels between a list's line and its edges
constexpr int TEXT_STEP = 8;                        // pixels a click on a sideways arrow scrolls
// RepeatingWidget acts once on the press, waits this long, then repeats every REPEAT_NEXT seconds
// for as long as a mouse button stays down.
constexpr double REPEAT_FIRST = 0.4;                // seconds before a held arrow repeats
constexpr double REPEAT_NEXT = 0.08;
// Seconds between two presses of an arrow key that still count as the key held down: the
// keyboard's first repeat comes after about 0.66 s and the next ones much faster.
constexpr double KEY_REPEAT_GAP = 0.7;

// The framework's current text of a control, read through GetWindowText and returned as a
// std::string for comparison with FLTK's labels.
std::string textOf(CWnd& window)
{
    CString text;
    window.GetWindowText(text);
    return text.str();
}

// Widgets drawn without a box of their own show the dialog behind them: their window redraws
// that area, background first.
void damageArea(Fl_Widget* w)
{
    // A widget not yet placed in a window has nothing to damage. Otherwise the window's own
    // rectangle for the widget is damaged, so the dialog background is drawn before the widget.
    if (Fl_Window* window = w->window())
        window->damage(FL_DAMAGE_ALL, w->x(), w->y(), w->w(), w->h());
}

// Returns early when the label already matches, so a sync that changes nothing schedules no
// redraw. copy_label gives the widget its own copy, so the temporary string may go.
void setLabel(Fl_Widget* w, const std::string& text)
{
    if (w->label() && text == w->label())
        return;
    w->copy_label(text.c_str());
    damageArea(w);
}

// ---- Buttons ---------------------------------------------------------------------------------

template <class Widget> class ButtonView : public Widget, public FltkView
{
public:
    // Widget is Fl_Button, Fl_Check_Button or Fl_Round_Button, as fltkMakeView picks by style.
    // FL_WHEN_RELEASE calls clicked only when the mouse is released over the button.
    ButtonView(CWnd& window, int x, int y, int w, int h, int fontSize)
        : Widget(x, y, w, h), FltkView(window.m_hWnd)
    {
        this->labelsize(fontSize);
        this->callback(clicked, nullptr);
        this->when(FL_WHEN_RELEASE);
    }

    Fl_Widget* widget() override { return this; }

    // Push buttons carry no check, so only check boxes and radio buttons take GetCheck. The value
    // is compared first so an unchanged check is not set again.
    void sync(CWnd& window) override
    {
        setLabel(this, textOf(window));
        if (auto* button = dynamic_cast<CButton*>(&window))
        {
            const DWORD type = window.GetStyle() & BS_TYPEMASK;
            if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON &&
                this->value() != (button->GetCheck() == BST_CHECKED))
                this->value(button->GetCheck() == BST_CHECKED);
            // The default push button wears a darker frame, as the dialog's Enter target.
            if (type == BS_DEFPUSHBUTTON)
                this->box(FL_UP_BOX), this->labelfont(FL_HELVETICA_BOLD);
        }
    }

    // On taking the FLTK focus, the framework's control is told it has the focus too. The event
    // then goes on to the widget's own handling.
    int handle(int event) override
    {
        if (event == FL_FOCUS)
        {
            if (CWnd* o = object())
                o->SetFocus();
        }
        return Widget::handle(event);
    }

private:
    // fwClick may run handlers that end the dialog and delete this widget. The tracker shows
    // whether it still exists, and object() is checked for null again before the widget syncs to
    // what the framework decided.
    static void clicked(Fl_Widget* w, void*)
    {
        auto* self = dynamic_cast<ButtonView*>(w);
        CWnd* o = self ? self->object() : nullptr;
        if (!o)
            return;
        Fl_Widget_Tracker alive(w);
        (void)fwClick(*o);
        // The framework decides the check: a plain check box keeps its own.
        if (alive.exists() && (o = self->object()) != nullptr)
            self->sync(*o);
    }
};

// A frame with its title on the top edge. It takes no clicks: they reach the controls inside.
class GroupBoxView : public Fl_Widget, public FltkView
{
public:
    // The title's font size is set here; the text comes from sync.
    GroupBoxView(CWnd& window, int x, int y, int w, int h, int fontSize)
        : Fl_Widget(x, y, w, h), FltkView(window.m_hWnd)
    {
        labelsize(fontSize);
    }
    Fl_Widget* widget() override { return this; }
    void sync(CWnd& window) override { setLabel(this, textOf(window)); }
    // Returning 0 leaves every event unclaimed, so a click inside the frame reaches the control
    // widgets there.
    int handle(int) override { return 0; }

    // The frame's top edge runs through the middle of the title line: a 12-pixel title puts it 6
    // pixels down. A band in the window's colour is filled behind the title to blank the frame
    // there, and the title is drawn 8 pixels in, the room per side fltkTextRoom allows for group
    // titles.
    void draw() override
    {
        const int top = y() + labelsize() / 2;
        fl_draw_box(FL_ENGRAVED_FRAME, x(), top, w(), h() - (top - y()), color());
        if (!label() || !*label())
            return;
        fl_font(labelfont(), labelsize());
        int lw = 0, lh = 0;
        fl_measure(label(), lw, lh);
        Fl_Window* window = this->window();
        fl_color(window ? window->color() : color());
        fl_rectf(x() + 6, y(), lw + 4, labelsize() + 2);
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        fl_draw(label(), x() + 8, y(), lw, labelsize() + 2, FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    }
};

// ---- Static text -----------------------------------------------------------------------------

// Trailing blanks are not shown (a line break would drop them). A left-aligned text of one
// word longer than its rectangle runs on to the right over the dialog, as far as the dialog
// goes, instead of being cut: a count such as "1000" stays readable beside its label. A static
// the program took over may paint itself (a colour swatch): its framebuffer is shown beneath
// the text.
class StaticView : public Fl_Widget, public FltkView
{
public:
    // The framework's alignment bits choose the horizontal alignment: centred, right, or left for
    // any other value. Text wraps from the top of the rectangle.
    StaticView(CWnd& window, int x, int y, int w, int h, int fontSize)
        : Fl_Widget(x, y, w, h), FltkView(window.m_hWnd), m_pixels(window.m_hWnd)
    {
        labelsize(fontSize);
        const DWORD style = window.GetStyle() & 0x3;
        m_left = style != SS_CENTER && style != SS_RIGHT;
        const Fl_Align across = style == SS_CENTER  ? FL_ALIGN_CENTER
                                : style == SS_RIGHT ? FL_ALIGN_RIGHT
                                                    : FL_ALIGN_LEFT;
        align(across | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_CLIP);
    }
    Fl_Widget* widget() override { return this; }
    // The run-on area is damaged both before and after the label changes: the old label's overflow
    // must be painted over, and the new one's drawn.
    void sync(CWnd& window) override
    {
        const std::string text = fltkShownText(textOf(window));
        if (label() && text == label())
            return;
        damageRunOn();
        copy_label(text.c_str());
        damageArea(this);
        damageRunOn();
    }
    int handle(int) override { return 0; }
    // The changed rectangle is relative to the framebuffer, so it is offset by the widget's
    // position. Statics the program has not taken over have no pixels to refresh.
    void refreshPixels() override
    {
        RECT r{};
        if (paintsItself() && m_pixels.refresh(&r))
            damage(FL_DAMAGE_ALL, x() + r.left, y() + r.top, r.right - r.left, r.bottom - r.top);
    }
    unsigned framebufferDraws() const override { return m_pixels.draws(); }
    // From the rectangle's very edge, as the platform's statics draw: FLTK's own label drawing
    // would take 3 pixels off each side.
    void draw() override
    {
        // The framebuffer is drawn first and clipped to the rectangle, so the text then lies over
        // it.
        if (paintsItself())
        {
            fl_push_clip(x(), y(), w(), h());
            m_pixels.draw(x(), y());
            fl_pop_clip();
        }
        if (!label() || !*label())
            return;
        fl_font(labelfont(), labelsize());
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        // A run-on word is drawn without a clip, up to the window's right edge.
        if (runsOn())
        {
            fl_draw(label(), x(), y(), runOnWidth(), h(),
                    FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE);
            return;
        }
        fl_push_clip(x(), y(), w(), h());
        // The clip is already pushed, so FLTK's clip flag is taken off the alignment.
        fl_draw(label(), x(), y(), w(), h(), align() & ~FL_ALIGN_CLIP);
        fl_pop_clip();
    }

private:
    // Only a static that fwTakenOver reports as taken over shows a framebuffer.
    bool paintsItself() const
    {
        const CWnd* o = object();
        return o && fwTakenOver(*o);
    }
    // Only left-aligned one-word labels run on: "1000" measuring 30 pixels in a 20-pixel rectangle
    // runs on, while "one thousand" wraps inside the rectangle instead.
    bool runsOn() const
    {
        if (!m_left || !label() || std::strchr(label(), ' '))
            return false;
        fl_font(labelfont(), labelsize());
        return fl_width(label()) > w();
    }
    // From the static's left edge to the window's right edge, or its own width while it is in no
    // window.
    int runOnWidth() const
    {
        const Fl_Window* window = this->window();
        return window ? window->w() - x() : w();
    }
    void damageRunOn()
    {
        if (Fl_Window* window = this->window(); window && runsOn())
            window->damage(FL_DAMAGE_ALL, x(), y(), runOnWidth(), h());
    }

    FltkFramebuffer m_pixels;
    bool m_left = true;
};

// ---- Edit ------------------------------------------------------------------------------------

// Typing goes through the framework (fwType), which applies the text limit, read-only state
// and change notifications; FLTK moves the caret and the selection, which are then handed to
// the framework (fwSelectText) so that both agree before the next keystroke.
class EditView : public Fl_Input, public FltkView
{
public:
    // FL_WHEN_NEVER keeps Fl_Input from calling back: every change of text goes through type and
    // fwType instead.
    EditView(CWnd& window, int x, int y, int w, int h, int fontSize)
        : Fl_Input(x, y, w, h), FltkView(window.m_hWnd)
    {
        textsize(fontSize);
        when(FL_WHEN_NEVER);
    }
    Fl_Widget* widget() override { return this; }

    // The value is replaced only when it differs, so an unchanged text keeps FLTK's caret.
    // position(end, start) puts the caret at the selection's end and the mark at its start,
    // matching GetSel.
    void sync(CWnd& window) override
    {
        const std::string text = textOf(window);
        if (text != value())
            value(text.c_str());
        readonly((window.GetStyle() & ES_READONLY) ? 1 : 0);
        if (auto* edit = dynamic_cast<CEdit*>(&window))
        {
            int start = 0, end = 0;
            edit->GetSel(start, end);
            if (start != std::min(position(), mark()) || end != std::max(position(), mark()))
                position(end, start);
        }
    }

    // Keys and pastes become framework calls. Mouse presses, drags and releases let Fl_Input move
    // the caret and selection first, which are then handed to the framework.
    int handle(int event) override
    {
        switch (event)
        {
        case FL_FOCUS:
            if (CWnd* o = object())
                o->SetFocus();
            return Fl_Input::handle(event);
        case FL_KEYBOARD:
            return key();
        case FL_PASTE:
            return type(Fl::event_text());
        case FL_PUSH:
        case FL_DRAG:
        case FL_RELEASE:
        {
            const int handled = Fl_Input::handle(event);
            handSelection();
            return handled;
        }
        default:
            return Fl_Input::handle(event);
        }
    }

private:
    CEdit* edit() const { return dynamic_cast<CEdit*>(object()); }

    // The framework is told only when its selection differs from FLTK's, so a click that leaves
    // the selection as it was sends nothing.
    void handSelection()
    {
        CEdit* e = edit();
        if (!e)
            return;
        int start = 0, end = 0;
        e->GetSel(start, end);
        const int from = std::min(position(), mark());
        const int to = std::max(position(), mark());
        if (from != start || to != end)
            (void)fwSelectText(*e, from, to);
    }

    // The selection is handed over first so the framework replaces what the widget shows as
    // selected. The widget may be deleted by a handler during fwType; if it survives, sync shows
    // the framework's result. Returns 1, claiming the event, even when fwType did nothing.
    int type(const char* text)
    {
        CEdit* e = edit();
        if (!e || !text)
            return 0;
        handSelection();
        Fl_Widget_Tracker alive(this);
        (void)fwType(*e, text);
        if (alive.exists() && (e = edit()) != nullptr)
            sync(*e);
        return 1;
    }

    // Caret keys are left to Fl_Input and the new selection handed on. Keys answered 0 are left
    // for other handlers to take. Editing keys become text for type, where "\b" stands for a
    // deletion.
    int key()
    {
        const int k = Fl::event_key();
        const int state = Fl::event_state();
        const bool control = (state & FL_CTRL) != 0;
        switch (k)
        {
        case FL_Left:
        case FL_Right:
        case FL_Home:
        case FL_End:
        {
            const int handled = Fl_Input::handle(FL_KEYBOARD);
            handSelection();
            return handled;
        }
        case FL_Up:
        case FL_Down:
            return 0; // the up-down control of this buddy, or nothing
        case FL_BackSpace:
            return type("\b");
        // With no selection and a character after the caret, that character is selected so the
        // backspace deletes it: caret 3 in "abcd" becomes a selection of "d", which the backspace
        // removes.
        case FL_Delete:
            if (position() == mark() && position() < size())
                position(position() + 1, position());
            return type("\b");
        case FL_Tab:
        case FL_Enter:
        case FL_KP_Enter:
        case FL_Escape:
            return 0; // the dialog's keys
        default:
            break;
        }
        if (control)
        {
            switch (k)
            {
            // Caret at the end and mark at 0: the whole text, handed to the framework.
            case 'a':
                position(size(), 0);
                handSelection();
                return 1;
            // Copying changes nothing, so Fl_Input does it itself.
            case 'c':
                return Fl_Input::handle(FL_KEYBOARD);
            // Asks FLTK for the clipboard; the text arrives later as FL_PASTE, which goes through
            // type.
            case 'v':
                Fl::paste(*this, 1);
                return 1;
            // With nothing selected the key is consumed and nothing happens; otherwise the
            // selection is copied to the clipboard and then deleted through the framework.
            case 'x':
                if (position() == mark())
                    return 1;
                copy(1);
                return type("\b");
            default:
                return 0;
            }
        }
        // The first byte is taken unsigned, so UTF-8 text (lead bytes from 0x80) is typed while
        // control characters and DEL are not.
        const char* text = Fl::event_text();
        if (text && static_cast<unsigned char>(text[0]) >= ' ' && text[0] != 0x7F)
            return type(text);
        return 0;
    }
};

// ---- List box --------------------------------------------------------------------------------

// A plain list draws its strings; an owner-drawn one shows the framebuffer its items were
// drawn into. Items lie where the framework's GetItemRect puts them, so a click selects the
// item the framework would.
class ListView : public Fl_Group, public FltkView
{
public:
    // end() closes the group at once, so later widgets are not added to it. The scroll bars are
    // added explicitly and start hidden until placeBars decides. Multicolumn lists get neither
    // bar, and owner-drawn lists no sideways one.
    ListView(CWnd& window, int x, int y, int w, int h, int fontSize)
        : Fl_Group(x, y, w, h), FltkView(window.m_hWnd), m_pixels(window.m_hWnd)
    {
        end();
        textSize = fontSize;
        box(FL_NO_BOX);
        const DWORD style = window.GetStyle();
        m_ownerDrawn = (style & LBS_OWNERDRAWFIXED) != 0;
        m_border = (style & WS_BORDER) != 0;
        if ((style & WS_VSCROLL) && !(style & LBS_MULTICOLUMN))
        {
            m_bar = new Fl_Scrollbar(x + w - SCROLL_BAR_SIZE, y, SCROLL_BAR_SIZE, h);
            m_bar->type(FL_VERTICAL);
            m_bar->callback(scrolled, this);
            m_bar->hide();
            add(m_bar);
        }
        // A line wider than the list can be scrolled into view, as with a list whose
        // horizontal extent is its longest line.
        if (!m_ownerDrawn && !(style & LBS_MULTICOLUMN))
        {
            m_sideways = new Fl_Scrollbar(x, y + h - SCROLL_BAR_SIZE, w, SCROLL_BAR_SIZE);
            m_sideways->type(FL_HORIZONTAL);
            m_sideways->linesize(TEXT_STEP);
            m_sideways->callback(scrolledSideways, this);
            m_sideways->hide();
            add(m_sideways);
        }
    }
    Fl_Widget* widget() override { return this; }

    // Owner-drawn lists without LBS_HASSTRINGS have no strings to read, so items stays empty and
    // the count is tracked separately. Only plain lists redraw here: an owner-drawn list's picture
    // changes through refreshPixels. The bars are placed on every sync.
    void sync(CWnd& window) override
    {
        auto* list = dynamic_cast<CListBox*>(&window);
        if (!list)
            return;
        std::vector<std::string> items;
        if (!m_ownerDrawn || (window.GetStyle() & LBS_HASSTRINGS))
        {
            for (int i = 0; i < list->GetCount(); ++i)
            {
                CString text;
                list->GetText(i, text);
                items.push_back(text.str());
            }
        }
        const int count = list->GetCount();
        const int selection = list->GetCurSel();
        const int top = list->GetTopIndex();
        if (items != m_items || count != m_count || selection != m_selection || top != m_top)
        {
            m_items = std::move(items);
            m_count = count;
            m_selection = selection;
            m_top = top;
            if (!m_ownerDrawn)
                redraw();
        }
        placeBars(*list);
    }

    // Only owner-drawn lists show a framebuffer; the changed rectangle is offset by the widget's
    // position.
    void refreshPixels() override
    {
        if (!m_ownerDrawn)
            return;
        RECT r{};
        if (m_pixels.refresh(&r))
            damage(FL_DAMAGE_ALL, x() + r.left, y() + r.top, r.right - r.left, r.bottom - r.top);
    }
    unsigned framebufferDraws() const override { return m_pixels.draws(); }

    // Items are clipped to the area the shown bars leave, and the border is drawn over everything.
    // When both bars show, the square where they meet is filled so nothing shows through.
    void draw() override
    {
        fl_push_clip(x(), y(), itemsWidth(), itemsHeight());
        if (m_ownerDrawn)
            m_pixels.draw(x(), y());
        else
            drawStrings();
        fl_pop_clip();
        if (m_border)
            fl_draw_box(FL_BORDER_FRAME, x(), y(), w(), h(), FL_DARK3);
        if (shown(m_bar))
            draw_child(*m_bar);
        if (shown(m_sideways))
            draw_child(*m_sideways);
        if (shown(m_bar) && shown(m_sideways))
        {
            fl_color(FL_GRAY);
            fl_rectf(x() + w() - SCROLL_BAR_SIZE, y() + h() - SCROLL_BAR_SIZE, SCROLL_BAR_SIZE,
                     SCROLL_BAR_SIZE);
        }
    }

    // A press on a shown bar goes to the group so the Fl_Scrollbar handles it. Any other press may
    // take the focus and selects by point; event_clicks is nonzero on the second press of a
    // double-click. A wheel notch scrolls 3 rows, or 24 pixels sideways.
    int handle(int event) override
    {
        switch (event)
        {
        case FL_FOCUS:
            if (CWnd* o = object())
                o->SetFocus();
            if (!m_ownerDrawn)
                redraw(); // the focus cue
            return 1;
        case FL_UNFOCUS:
            if (!m_ownerDrawn)
                redraw();
            return 1;
        case FL_PUSH:
            if ((shown(m_bar) && Fl::event_inside(m_bar)) ||
                (shown(m_sideways) && Fl::event_inside(m_sideways)))
                return Fl_Group::handle(event);
            if (Fl::visible_focus())
                take_focus();
            click(Fl::event_x() - x(), Fl::event_y() - y(), Fl::event_clicks() != 0);
            return 1;
        case FL_MOUSEWHEEL:
            if (Fl::event_dx() && shown(m_sideways))
            {
                m_sideways->value(
                    m_sideways->clamp(m_sideways->value() + Fl::event_dx() * 3 * TEXT_STEP));
                scrolledSideways(m_sideways, this);
            }
            if (Fl::event_dy())
                scrollBy(Fl::event_dy() * 3);
            return 1;
        case FL_KEYBOARD:
            return key(Fl::event_key());
        default:
            return Fl_Group::handle(event);
        }
    }

private:
    CListBox* list() const { return dynamic_cast<CListBox*>(object()); }
    // A missing bar counts as not shown, so the callers need no null check.
    static bool shown(const Fl_Widget* bar) { return bar && bar->visible(); }
    // Item area: the shown vertical bar takes its width off the right.
    int itemsWidth() const { return shown(m_bar) ? w() - SCROLL_BAR_SIZE : w(); }
    // Item area: the shown horizontal bar takes its height off the bottom.
    int itemsHeight() const { return shown(m_sideways) ? h() - SCROLL_BAR_SIZE : h(); }

    // The width of the longest line, with the room a line leaves on either side.
    int longestLine() const
    {
        // A line measuring 20 pixels gives 24 with TEXT_INSET on each side.
        fl_font(FL_HELVETICA, textSize);
        int longest = 0;
        for (const std::string& item : m_items)
            longest = std::max(longest, static_cast<int>(fl_width(item.c_str())) + 2 * TEXT_INSET);
        return longest;
    }

    // Each bar shows only when it is needed: the vertical one when there are more lines than
    // fit, the horizontal one when a line is wider than the list. Each one needed takes room
    // from the other's direction, so the choice is made twice.
    void placeBars(CListBox& list)
    {
        // The row height is at least 1 so the divisions below cannot be by zero.
        const int rowHeight = std::max(1, list.GetItemHeight(0));
        const int count = list.GetCount();
        const int longest = m_sideways ? longestLine() : 0;
        m_longest = longest;
        // The framework keeps its rows to those the horizontal bar leaves in view.
        if (m_sideways)
            list.SetHorizontalExtent(longest);
        bool vertical = false, horizontal = false;
        // With h 100, rows of 16 and 6 items, the first pass fits 6 rows, so no vertical bar; if a
        // line is too wide, the second pass has (100 − SCROLL_BAR_SIZE)/16 rows, fewer than 6 once
        // the bar is wider than 4 pixels, and the vertical bar appears too.
        for (int pass = 0; pass < 2; ++pass)
        {
            const int width = w() - (vertical ? SCROLL_BAR_SIZE : 0);
            const int height = h() - (horizontal ? SCROLL_BAR_SIZE : 0);
            vertical = m_bar && count > std::max(1, height / rowHeight);
            horizontal = m_sideways && longest > width;
        }
        bool changed = false;
        // Notes whether any bar appeared or went, since the item area changes with it and the
        // whole list must redraw.
        const auto show = [&changed](Fl_Widget* bar, bool on)
        {
            if (bar && on != (bar->visible() != 0))
            {
                changed = true;
                if (on)
                    bar->show();
                else
                    bar->hide();
            }
        };
        show(m_bar, vertical);
        show(m_sideways, horizontal);
        const int width = itemsWidth(), height = itemsHeight();
        if (m_bar)
        {
            if (m_bar->x() != x() + w() - SCROLL_BAR_SIZE || m_bar->h() != height)
                m_bar->resize(x() + w() - SCROLL_BAR_SIZE, y(), SCROLL_BAR_SIZE, height);
            const int rows = std::max(1, height / rowHeight);
            // value(position, visible rows, first, total): the thumb's size is the share of rows
            // in view, and total is at least rows so a short list fills the bar.
            m_bar->value(m_top, std::min(rows, std::max(count, 1)), 0, std::max(count, rows));
        }
        if (m_sideways)
        {
            // A list that narrowed or lost its longest line is not left scrolled past its end:
            // m_left stays within 0 to longest minus width.
            const int left = std::clamp(m_left, 0, std::max(0, longest - width));
            if (left != m_left)
            {
                m_left = left;
                changed = true;
            }
            if (m_sideways->y() != y() + h() - SCROLL_BAR_SIZE || m_sideways->w() != width)
                m_sideways->resize(x(), y() + h() - SCROLL_BAR_SIZE, width, SCROLL_BAR_SIZE);
            // Same scheme in pixels: the visible width out of the longest line's width.
            m_sideways->value(m_left, width, 0, std::max(longest, width));
        }
        if (changed)
            redraw();
    }

    void drawStrings()
    {
        // Plain lists paint their own white background; nothing of the dialog shows through.
        fl_color(FL_WHITE);
        fl_rectf(x(), y(), w(), h());
        CListBox* l = list();
        if (!l)
            return;
        fl_font(FL_HELVETICA, textSize);
        const bool focused = Fl::focus() == this;
        // An empty list shows the cue where its first line would be.
        if (focused && m_items.empty())
        {
            const int rowHeight = std::max(1, l->GetItemHeight(0));
            fl_color(FL_BLACK);
            fl_line_style(FL_DOT);
            fl_rect(x() + 1, y() + 1, itemsWidth() - 2, std::min(rowHeight, h() - 2));
            fl_line_style(0);
        }
        // Rows come from the framework's GetItemRect, starting at the top index; drawing stops at
        // the first item the framework refuses or that starts below the list.
        for (int i = std::max(0, m_top); i < static_cast<int>(m_items.size()); ++i)
        {
            RECT r{};
            if (l->GetItemRect(i, &r) == LB_ERR || r.top >= h())
                break;
            // A list scrolled sideways draws its lines from further left, highlight and all.
            const int ix = x() + r.left - m_left, iy = y() + r.top;
            // Each row is at least as wide as the longest line, so the highlight runs the whole
            // width of a list scrolled sideways.
            const int iw = std::max(static_cast<int>(r.right - r.left), m_longest),
                      ih = r.bottom - r.top;
            if (i == m_selection)
            {
                fl_color(FL_SELECTION_COLOR);
                fl_rectf(ix, iy, iw, ih);
            }
            fl_color(i == m_selection ? FL_WHITE : FL_BLACK);
            fl_draw(m_items[static_cast<size_t>(i)].c_str(), ix + TEXT_INSET, iy, iw - TEXT_INSET,
                    ih, FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
            // The focus cue frames the selected item, or the first item when nothing is selected,
            // in white over the highlight and black elsewhere.
            if (focused && i == std::max(0, m_selection))
            {
                fl_color(i == m_selection ? FL_WHITE : FL_BLACK);
                fl_line_style(FL_DOT);
                fl_rect(ix, iy, iw, ih);
                fl_line_style(0);
            }
        }
    }

    // The item under a point of the list, or -1.
    int itemAt(int px, int py) const
    {
        // A point under a bar hits no item. The items are searched one by one in the framework's
        // rectangles.
        CListBox* l = list();
        if (!l || px >= itemsWidth() || py >= itemsHeight())
            return -1;
        for (int i = 0; i < l->GetCount(); ++i)
        {
            RECT r{};
            if (l->GetItemRect(i, &r) != LB_ERR && px >= r.left && px < r.right && py >= r.top &&
                py < r.bottom)
                return i;
        }
        return -1;
    }

    // A click off every item does nothing.
    void click(int px, int py, bool twice)
    {
        const int index = itemAt(px, py);
        CListBox* l = list();
        if (!l || index < 0)
            return;
        // The first click of a double-click has selected the item already: the second only
        // reports the double-click.
        if (twice && index == l->GetCurSel() && (l->GetStyle() & LBS_NOTIFY) && l->GetParent())
            l->GetParent()->SendMessage(
                WM_COMMAND, MAKEWPARAM(static_cast<WORD>(l->GetDlgCtrlID()), LBN_DBLCLK),
                reinterpret_cast<LPARAM>(l->m_hWnd));
        else if (twice)
            (void)fwDoubleClickItem(*l, index);
        else
            (void)fwSelectItem(*l, index);
    }

    // Rows counts from the full height. In a multicolumn list Left and Right move a whole column:
    // with 5 rows, Right from item 7 goes to 12, clamped to the last item. Down with nothing
    // selected (-1) goes to 0. A handled key answers 1 even when the selection stays.
    int key(int k)
    {
        CListBox* l = list();
        if (!l || l->GetCount() == 0)
            return 0;
        const int rows = std::max(1, h() / std::max(1, l->GetItemHeight(0)));
        const bool grid = (l->GetStyle() & LBS_MULTICOLUMN) != 0;
        const int current = l->GetCurSel();
        int next;
        switch (k)
        {
        case FL_Up:
            next = current - 1;
            break;
        case FL_Down:
            next = current + 1;
            break;
        case FL_Left:
            next = grid ? current - rows : current - 1;
            break;
        case FL_Right:
            next = grid ? current + rows : current + 1;
            break;
        case FL_Home:
            next = 0;
            break;
        case FL_End:
            next = l->GetCount() - 1;
            break;
        default:
            return 0;
        }
        next = std::clamp(next, 0, l->GetCount() - 1);
        if (next != current)
            (void)fwSelectItem(*l, next);
        return 1;
    }

    // The top index is kept between 0 and the last item. An owner-drawn list is invalidated so the
    // program paints its framebuffer again; a plain list picks up the new top in its next sync.
    void scrollBy(int rows)
    {
        CListBox* l = list();
        if (!l)
            return;
        const int top = std::clamp(l->GetTopIndex() + rows, 0, std::max(0, l->GetCount() - 1));
        // The user scrolled: the list's top index follows, as the real list's does.
        l->SetTopIndex(top);
        if (m_ownerDrawn)
            l->Invalidate(TRUE);
    }

    // The bar's value is the wanted top row, so the list scrolls by its difference from the
    // current top.
    static void scrolled(Fl_Widget*, void* data)
    {
        auto* self = static_cast<ListView*>(data);
        CListBox* l = self->list();
        if (l)
            self->scrollBy(self->m_bar->value() - l->GetTopIndex());
    }

    // The sideways bar's value is the pixel offset itself; it is redrawn only when it changed.
    static void scrolledSideways(Fl_Widget*, void* data)
    {
        auto* self = static_cast<ListView*>(data);
        if (self->m_sideways->value() != self->m_left)
        {
            self->m_left = self->m_sideways->value();
            self->redraw();
        }
    }

    // The point size in pixels, used for drawing and measuring lines.
    int textSize;
    FltkFramebuffer m_pixels;
    bool m_ownerDrawn = false;
    bool m_border = false;
    Fl_Scrollbar* m_bar = nullptr;
    Fl_Scrollbar* m_sideways = nullptr;
    int m_left = 0;    // pixels the lines are scrolled to the left
    int m_longest = 0; // the longest line's width
    // What the list last showed; sync compares against these to skip redraws. m_selection -1 is no
    // selection.
    std::vector<std::string> m_items;
    int m_count = 0;
    int m_selection = -1;
    int m_top = 0;
};

// ---- Arrows that repeat while held -----------------------------------------------------------

// Scroll bars and up-down controls act once on the press and again while the button is held.
class RepeatingWidget : public Fl_Widget
{
public:
    RepeatingWidget(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}
    // A repeat still pending would otherwise run on a deleted widget.
    ~RepeatingWidget() override { Fl::remove_timeout(repeat, this); }

protected:
    // One step of the pressed part; false when nothing more is to repeat.
    virtual bool step() = 0;

    // Any earlier repeat is cancelled and the part acts once at once. A step may end the dialog
    // and delete the widget, so the repeat is scheduled only when it still exists and the step
    // asked for more.
    void press()
    {
        Fl::remove_timeout(repeat, this);
        Fl_Widget_Tracker alive(this);
        if (step() && alive.exists())
            Fl::add_timeout(REPEAT_FIRST, repeat, this);
    }
    void release() { Fl::remove_timeout(repeat, this); }

private:
    static void repeat(void* data)
    {
        auto* self = static_cast<RepeatingWidget*>(data);
        Fl_Widget_Tracker alive(self);
        // Repeats only while a mouse button is down and the step asks for more; repeat_timeout
        // keeps the intervals even.
        if (Fl::event_buttons() && self->step() && alive.exists())
            Fl::repeat_timeout(REPEAT_NEXT, repeat, self);
    }
};

// ---- Scroll bar ------------------------------------------------------------------------------

// Arrows give the line codes, the trough the page codes, the thumb tracks and then reports
// its position; the end of every action sends SB_ENDSCROLL. The bar shows the position the
// framework holds: it moves only when the handler moves it.
class ScrollBarView : public RepeatingWidget, public FltkView
{
public:
    ScrollBarView(CWnd& window, int x, int y, int w, int h)
        : RepeatingWidget(x, y, w, h), FltkView(window.m_hWnd)
    {
        // SBS_VERT picks the direction; every length below is measured along it.
        m_vertical = (window.GetStyle() & SBS_VERT) != 0;
    }
    Fl_Widget* widget() override { return this; }

    // Range and position are copied from the framework and the bar redraws only when one changed.
    void sync(CWnd& window) override
    {
        auto* bar = dynamic_cast<CScrollBar*>(&window);
        if (!bar)
            return;
        int low = 0, high = 0;
        bar->GetScrollRange(&low, &high);
        const int position = bar->GetScrollPos();
        if (low != m_low || high != m_high || position != m_position)
        {
            m_low = low;
            m_high = high;
            m_position = position;
            redraw();
        }
    }

    void draw() override
    {
        // The arrows are as long as the bar is thick, but no more than half its length, so both
        // fit a short bar. The trough is filled darker, then the arrows, drawn pressed while held,
        // and the thumb over it. "@8>" and the like are FLTK arrow symbols, their digit giving the
        // direction as on a keypad.
        const int length = m_vertical ? h() : w();
        const int across = m_vertical ? w() : h();
        const int arrow = std::min(across, length / 2);
        fl_color(active_r() ? FL_GRAY : fl_inactive(FL_GRAY));
        fl_rectf(x(), y(), w(), h());
        fl_color(fl_darker(FL_GRAY));
        fillBox(part(arrow, length - arrow));
        drawBox(part(0, arrow), m_pressed == lessArrow, m_vertical ? "@8>" : "@4>");
        drawBox(part(length - arrow, length), m_pressed == moreArrow, m_vertical ? "@2>" : "@6>");
        const auto [start, end] = thumbSpan();
        drawBox(part(start, end), false, nullptr);
    }

    // A press on the thumb keeps the pointer's offset into it, so dragging moves the thumb without
    // a jump; other parts act and repeat through press. Every release ends the repeat and sends
    // SB_ENDSCROLL, after SB_THUMBPOSITION when the thumb was held.
    int handle(int event) override
    {
        switch (event)
        {
        case FL_PUSH:
            m_pressed = partAt(along());
            if (m_pressed == thumb)
            {
                m_grab = along() - thumbSpan().first;
                return 1;
            }
            redraw();
            press();
            return 1;
        case FL_DRAG:
            if (m_pressed == thumb)
                send(SB_THUMBTRACK, positionAt(along() - m_grab));
            return 1;
        case FL_RELEASE:
            release();
            if (m_pressed == thumb)
                send(SB_THUMBPOSITION, positionAt(along() - m_grab));
            m_pressed = none;
            redraw();
            send(SB_ENDSCROLL, 0);
            return 1;
        default:
            return Fl_Widget::handle(event);
        }
    }

private:
    enum Part
    {
        none,
        lessArrow,
        lessPage,
        thumb,
        morePage,
        moreArrow,
    };

    int length() const { return m_vertical ? h() : w(); }
    int arrow() const { return std::min(m_vertical ? w() : h(), length() / 2); }
    int along() const { return m_vertical ? Fl::event_y() - y() : Fl::event_x() - x(); }

    // The thumb, square, along the trough in proportion to the position.
    std::pair<int, int> thumbSpan() const
    {
        const int trough = std::max(0, length() - 2 * arrow());
        const int size = std::min(trough, arrow());
        const int range = m_high - m_low;
        const int offset = range > 0 ? static_cast<int>(static_cast<long long>(m_position - m_low) *
                                                        (trough - size) / range)
                                     : 0;
        return {arrow() + std::clamp(offset, 0, trough - size),
                arrow() + std::clamp(offset, 0, trough - size) + size};
    }

    // The inverse of thumbSpan: a thumb starting at 42 has offset 26, giving 0 + 26 × 100 / 52 =
    // 50. With no room to travel, the low end is the answer.
    int positionAt(int thumbStart) const
    {
        const int trough = std::max(0, length() - 2 * arrow());
        const int travel = trough - std::min(trough, arrow());
        if (travel <= 0)
            return m_low;
        const int offset = std::clamp(thumbStart - arrow(), 0, travel);
        return m_low + static_cast<int>(static_cast<long long>(offset) * (m_high - m_low) / travel);
    }

    // The arrows at the ends first, then the troughs on either side of the thumb.
    Part partAt(int at) const
    {
        if (at < arrow())
            return lessArrow;
        if (at >= length() - arrow())
            return moreArrow;
        const auto [start, end] = thumbSpan();
        return at < start ? lessPage : at >= end ? morePage : thumb;
    }

    struct Box
    {
        int x, y, w, h;
    };
    // Turns a span along the bar into a rectangle across its whole thickness.
    Box part(int from, int to) const
    {
        return m_vertical ? Box{x(), y() + from, w(), to - from}
                          : Box{x() + from, y(), to - from, h()};
    }
    static void fillBox(const Box& b) { fl_rectf(b.x, b.y, b.w, b.h); }
    void drawBox(const Box& b, bool down, const char* symbol)
    {
        fl_draw_box(down ? FL_DOWN_BOX : FL_UP_BOX, b.x, b.y, b.w, b.h, FL_GRAY);
        if (symbol)
        {
            fl_color(active_r() ? FL_BLACK : fl_inactive(FL_BLACK));
            fl_draw_symbol(symbol, b.x + 3, b.y + 3, b.w - 6, b.h - 6, FL_BLACK);
        }
    }
    // Arrows repeat for as long as the framework accepts the code. A page part repeats only while
    // the pointer is still over that trough, so paging stops once the thumb reaches the pointer.
    // The thumb and no part never repeat.
    bool step() override
    {
        switch (m_pressed)
        {
        case lessArrow:
            return send(SB_LINELEFT, 0);
        case moreArrow:
            return send(SB_LINERIGHT, 0);
        case lessPage:
            return partAt(along()) == lessPage && send(SB_PAGELEFT, 0);
        case morePage:
            return partAt(along()) == morePage && send(SB_PAGERIGHT, 0);
        default:
            return false;
        }
    }

    // False when the control is gone or fwScroll turns the code down, which also ends a repeat.
    bool send(UINT code, int position)
    {
        auto* bar = dynamic_cast<CScrollBar*>(object());
        return bar && fwScroll(*bar, code, position);
    }

    bool m_vertical = false;
    int m_low = 0;
    // A range until the first sync gives the framework's.
    int m_high = 100;
    int m_position = 0;
    Part m_pressed = none;
    int m_grab = 0;
};

// ---- Up-down control -------------------------------------------------------------------------

class UpDownView : public RepeatingWidget, public FltkView
{
public:
    UpDownView(CWnd& window, int x, int y, int w, int h)
        : RepeatingWidget(x, y, w, h), FltkView(window.m_hWnd)
    {
        // UDS_HORZ lays the two arrows side by side instead of one above the other.
        m_horizontal = (window.GetStyle() & UDS_HORZ) != 0;
    }
    Fl_Widget* widget() override { return this; }
    // Holds no state of the framework's: it shows only which arrow is pressed.
    void sync(CWnd&) override {}

    void draw() override
    {
        // The up arrow is on top, or on the right of a sideways control.
        const int half = m_horizontal ? w() / 2 : h() / 2;
        if (m_horizontal)
        {
            drawArrow(x(), y(), half, h(), "@4>", m_pressed == -1);
            drawArrow(x() + half, y(), w() - half, h(), "@6>", m_pressed == 1);
        }
        else
        {
            drawArrow(x(), y(), w(), half, "@8>", m_pressed == 1);
            drawArrow(x(), y() + half, w(), h() - half, "@2>", m_pressed == -1);
        }
    }

    // The upper half of a vertical control is +1 and the left half of a sideways one -1. A new
    // hold in that direction starts before press takes its first step.
    int handle(int event) override
    {
        switch (event)
        {
        case FL_PUSH:
            m_pressed = m_horizontal ? (Fl::event_x() - x() < w() / 2 ? -1 : 1)
                                     : (Fl::event_y() - y() < h() / 2 ? 1 : -1);
            m_hold.start(m_pressed);
            redraw();
            press();
            return 1;
        case FL_DRAG:
            return 1;
        case FL_RELEASE:
            release();
            m_pressed = 0;
            redraw();
            return 1;
        default:
            return Fl_Widget::handle(event);
        }
    }

    // Arrow keys in the buddy edit spin the control (UDS_ARROWKEYS); a key held down repeats
    // and accelerates as a held arrow does.
    bool spin(int delta)
    {
        auto* spin = dynamic_cast<CSpinButtonCtrl*>(object());
        if (!spin)
            return false;
        const double now = steadySeconds();
        if (m_hold.direction() != delta || now - m_lastKey > KEY_REPEAT_GAP)
            m_hold.start(delta);
        m_lastKey = now;
        return m_hold.step(*spin);
    }

private:
    void drawArrow(int bx, int by, int bw, int bh, const char* symbol, bool down)
    {
        fl_draw_box(down ? FL_DOWN_BOX : FL_UP_BOX, bx, by, bw, bh, FL_GRAY);
        fl_draw_symbol(symbol, bx + 2, by + 2, bw - 4, bh - 4,
                       active_r() ? FL_BLACK : fl_inactive(FL_BLACK));
    }

    // After a release m_pressed is 0, so a timer still pending steps nothing.
    bool step() override
    {
        auto* spin = dynamic_cast<CSpinButtonCtrl*>(object());
        return m_pressed != 0 && spin && m_hold.step(*spin);
    }

    // Monotonic seconds, the clock the hold measures its steps by.
    static double steadySeconds()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    bool m_horizontal = false;
    int m_pressed = 0;
    // m_pressed is +1 up or right, -1 down or left, 0 not pressed.
    FwSpinPress m_hold{steadySeconds};
    double m_lastKey = 0; // when an arrow key last spun the control
};

// ---- Canvas ----------------------------------------------------------------------------------

// A window of a registered class: what its GDI drawing put into its framebuffer.
class CanvasView : public Fl_Widget, public FltkView
{
public:
    // Shows only the framebuffer; it takes no events (handle answers 0).
    CanvasView(CWnd& window, int x, int y, int w, int h)
        : Fl_Widget(x, y, w, h), FltkView(window.m_hWnd), m_pixels(window.m_hWnd)
    {
    }
    Fl_Widget* widget() override { return this; }
    void sync(CWnd&) override {}
    // The changed rectangle is relative to the framebuffer, so it is offset by the widget's
    // position.
    void refreshPixels() override
    {
        RECT r{};
        if (m_pixels.refresh(&r))
            damage(FL_DAMAGE_ALL, x() + r.left, y() + r.top, r.right - r.left, r.bottom - r.top);
    }
    unsigned framebufferDraws() const override { return m_pixels.draws(); }
    void draw() override
    {
        fl_push_clip(x(), y(), w(), h());
        m_pixels.draw(x(), y());
        fl_pop_clip();
    }
    int handle(int) override { return 0; }

private:
    FltkFramebuffer m_pixels;
};

} // namespace

// ---- Shared helpers --------------------------------------------------------------------------

int fltkPixelsOfPoints(int points)
{
    // Points to pixels at 96 dpi, rounded to nearest by adding half of 72: 8 points gives 804/72 =
    // 11, 9 points 900/72 = 12.
    return (points * 96 + 36) / 72;
}

// Splits the COLORREF into its red, green and blue bytes for FLTK.
Fl_Color fltkColor(COLORREF color)
{
    return fl_rgb_color(GetRValue(color), GetGValue(color), GetBValue(color));
}

// An unchanged version means no new drawing, so nothing is compared. The first take, a new size or
// no pixels copies everything and reports the whole area. Otherwise each differing row widens a
// box and is copied: changes at (3,5) and (10,7) give {3,5,11,8}. The box starts inverted, so a
// new version with identical pixels reports nothing.
bool FltkFramebuffer::refresh(RECT* changed)
{
    const unsigned version = gdiWindowVersion(m_hwnd);
    if (m_taken && version == m_version)
        return false;
    m_version = version;
    const int w = gdiWindowWidth(m_hwnd);
    const int h = gdiWindowHeight(m_hwnd);
    const std::uint32_t* pixels = gdiWindowPixels(m_hwnd);
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (!m_taken || w != m_width || h != m_height || !pixels)
    {
        m_taken = true;
        m_width = w;
        m_height = h;
        m_shown.assign(pixels, pixels ? pixels + count : pixels);
        *changed = RECT{0, 0, w, h};
        return true;
    }
    RECT box{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
    {
        const std::uint32_t* row = pixels + static_cast<size_t>(y) * w;
        std::uint32_t* shownRow = m_shown.data() + static_cast<size_t>(y) * w;
        if (std::memcmp(row, shownRow, static_cast<size_t>(w) * sizeof *row) == 0)
            continue;
        for (int x = 0; x < w; ++x)
        {
            if (row[x] == shownRow[x])
                continue;
            box.left = std::min<LONG>(box.left, x);
            box.right = std::max<LONG>(box.right, x + 1);
        }
        box.top = std::min<LONG>(box.top, y);
        box.bottom = y + 1;
        std::memcpy(shownRow, row, static_cast<size_t>(w) * sizeof *row);
    }
    if (box.right <= box.left)
        return false;
    *changed = box;
    return true;
}

// Row callback for fl_draw_image: each pixel is read as red in bits 16–23, green 8–15, blue 0–7,
// and written as three bytes.
void FltkFramebuffer::drawLine(void* self, int x, int y, int w, unsigned char* out)
{
    const auto* fb = static_cast<const FltkFramebuffer*>(self);
    const std::uint32_t* in = fb->m_shown.data() + static_cast<size_t>(y) * fb->m_width + x;
    for (int i = 0; i < w; ++i)
    {
        out[3 * i] = static_cast<unsigned char>(in[i] >> 16);
        out[3 * i + 1] = static_cast<unsigned char>(in[i] >> 8);
        out[3 * i + 2] = static_cast<unsigned char>(in[i]);
    }
}

// Nothing is drawn, and nothing counted, before pixels were taken; m_draws feeds framebufferDraws.
void FltkFramebuffer::draw(int x, int y)
{
    if (m_width <= 0 || m_height <= 0 || m_shown.empty())
        return;
    ++m_draws;
    fl_draw_image(drawLine, this, x, y, m_width, m_height, 3);
}

// Every view starts 1×1 at 0,0. A dialog gets no view, being shown as its own window.
FltkView* fltkMakeView(CWnd& window, int fontSize)
{
    // Positions are set by the dialog window right after.
    const int w = 1, h = 1;
    switch (fwKindOf(window))
    {
    case FwKind::button:
        switch (window.GetStyle() & BS_TYPEMASK)
        {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            return new ButtonView<Fl_Check_Button>(window, 0, 0, w, h, fontSize);
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return new ButtonView<Fl_Round_Button>(window, 0, 0, w, h, fontSize);
        case BS_GROUPBOX:
            return new GroupBoxView(window, 0, 0, w, h, fontSize);
        default:
            return new ButtonView<Fl_Button>(window, 0, 0, w, h, fontSize);
        }
    case FwKind::edit:
        return new EditView(window, 0, 0, w, h, fontSize);
    case FwKind::staticText:
        return new StaticView(window, 0, 0, w, h, fontSize);
    case FwKind::listBox:
        return new ListView(window, 0, 0, w, h, fontSize);
    case FwKind::scrollBar:
        return new ScrollBarView(window, 0, 0, w, h);
    case FwKind::upDown:
        return new UpDownView(window, 0, 0, w, h);
    case FwKind::window:
        return new CanvasView(window, 0, 0, w, h);
    case FwKind::dialog:
        return nullptr;
    }
    return nullptr;
}

// Only an up-down view can spin; for any other view, or a spin that did not step, the answer is
// false.
bool fltkSpinBuddy(FltkView* view, int delta)
{
    auto* upDown = dynamic_cast<UpDownView*>(view);
    return upDown && upDown->spin(delta);
}
