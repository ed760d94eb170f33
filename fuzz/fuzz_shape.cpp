// A shape file loaded by name as a program would load it: VXShape::load reads the file and the
// whole part tree; a shape that loads is dumped, measured, stored and loaded again, and the
// stored bytes of the second load must be those of the first.
#include "fuzz_harness.h"

#include "classio.h"
#include "filwstrm.h"
#include "vx_init.h"
#include "vx_shape.h"

#include <cstring>
#include <memory>

namespace
{

// What the load answers for a file that holds no whole shape: the one fatal assertion that
// file content may reach.
constexpr const char* LOAD_FAILED = "VXShape::load: Error loading shape file";

// Stores shape as a file of its own and returns its bytes.
std::string store(const VXShape& shape, const char* name)
{
    const std::string path = fuzz::fileIn(name);
    {
        FileWStream out(path.c_str());
        shape.storeItem(out, 0);
        if (out.getStatus() != STREAM_OK)
            fuzz::fail("storing a loaded shape failed");
    }
    return fuzz::readFile(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startUp();
    static const bool registered = (VXRegisterClasses(), true);
    (void)registered;
    (void)fuzz::writeInput("input.zv2", data, size);
    try
    {
        // A name with its folder and without extension: the load switches the search path to
        // the folder and tries the extensions itself.
        std::unique_ptr<VXShape> shape(VXShape::load(fuzz::fileIn("input").c_str(), nullptr));
        if (!shape)
            return 0;
        shape->dump(0, 0);
        shape->dump(4, 1);
        std::printf("%d %d %d\n", shape->persistSize(), shape->objectSize(),
                    shape->getItemLength());
        const std::string first = store(*shape, "stored.zv2");
        std::unique_ptr<VXShape> again(VXShape::load(fuzz::fileIn("stored").c_str(), nullptr));
        if (!again)
            fuzz::fail("a stored shape did not load again");
        if (store(*again, "again.zv2") != first)
            fuzz::fail("a shape stored twice changed its bytes");
    }
    catch (const AssertException& e)
    {
        if (std::strstr(e.message, LOAD_FAILED) == nullptr)
            fuzz::reportFatal(e, data, size);
    }
    return 0;
}
