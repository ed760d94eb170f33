// Message boxes and file choosers of the FLTK host.
#include "fltkdialogs.h"

#include "fltkhost.h"
#include "fltkviews.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

namespace
{

constexpr int BOX_FONT = 11;
constexpr int BOX_MARGIN = 12;
constexpr int ICON_SIZE = 32;
constexpr int BUTTON_WIDTH = 75;
constexpr int BUTTON_HEIGHT = 23;
constexpr int BUTTON_GAP = 6;
constexpr int TEXT_WIDTH = 360;
constexpr double IDLE_WAIT = 0.25;

struct Choice
{
    const char* label;
    int answer;
};

std::vector<Choice> choicesOf(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
    case MB_YESNO:
        return {{"&Yes", IDYES}, {"&No", IDNO}};
    case MB_RETRYCANCEL:
        return {{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}};
    case MB_CANCELTRYCONTINUE:
        return {{"Cancel", IDCANCEL}, {"&Try Again", IDTRYAGAIN}, {"&Continue", IDCONTINUE}};
    default:
        return {{"OK", IDOK}};
    }
}

// What Escape and the close box answer: Cancel where there is one, OK for a lone OK, else
// nothing (the box stays until a button is chosen).
int escapeAnswerOf(const std::vector<Choice>& choices)
{
    for (const Choice& c : choices)
    {
        if (c.answer == IDCANCEL)
            return IDCANCEL;
    }
    return choices.size() == 1 ? choices.front().answer : 0;
}

class BoxIcon : public Fl_Widget
{
public:
    BoxIcon(int x, int y, UINT icon) : Fl_Widget(x, y, ICON_SIZE, ICON_SIZE), m_icon(icon) {}

    void draw() override
    {
        Fl_Color fill = FL_BLUE;
        const char* mark = "i";
        switch (m_icon)
        {
        case MB_ICONHAND:
            fill = FL_RED;
            mark = "X";
            break;
        case MB_ICONQUESTION:
            mark = "?";
            break;
        case MB_ICONEXCLAMATION:
            fill = FL_YELLOW;
            mark = "!";
            break;
        default:
            break;
        }
        fl_color(fill);
        fl_pie(x(), y(), w(), h(), 0, 360);
        fl_color(FL_BLACK);
        fl_arc(x(), y(), w(), h(), 0, 360);
        fl_color(fill == FL_YELLOW ? FL_BLACK : FL_WHITE);
        fl_font(FL_HELVETICA_BOLD, 20);
        fl_draw(mark, x(), y(), w(), h(), FL_ALIGN_CENTER);
    }

private:
    UINT m_icon;
};

class MessageBoxWindow : public Fl_Double_Window
{
public:
    MessageBoxWindow(const char* text, const char* caption, UINT type, const RECT& over)
        : Fl_Double_Window(1, 1), m_choices(choicesOf(type)),
          m_escapeAnswer(escapeAnswerOf(m_choices))
    {
        copy_label(caption);
        const UINT icon = type & MB_ICONMASK;
        const int textLeft = BOX_MARGIN + (icon ? ICON_SIZE + BOX_MARGIN : 0);
        fl_font(FL_HELVETICA, BOX_FONT);
        int tw = TEXT_WIDTH, th = 0;
        fl_measure(text, tw, th, 0);
        tw = std::min(tw, TEXT_WIDTH);
        const int buttons = static_cast<int>(m_choices.size());
        const int buttonsWidth = buttons * BUTTON_WIDTH + (buttons - 1) * BUTTON_GAP;
        const int width = std::max(textLeft + tw + BOX_MARGIN, buttonsWidth + 2 * BOX_MARGIN);
        const int body = std::max(th, icon ? ICON_SIZE : 0);
        const int height = BOX_MARGIN + body + BOX_MARGIN + BUTTON_HEIGHT + BOX_MARGIN;
        size(width, height);
        begin();
        if (icon)
            new BoxIcon(BOX_MARGIN, BOX_MARGIN, icon);
        auto* words = new Fl_Box(textLeft, BOX_MARGIN, width - textLeft - BOX_MARGIN, body);
        words->copy_label(text);
        words->labelsize(BOX_FONT);
        words->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
        const int defaultIndex = std::min(buttons - 1, static_cast<int>((type & MB_DEFMASK) >> 8));
        int bx = (width - buttonsWidth) / 2;
        for (int i = 0; i < buttons; ++i)
        {
            auto* b = new Fl_Button(bx, height - BOX_MARGIN - BUTTON_HEIGHT, BUTTON_WIDTH,
                                    BUTTON_HEIGHT, m_choices[static_cast<size_t>(i)].label);
            b->labelsize(BOX_FONT);
            b->callback(chosen, static_cast<long>(m_choices[static_cast<size_t>(i)].answer));
            if (i == defaultIndex)
                m_default = b;
            bx += BUTTON_WIDTH + BUTTON_GAP;
        }
        end();
        const int cx = over.left + (over.right - over.left - width) / 2;
        const int cy = over.top + (over.bottom - over.top - height) / 2;
        position(std::max(0, cx), std::max(0, cy));
        callback(closed, this);
        set_modal();
    }

    int answer() const { return m_answer; }
    void focusDefault()
    {
        if (m_default)
            m_default->take_focus();
    }

    int handle(int event) override
    {
        if (event == FL_KEYBOARD || event == FL_SHORTCUT)
        {
            const int key = Fl::event_key();
            if (key == FL_Enter || key == FL_KP_Enter)
            {
                // Enter chooses the button that has the focus.
                auto* focused = dynamic_cast<Fl_Button*>(Fl::focus());
                if (focused && focused->window() == this)
                    focused->do_callback();
                return 1;
            }
            if (key == FL_Escape)
            {
                if (m_escapeAnswer)
                    m_answer = m_escapeAnswer;
                return 1;
            }
        }
        return Fl_Double_Window::handle(event);
    }

private:
    static void chosen(Fl_Widget* widget, long answer)
    {
        if (auto* self = dynamic_cast<MessageBoxWindow*>(widget->window()))
            self->m_answer = static_cast<int>(answer);
    }
    static void closed(Fl_Widget*, void* data)
    {
        auto* self = static_cast<MessageBoxWindow*>(data);
        if (self->m_escapeAnswer)
            self->m_answer = self->m_escapeAnswer;
    }

    std::vector<Choice> m_choices;
    int m_escapeAnswer;
    int m_answer = 0;
    Fl_Button* m_default = nullptr;
};

} // namespace

int fltkMessageBox(FltkHost& host, const char* text, const char* caption, UINT type,
                   const RECT& over)
{
    MessageBoxWindow box(text, caption, type, over);
    box.show();
    box.focusDefault();
    while (box.answer() == 0)
    {
        Fl::wait(IDLE_WAIT);
        host.settle();
    }
    box.hide();
    return box.answer();
}

std::string fltkFilterText(const FwFileRequest& request)
{
    std::string text;
    for (const FwFileFilter& filter : request.filters)
    {
        if (filter.patterns.empty())
            continue;
        if (!text.empty())
            text += '\n';
        text += filter.description + '\t';
        if (filter.patterns.size() == 1)
        {
            text += filter.patterns.front();
            continue;
        }
        text += '{';
        for (size_t i = 0; i < filter.patterns.size(); ++i)
            text += (i ? "," : "") + filter.patterns[i];
        text += '}';
    }
    return text;
}

bool fltkFileDialog(const FwFileRequest& request, std::string& path)
{
    Fl_Native_File_Chooser chooser(request.open ? Fl_Native_File_Chooser::BROWSE_FILE
                                                : Fl_Native_File_Chooser::BROWSE_SAVE_FILE);
    chooser.title(request.open ? "Open" : "Save As");
    const std::string filters = fltkFilterText(request);
    if (!filters.empty())
        chooser.filter(filters.c_str());
    if (!request.folder.empty())
        chooser.directory(request.folder.c_str());
    // An initial name with wildcards only says what to list, as the filter does.
    if (!request.initialName.empty() &&
        request.initialName.find_first_of("*?") == std::string::npos)
        chooser.preset_file(request.initialName.c_str());
    if (chooser.show() != 0 || !chooser.filename() || !*chooser.filename())
        return false;
    path = chooser.filename();
    return true;
}
