// Window-manager hints and focus of the FLTK host's dialogs.
#include "fltkwm.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace
{

// The layout of _MOTIF_WM_HINTS: five longs, the first saying which of the next are given.
constexpr long MWM_HINTS_FUNCTIONS = 1;
constexpr long MWM_HINTS_DECORATIONS = 2;
constexpr long MWM_FUNC_MOVE = 4;
constexpr long MWM_FUNC_CLOSE = 32;
constexpr long MWM_DECOR_BORDER = 2;
constexpr long MWM_DECOR_TITLE = 8;
constexpr long MWM_DECOR_MENU = 16;

Atom atom(const char* name)
{
    return XInternAtom(fl_display, name, False);
}

} // namespace

void fltkDialogHints(Fl_Window& window, Window owner)
{
    if (!window.shown())
        return;
    const Window xid = fl_xid(&window);
    if (owner)
        XSetTransientForHint(fl_display, xid, owner);
    else
        XDeleteProperty(fl_display, xid, XA_WM_TRANSIENT_FOR);

    const Atom dialog = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(fl_display, xid, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog), 1);

    // A box or dialog is never minimised on its own: it goes and comes back with its owner.
    const long motif[5] = {MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS,
                           MWM_FUNC_MOVE | MWM_FUNC_CLOSE,
                           MWM_DECOR_BORDER | MWM_DECOR_TITLE | MWM_DECOR_MENU, 0, 0};
    const Atom motifHints = atom("_MOTIF_WM_HINTS");
    XChangeProperty(fl_display, xid, motifHints, motifHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif), 5);

    if (XSizeHints* size = XAllocSizeHints())
    {
        long given = 0;
        (void)XGetWMNormalHints(fl_display, xid, size, &given);
        size->flags |= PMinSize | PMaxSize;
        size->min_width = size->max_width = window.w();
        size->min_height = size->max_height = window.h();
        XSetWMNormalHints(fl_display, xid, size);
        XFree(size);
    }
}

void fltkShowDialog(Fl_Window& window, Window owner)
{
    window.size_range(window.w(), window.h(), window.w(), window.h());
    // FLTK maps the window as it makes it; with the server held, a manager reads the window's
    // properties only once all of them are set.
    XGrabServer(fl_display);
    window.show();
    fltkDialogHints(window, owner);
    XUngrabServer(fl_display);
    XFlush(fl_display);
}

bool fltkFocusWhenViewable(Fl_Window& window)
{
    if (!window.shown())
        return false;
    const Window xid = fl_xid(&window);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(fl_display, xid, &attributes) || attributes.map_state != IsViewable)
        return false;
    // Without a manager the keyboard follows the pointer unless a window takes the focus; with
    // one, the request to activate lets it raise the window and keep its own record.
    XEvent activate{};
    activate.xclient.type = ClientMessage;
    activate.xclient.window = xid;
    activate.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    activate.xclient.format = 32;
    activate.xclient.data.l[0] = 1; // from an application
    activate.xclient.data.l[1] = static_cast<long>(fl_event_time);
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &activate);
    XRaiseWindow(fl_display, xid);
    XSetInputFocus(fl_display, xid, RevertToPointerRoot, CurrentTime);
    XFlush(fl_display);
    return true;
}

// ---- X errors --------------------------------------------------------------------------------

namespace
{

unsigned& errorsLogged()
{
    static unsigned count = 0;
    return count;
}

// Xlib's own handler ends the process on any error, also on one about a window of another
// client that went away between two requests (a manager's check window as the manager exits).
int logXError(Display* display, XErrorEvent* error)
{
    char text[160] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d.%d, resource 0x%lx), ignored\n", text,
                 error->request_code, error->minor_code, error->resourceid);
    std::fflush(stderr);
    ++errorsLogged();
    return 0;
}

} // namespace

void fltkHandleXErrors()
{
    XSetErrorHandler(logXError);
}

unsigned fltkXErrorsLogged()
{
    return errorsLogged();
}
