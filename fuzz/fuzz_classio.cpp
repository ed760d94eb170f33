// Persistent items of the shape library's classes (material lists, materials, retired and
// unknown types) loaded one after another from a file; every object that loads is dumped,
// stored into a second file, and that file is loaded again.
#include "fuzz_harness.h"

#include "classio.h"
#include "filrstrm.h"
#include "filwstrm.h"
#include "vx_init.h"

#include <memory>

namespace
{

// More items than any seed holds, so the loop ends on the stream, not on the count, for
// ordinary inputs; the bound keeps a run of empty items from taking long.
constexpr int ITEMS_MAX = 64;

// Loads items until the stream stops; returns how many objects were built. Each object is
// dumped and, when out is given, stored there.
int loadAll(const std::string& path, FileWStream* out)
{
    FileRStream stream(path.c_str());
    int built = 0;
    for (int i = 0; i < ITEMS_MAX && stream.getStatus() == STREAM_OK; ++i)
    {
        const int before = stream.getPosition();
        std::unique_ptr<ClassItem> item(ClassItem::loadItem(stream, 0));
        if (item)
        {
            ++built;
            item->dump(0, 0);
            item->dump(1, 2);
            std::printf("%d %d %d\n", item->persistSize(), item->objectSize(),
                        item->getItemLength());
            if (out)
                item->storeItem(*out, 0);
        }
        if (stream.getStatus() == STREAM_OK && stream.getPosition() <= before)
            fuzz::fail("loadItem left the stream where the item began");
    }
    return built;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startUp();
    static const bool registered = (VXRegisterClasses(), true);
    (void)registered;
    const std::string path = fuzz::writeInput("input.item", data, size);
    const std::string storedPath = fuzz::writeInput("stored.item", nullptr, 0);
    try
    {
        int built = 0;
        {
            FileWStream out(storedPath.c_str());
            built = loadAll(path, &out);
            if (out.getStatus() != STREAM_OK)
                fuzz::fail("storing loaded items failed");
        }
        if (loadAll(storedPath, nullptr) != built)
            fuzz::fail("stored items did not all load again");
    }
    catch (const AssertException& e)
    {
        fuzz::reportFatal(e, data, size);
    }
    return 0;
}
