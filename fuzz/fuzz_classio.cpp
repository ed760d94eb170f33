// Persistent items of the shape library's classes (material lists, materials, part trees of
// part lists, null parts and meshes with any item nested in them, retired and unknown types)
// loaded one after another from a stream through the class table. Every object that loads is
// dumped, every part also searched and bounded and its memory walked, and each is stored into
// a second stream; that stream must load again and store to the same bytes. The streams are in
// memory, with the file streams' rules: opening files is the other targets' part.
#include "fuzz_harness.h"

#include "classio.h"
#include "memstream.h"
#include "vx_init.h"
#include "vx_mesh.h"
#include "vx_plist.h"

#include <memory>
#include <vector>

namespace
{

// More items than any seed holds, so the loop ends on the stream for ordinary inputs; the bound
// keeps a run of empty items from taking long.
constexpr int ITEMS_MAX = 64;

// Reads every array of a part and of its children; a count that disagrees with its array, or a
// child out of place, shows as an overread.
std::uint32_t walk(const VXPartBase& part)
{
    std::uint32_t sum = static_cast<std::uint32_t>(part.fIDnumber);
    if (const auto* mesh = dynamic_cast<const VXMesh*>(&part))
    {
        if (mesh->fpVertices.size() != static_cast<std::size_t>(mesh->fnVertices) ||
            mesh->fpTextureCoords.size() != static_cast<std::size_t>(mesh->fnTextureCoords) ||
            mesh->fpFaces.size() != static_cast<std::size_t>(mesh->fnFaces))
            fuzz::fail("a mesh count disagrees with its array");
        sum += fuzz::touch(
            reinterpret_cast<const std::uint8_t*>(mesh->fpVertices.data()),
            static_cast<std::int64_t>(mesh->fpVertices.size() * sizeof(VXMesh::Vertex)));
        sum += fuzz::touch(reinterpret_cast<const std::uint8_t*>(mesh->fpFaces.data()),
                           static_cast<std::int64_t>(mesh->fpFaces.size() * sizeof(VXMesh::Face)));
    }
    if (const auto* list = dynamic_cast<const VXPartList*>(&part))
    {
        if (list->fpParts.size() != static_cast<std::size_t>(list->fnParts))
            fuzz::fail("a part count disagrees with its children");
        for (const VXPartBase* child : list->fpParts)
        {
            if (child != nullptr)
                sum += walk(*child);
        }
    }
    return sum;
}

// Loads items until the stream stops; returns how many objects were built. Each part is
// exercised and, when out is given, stored there.
int loadAll(const std::vector<std::uint8_t>& bytes, StreamIO* out)
{
    MemoryStream stream(bytes, bytes.size());
    int built = 0;
    for (int i = 0; i < ITEMS_MAX && stream.getStatus() == STREAM_OK; ++i)
    {
        const int before = stream.getPosition();
        std::unique_ptr<ClassItem> item(ClassItem::loadItem(stream, 0));
        if (item)
        {
            ++built;
            item->dump(0, 0);
            item->dump(3, 1);
            std::printf("%d %d %d\n", item->persistSize(), item->objectSize(),
                        item->getItemLength());
            if (auto* part = dynamic_cast<VXPartBase*>(item.get()))
            {
                part->computeBounds();
                std::printf("%u %p %p\n", walk(*part), static_cast<void*>(part->findPart(7)),
                            static_cast<void*>(part->findPartSlot(7)));
            }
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
    // Borrowed by the stream, so a copy once per input and none per read.
    const std::vector<std::uint8_t> input(data, data + size);
    try
    {
        MemoryStream stored;
        const int built = loadAll(input, &stored);
        if (stored.getStatus() != STREAM_OK)
            fuzz::fail("storing loaded items failed");
        MemoryStream again;
        if (loadAll(stored.bytes(), &again) != built)
            fuzz::fail("stored items did not all load again");
        if (again.getStatus() != STREAM_OK)
            fuzz::fail("storing loaded items failed");
        if (stored.bytes() != again.bytes())
            fuzz::fail("stored items did not store to the same bytes again");
    }
    catch (const AssertException& e)
    {
        fuzz::reportFatal(e, data, size);
    }
    return 0;
}
