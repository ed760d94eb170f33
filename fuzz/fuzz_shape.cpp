// A shape file loaded by name as a program would load it: VXShape::load reads the file and the
// whole part tree; a shape that loads is dumped, measured, stored, written as a file and loaded
// by name again, and the stored bytes of the second load must be those of the first.
#include "fuzz_harness.h"

#include "classio.h"
#include "memstream.h"
#include "vx_init.h"
#include "vx_shape.h"

#include <cstring>
#include <memory>

namespace
{

// What the load answers for a file that holds no whole shape: the one fatal assertion that
// file content may reach.
constexpr const char* LOAD_FAILED = "VXShape::load: Error loading shape file";

// The bytes of shape stored as one item. The store goes to memory: the write stream is
// unbuffered, a system call per field, and what is tested here is the bytes, not the file.
std::string store(const VXShape& shape)
{
    MemoryStream out;
    shape.storeItem(out, 0);
    if (out.getStatus() != STREAM_OK)
        fuzz::fail("storing a loaded shape failed");
    return std::string(out.bytes().begin(), out.bytes().end());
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
        const std::string first = store(*shape);
        (void)fuzz::writeInput("stored.zv2", reinterpret_cast<const std::uint8_t*>(first.data()),
                               first.size());
        std::unique_ptr<VXShape> again(VXShape::load(fuzz::fileIn("stored").c_str(), nullptr));
        if (!again)
            fuzz::fail("a stored shape did not load again");
        if (store(*again) != first)
            fuzz::fail("a shape stored twice changed its bytes");
    }
    catch (const AssertException& e)
    {
        if (std::strstr(e.message, LOAD_FAILED) == nullptr)
            fuzz::reportFatal(e, data, size);
    }
    return 0;
}
