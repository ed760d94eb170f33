// The quorvel program: the editor's application object run in the FLTK host.
#include "fltkhost.h"
#include "fwapp.h"
#include "mlstate.h"
#include "quorvel.h"

#include <cstdio>

int main()
{
    if (!installFltkHost())
    {
        std::fprintf(stderr, "quorvel: cannot open the X display (is DISPLAY set?)\n");
        return 1;
    }
    // The application object lives in the editor's library: naming it here links it in.
    if (AfxGetApp() != &theApp)
        return 1;
    return fwRunApplication();
}
