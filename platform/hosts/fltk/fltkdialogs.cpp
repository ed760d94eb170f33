// Message boxes and file choosers of the FLTK host.
#include "fltkdialogs.h"

#include "fltkhost.h"
#include "fltkviews.h"
#include "fltkwm.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace
{

constexpr int BOX_MARGIN = 12;
constexpr int ICON_SIZE = 32;
constexpr int BUTTON_WIDTH = 75;
constexpr int BUTTON_HEIGHT = 23;
constexpr int BUTTON_GAP = 6;
constexpr int TEXT_WIDTH = 360;
// A box's label is drawn this far inside its left and right edges.
constexpr int LABEL_INSET = 3;
constexpr double IDLE_WAIT = 0.25;
constexpr double FOCUS_WAIT = 0.02; // seconds between looks whether a new window is on screen

int boxFontSize()
{
    return fltkDialogFont(8).size;
}

// The top-left corner that centres a window of a size over a rectangle, kept on the screen.
POINT centredOver(const RECT& over, int width, int height)
{
    // Asks FLTK for the bounds of screen 0 only, so a rectangle on another screen still gets a
    // position clamped into screen 0.
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::screen_xywh(sx, sy, sw, sh, 0);
    const int x = over.left + (over.right - over.left - width) / 2;
    const int y = over.top + (over.bottom - over.top - height) / 2;
    // Example: over {100,100,300,200}, width 400 and height 100 give x = 100 + (200 - 400) / 2 = 0
    // and y = 100. On a 1920x1080 screen at 0,0, x is clamped into [0, 1520]. The std::max keeps
    // clamp's low bound at or below its high one when the window is wider or taller than the
    // screen; the window then sits at the screen's left or top edge.
    return POINT{std::clamp(x, sx, std::max(sx, sx + sw - width)),
                 std::clamp(y, sy, std::max(sy, sy + sh - height))};
}

// Draws a filled circle with a black outline and a centred mark. The hand, question and
// exclamation kinds choose their mark. Any other icon value, including one this switch does not
// name, keeps the blue circle with "i".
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
        // Black on the yellow fill and white on red or blue, so the mark stays readable.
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
    // Starts at 1x1 because the size depends on the measured text. size() then sets the real size
    // before any child is placed.
    MessageBoxWindow(const char* text, const char* caption, UINT type, const RECT& over)
        : Fl_Double_Window(1, 1), m_type(type)
    {
        copy_label(caption);
        const int fontSize = boxFontSize();
        const MessageBoxButtons& box = messageBoxButtons(type);
        const UINT icon = type & MB_ICONMASK;
        const int textLeft = BOX_MARGIN + (icon ? ICON_SIZE + BOX_MARGIN : 0);
        fl_font(FL_HELVETICA, fontSize);
        int tw = TEXT_WIDTH, th = 0;
        // With tw nonzero, fl_measure wraps at that width and returns the wrapped height in th. A
        // word longer than the width can come back wider, so tw is capped again.
        fl_measure(text, tw, th, 0);
        tw = std::min(tw, TEXT_WIDTH);
        const int buttonsWidth = box.count * BUTTON_WIDTH + (box.count - 1) * BUTTON_GAP;
        // Example: two buttons give 2*75 + 6 = 156. With an icon, textLeft is 12 + 32 + 12 = 56,
        // so 200 pixels of text make the width max(268, 180) = 268. Without enough text, the
        // buttons and their margins set the width.
        const int width = std::max(textLeft + tw + BOX_MARGIN, buttonsWidth + 2 * BOX_MARGIN);
        const int body = std::max(th, icon ? ICON_SIZE : 0);
        // Margin, body, margin, button row, margin, from top to bottom.
        const int height = BOX_MARGIN + body + BOX_MARGIN + BUTTON_HEIGHT + BOX_MARGIN;
        size(width, height);
        begin();
        if (icon)
            new BoxIcon(BOX_MARGIN, BOX_MARGIN, icon);
        // The words' box reaches past the text's room by the label's own inset on both sides,
        // so that a text measured to fit is drawn without wrapping.
        auto* words = new Fl_Box(textLeft - LABEL_INSET, BOX_MARGIN,
                                 width - textLeft - BOX_MARGIN + 2 * LABEL_INSET, body);
        words->copy_label(text);
        words->labelsize(fontSize);
        words->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
        // Centres the row of buttons: for the 268-wide example, the first starts at (268 - 156) /
        // 2 = 56.
        int bx = (width - buttonsWidth) / 2;
        for (int i = 0; i < box.count; ++i)
        {
            auto* b = new Fl_Button(bx, height - BOX_MARGIN - BUTTON_HEIGHT, BUTTON_WIDTH,
                                    BUTTON_HEIGHT, box.buttons[i].label);
            b->labelsize(fontSize);
            // The answer travels as the callback's long argument, so chosen needs no lookup table.
            b->callback(chosen, static_cast<long>(box.buttons[i].answer));
            // If messageBoxDefaultButton names no index of these buttons, m_default stays null and
            // focusDefault does nothing.
            if (i == messageBoxDefaultButton(type))
                m_default = b;
            bx += BUTTON_WIDTH + BUTTON_GAP;
        }
        end();
        const POINT at = centredOver(over, width, height);
        position(at.x, at.y);
        // The window's own callback runs when the close box is pressed, and goes through the same
        // rule as Escape.
        callback(closed, this);
        set_modal();
    }

    // Zero means no answer yet. fltkMessageBox keeps looping while it is zero.
    int answer() const { return m_answer; }
    void focusDefault()
    {
        if (m_default)
            m_default->take_focus();
    }

    int handle(int event) override
    {
        // FL_SHORTCUT is handled as well, because keys the focused widget does not take come back
        // to the window as shortcuts.
        if (event == FL_KEYBOARD || event == FL_SHORTCUT)
        {
            const int key = Fl::event_key();
            if (key == FL_Enter || key == FL_KP_Enter)
            {
                // Enter chooses the button that has the focus, the default one at first.
                auto* focused = dynamic_cast<Fl_Button*>(Fl::focus());
                // The focused widget must be a button of this box. Otherwise Enter uses
                // messageBoxEnterAnswer, which is also the case when nothing here has the focus.
                if (focused && focused->window() == this)
                    focused->do_callback();
                else
                    m_answer = messageBoxEnterAnswer(m_type);
                return 1;
            }
            if (key == FL_Escape)
            {
                // When the box has no Escape answer, closed sets nothing, the answer stays zero
                // and the box stays open.
                closed(this, this);
                return 1;
            }
        }
        return Fl_Double_Window::handle(event);
    }

private:
    static void chosen(Fl_Widget* widget, long answer)
    {
        // The pressed button's window is this box. The cast skips a button whose window is of
        // another type.
        if (auto* self = dynamic_cast<MessageBoxWindow*>(widget->window()))
            self->m_answer = static_cast<int>(answer);
    }
    // Escape and the close box: only a box with an Escape answer closes this way.
    static void closed(Fl_Widget*, void* data)
    {
        auto* self = static_cast<MessageBoxWindow*>(data);
        // An escape answer of zero leaves m_answer unchanged, so Escape and the close box do
        // nothing for such a box.
        if (const int escape = messageBoxButtons(self->m_type).escapeAnswer)
            self->m_answer = escape;
    }

    UINT m_type;
    int m_answer = 0;
    Fl_Button* m_default = nullptr;
};

} // namespace

// Runs its own event loop until a button, Enter or Escape sets an answer. The box is hidden before
// it is destroyed, and the host is asked to refocus its innermost window before the answer
// returns.
int fltkMessageBox(FltkHost& host, const char* text, const char* caption, UINT type,
                   const RECT& over, unsigned long owner)
{
    MessageBoxWindow box(text, caption, type, over);
    fltkShowDialog(box, owner);
    box.focusDefault();
    bool focusPending = true;
    while (box.answer() == 0)
    {
        // Until fltkFocusWhenViewable reports success, the loop wakes every FOCUS_WAIT seconds.
        // After that it waits up to IDLE_WAIT, and host.settle runs on each pass either way.
        if (focusPending && fltkFocusWhenViewable(box))
            focusPending = false;
        Fl::wait(focusPending ? FOCUS_WAIT : IDLE_WAIT);
        host.settle();
    }
    box.hide();
    host.focusInnermost();
    return box.answer();
}

// ---- The file chooser ------------------------------------------------------------------------

std::vector<std::string> fltkChooserListing(const std::string& folder, const FwFileFilter* filter)
{
    // Lists the folder: entries whose names start with '.' are left out, folders get a trailing
    // '/' and files pass the filter if one is given. An error opening or advancing the iterator
    // ends the listing with what was read so far.
    std::vector<std::string> folders, files;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        // An entry whose kind cannot be read is counted as a file and goes through the filter.
        std::error_code kindError;
        if (it->is_directory(kindError))
            folders.push_back(name + "/");
        else if (!filter || filter->matches(name.c_str()))
            files.push_back(name);
    }
    // Compares case-blind through tolower on unsigned chars, so bytes above 127 are not passed as
    // negative values. std::sort is not stable, so names that differ only in case may come out in
    // either order.
    const auto byName = [](const std::string& a, const std::string& b)
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y)
                                            {
                                                return std::tolower(static_cast<unsigned char>(x)) <
                                                       std::tolower(static_cast<unsigned char>(y));
                                            });
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // Folders come first, then files. Example: folder "b" and files "B.txt" and "a.txt" list as
    // "b/", "a.txt", "B.txt".
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

namespace
{

constexpr int CHOOSER_WIDTH = 460;
constexpr int CHOOSER_HEIGHT = 330;
constexpr int ROW = 24;
constexpr int LABEL_WIDTH = 90;

// The editor's own chooser, the same on every machine: the folder, its subfolders and the
// files the chosen filter shows, a name field that takes a bare name, a relative path or an
// absolute one, and the filters exactly as the program describes them.
class FileChooserWindow : public Fl_Double_Window
{
public:
    FileChooserWindow(const FwFileRequest& request, const RECT& over)
        : Fl_Double_Window(CHOOSER_WIDTH, CHOOSER_HEIGHT), m_request(request)
    {
        label(request.open ? "Open" : "Save As");
        const int fs = boxFontSize();
        const int m = BOX_MARGIN;
        begin();
        m_folderBox = new Fl_Box(m, m, CHOOSER_WIDTH - 2 * m, ROW);
        m_folderBox->labelsize(fs);
        m_folderBox->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
        const int listTop = m + ROW + 4;
        // Room below the list: the name and filter rows, ROW + 6 each, then the buttons and the
        // bottom margin.
        const int bottomRows = 2 * (ROW + 6) + BUTTON_HEIGHT + m;
        m_list = new Fl_Hold_Browser(m, listTop, CHOOSER_WIDTH - 2 * m,
                                     CHOOSER_HEIGHT - listTop - bottomRows);
        m_list->textsize(fs);
        m_list->format_char(0); // names are shown as they are
        m_list->callback(listClicked, this);
        // Runs the callback on every release, even when the line is already selected, so the
        // second click of a double-click on one line reaches listClicked.
        m_list->when(FL_WHEN_RELEASE_ALWAYS);
        int y = CHOOSER_HEIGHT - bottomRows + 6;
        m_name = new Fl_Input(m + LABEL_WIDTH, y, CHOOSER_WIDTH - 2 * m - LABEL_WIDTH, ROW,
                              "File name:");
        m_name->labelsize(fs);
        m_name->textsize(fs);
        y += ROW + 6;
        m_filters = new Fl_Choice(m + LABEL_WIDTH, y, CHOOSER_WIDTH - 2 * m - LABEL_WIDTH, ROW,
                                  "Files of type:");
        m_filters->labelsize(fs);
        m_filters->textsize(fs);
        for (const FwFileFilter& f : request.filters)
        {
            // Each item points into the description strings of request.filters, so the request
            // must outlive this window. The zeroed item pushed after the loop ends the menu.
            // Fl_Choice keeps the vector's data pointer, so m_filterItems must not grow after
            // menu() is called.
            Fl_Menu_Item item;
            std::memset(&item, 0, sizeof item);
            item.text = f.description.c_str();
            item.labelsize_ = static_cast<Fl_Fontsize>(fs);
            m_filterItems.push_back(item);
        }
        Fl_Menu_Item last;
        std::memset(&last, 0, sizeof last);
        m_filterItems.push_back(last);
        m_filters->menu(m_filterItems.data());
        m_filters->value(0);
        m_filters->callback(filterChosen, this);
        y += ROW + 6 + (m - 6) / 2;
        const int bx = CHOOSER_WIDTH - m - 2 * BUTTON_WIDTH - BUTTON_GAP;
        auto* ok =
            new Fl_Button(bx, y, BUTTON_WIDTH, BUTTON_HEIGHT, request.open ? "&Open" : "&Save");
        ok->labelsize(fs);
        ok->callback(okPressed, this);
        auto* cancel =
            new Fl_Button(bx + BUTTON_WIDTH + BUTTON_GAP, y, BUTTON_WIDTH, BUTTON_HEIGHT, "Cancel");
        cancel->labelsize(fs);
        cancel->callback(cancelPressed, this);
        end();
        // The close box cancels, like the Cancel button.
        callback(cancelPressed, this);
        const POINT at = centredOver(over, CHOOSER_WIDTH, CHOOSER_HEIGHT);
        position(at.x, at.y);
        set_modal();

        // With no folder in the request, the chooser opens in the process's current directory.
        m_folder =
            request.folder.empty() ? std::filesystem::current_path().string() : request.folder;
        // A name with wildcards says what to list, as the filter does: it is not preset.
        if (request.initialName.find_first_of("*?") == std::string::npos)
            m_name->value(request.initialName.c_str());
        relist();
    }

    // Shows the chooser until the user confirms (true, with the path) or cancels.
    bool run(FltkHost& host, unsigned long owner, std::string& path)
    {
        fltkShowDialog(*this, owner);
        m_name->take_focus();
        // With the cursor at the end and the mark at 0, the whole preset name is selected.
        m_name->position(m_name->size(), 0); // typing replaces the preset name
        bool focusPending = true;
        // The loop also ends if the window stops being shown by other means. m_state is then still
        // open, and run returns false.
        while (m_state == State::open && shown())
        {
            if (focusPending && fltkFocusWhenViewable(*this))
                focusPending = false;
            Fl::wait(focusPending ? FOCUS_WAIT : IDLE_WAIT);
            host.settle();
        }
        hide();
        host.focusInnermost();
        if (m_state != State::chosen)
            return false;
        path = m_chosen;
        return true;
    }

    int handle(int event) override
    {
        if (event == FL_KEYBOARD || event == FL_SHORTCUT)
        {
            const int key = Fl::event_key();
            if (key == FL_Escape)
                return m_state = State::cancelled, 1;
            if (key == FL_Enter || key == FL_KP_Enter)
            {
                // Enter opens or takes the selected line only while the list has the focus.
                // Otherwise it accepts the name field.
                if (Fl::focus() == m_list && m_list->value() > 0)
                    activate(m_list->value());
                else
                    accept();
                return 1;
            }
        }
        return Fl_Double_Window::handle(event);
    }

private:
    enum class State
    {
        open,
        chosen,
        cancelled,
    };

    // Returns null when the choice's index is outside the filters, and the listing then shows
    // every file.
    const FwFileFilter* filter() const
    {
        const int i = m_filters->value();
        return i >= 0 && i < static_cast<int>(m_request.filters.size())
                   ? &m_request.filters[static_cast<size_t>(i)]
                   : nullptr;
    }

    void relist()
    {
        m_folderBox->copy_label(("Look in: " + m_folder).c_str());
        m_list->clear();
        // The root has no relative path, so "/" gets no "../" line, while "/home" does.
        if (std::filesystem::path(m_folder).has_relative_path())
            m_list->add("../");
        for (const std::string& name : fltkChooserListing(m_folder, filter()))
            m_list->add(name.c_str());
        redraw();
    }

    void enter(const std::filesystem::path& folder)
    {
        // lexically_normal folds "..": "/a/b/.." becomes "/a/", and the trailing '/' is dropped to
        // give "/a". The size check keeps the root "/" whole.
        m_folder = folder.lexically_normal().string();
        if (m_folder.size() > 1 && m_folder.back() == '/')
            m_folder.pop_back();
        relist();
    }

    // A line of the list chosen by double-click or Enter: a folder opens, a file is taken.
    void activate(int line)
    {
        const std::string text = m_list->text(line);
        if (!text.empty() && text.back() == '/')
        {
            enter(std::filesystem::path(m_folder) / text.substr(0, text.size() - 1));
            return;
        }
        m_name->value(text.c_str());
        accept();
    }

    // The name field: a folder opens; anything else is the answer, absolute or relative to
    // the folder shown.
    void accept()
    {
        const std::string typed = m_name->value();
        // An empty name, or one with wildcards, does nothing and leaves the chooser open.
        if (typed.empty() || typed.find_first_of("*?") != std::string::npos)
            return;
        std::filesystem::path path(typed);
        if (path.is_relative())
            path = std::filesystem::path(m_folder) / path;
        std::error_code error;
        // A name that is a folder is entered and the field cleared. If the check fails with an
        // error, the path counts as a file and becomes the answer.
        if (std::filesystem::is_directory(path, error))
        {
            m_name->value("");
            enter(path);
            return;
        }
        // Setting the chosen state ends run's loop, which then copies m_chosen out.
        m_chosen = path.lexically_normal().string();
        m_state = State::chosen;
    }

    static void listClicked(Fl_Widget*, void* data)
    {
        auto* self = static_cast<FileChooserWindow*>(data);
        const int line = self->m_list->value();
        // A value of zero or less means no line is selected.
        if (line <= 0)
            return;
        // Resetting the click count keeps a third click from counting as another double-click.
        if (Fl::event_clicks() > 0)
        {
            Fl::event_clicks(0);
            self->activate(line);
            return;
        }
        const std::string text = self->m_list->text(line);
        // A single click copies a file's name into the field. A folder's line leaves the field
        // unchanged.
        if (!text.empty() && text.back() != '/')
            self->m_name->value(text.c_str());
    }
    static void filterChosen(Fl_Widget*, void* data)
    {
        static_cast<FileChooserWindow*>(data)->relist();
    }
    static void okPressed(Fl_Widget*, void* data)
    {
        auto* self = static_cast<FileChooserWindow*>(data);
        // The list's selection is used only while the list has the focus and the name field is
        // empty. Otherwise the typed name is used.
        if (Fl::focus() == self->m_list && self->m_list->value() > 0 && self->m_name->size() == 0)
            self->activate(self->m_list->value());
        else
            self->accept();
    }
    static void cancelPressed(Fl_Widget*, void* data)
    {
        static_cast<FileChooserWindow*>(data)->m_state = State::cancelled;
    }

    // Held by reference: the caller's request must outlive the window.
    const FwFileRequest& m_request;
    std::vector<Fl_Menu_Item> m_filterItems;
    Fl_Box* m_folderBox = nullptr;
    Fl_Hold_Browser* m_list = nullptr;
    Fl_Input* m_name = nullptr;
    Fl_Choice* m_filters = nullptr;
    std::string m_folder;
    std::string m_chosen;
    State m_state = State::open;
};

} // namespace

bool fltkFileDialog(FltkHost& host, const FwFileRequest& request, const RECT& over,
                    unsigned long owner, std::string& path)
{
    // The chooser lives on the stack for one run, so every dialog starts from the request afresh.
    FileChooserWindow chooser(request, over);
    return chooser.run(host, owner, path);
}
