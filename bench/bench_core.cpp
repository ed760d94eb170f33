// Core services: the buffered read stream against the C library's unlocked buffered reads,
// with the small field sizes the persistent formats read (1 and 4 bytes, against getc_unlocked)
// and a larger block (64 bytes, against fread_unlocked). Every loop reads the same file in the
// same chunks with a size known at compile time, and both sides of a pair hand each chunk to
// the same sink: a 1- or 4-byte field is folded into a running value, as a reader uses a field
// it has just read, and a 64-byte block lands in the caller's buffer.
#include "filrstrm.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int FILE_BYTES = 1 << 20;

// A temporary file of FILE_BYTES bytes that lives as long as the program; the object that
// holds its name removes it, so the name is still alive when it does.
class BenchFile
{
public:
    BenchFile()
    {
        const char* base = std::getenv("TMPDIR");
        path = std::string(base && *base ? base : "/tmp") + "/quorvel-bench-XXXXXX";
        const int fd = mkstemp(path.data());
        if (fd < 0)
            std::abort();
        std::vector<char> bytes(FILE_BYTES);
        for (int i = 0; i < FILE_BYTES; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<char>(i * 31 + (i >> 8));
        const bool written = write(fd, bytes.data(), bytes.size()) == FILE_BYTES;
        close(fd);
        if (!written)
        {
            unlink(path.c_str());
            std::abort();
        }
    }
    ~BenchFile() { unlink(path.c_str()); }
    BenchFile(const BenchFile&) = delete;
    BenchFile& operator=(const BenchFile&) = delete;

    std::string path;
};

const char* benchFile()
{
    static const BenchFile file;
    return file.path.c_str();
}

void setBytes(benchmark::State& state, std::int64_t chunk)
{
    state.SetBytesProcessed(state.iterations() * (FILE_BYTES / chunk) * chunk);
}

// One field of Chunk bytes (1 or 4) as the persistent readers read it: through the typed
// helpers of the abstract stream, with a size the compiler knows.
template <int Chunk> bool readField(StreamIO& stream, std::uint32_t* field)
{
    if constexpr (Chunk == 1)
    {
        std::uint8_t value = 0;
        const bool ok = stream.readByte(&value);
        *field = value;
        return ok;
    }
    else
    {
        static_assert(Chunk == 4);
        std::uint32_t value = 0;
        const bool ok = stream.readInt32(&value);
        *field = value;
        return ok;
    }
}

template <int Chunk> void fileRStreamFields(benchmark::State& state)
{
    for (auto _ : state)
    {
        FileRStream file(benchFile());
        // The readers see only the abstract stream: hide the object's type from the compiler.
        StreamIO* stream = &file;
        benchmark::DoNotOptimize(stream);
        std::uint32_t sum = 0;
        for (int at = 0; at + Chunk <= FILE_BYTES; at += Chunk)
        {
            std::uint32_t field = 0;
            if (!readField<Chunk>(*stream, &field))
                state.SkipWithError("read failed");
            sum += field;
            benchmark::DoNotOptimize(sum);
        }
    }
    setBytes(state, Chunk);
}

// The C library's byte reader, Chunk calls a field, the bytes put together little-endian as a
// C reader of the same format would.
template <int Chunk> void getcUnlockedFields(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(benchFile(), "rb");
        std::uint32_t sum = 0;
        for (int at = 0; at + Chunk <= FILE_BYTES; at += Chunk)
        {
            std::uint32_t field = 0;
            for (int i = 0; i < Chunk; ++i)
            {
                const int c = getc_unlocked(file);
                if (c == EOF)
                    state.SkipWithError("read failed");
                field |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << (8 * i);
            }
            sum += field;
            benchmark::DoNotOptimize(sum);
        }
        std::fclose(file);
    }
    setBytes(state, Chunk);
}

// A block through the abstract stream's typed helper into the caller's buffer.
template <int Chunk> void fileRStreamBlocks(benchmark::State& state)
{
    std::uint8_t data[Chunk];
    for (auto _ : state)
    {
        FileRStream file(benchFile());
        StreamIO* stream = &file;
        benchmark::DoNotOptimize(stream);
        for (int at = 0; at + Chunk <= FILE_BYTES; at += Chunk)
        {
            if (!stream->readBytes(Chunk, data))
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(data);
        }
    }
    setBytes(state, Chunk);
}

// The C library's block reader, one call per chunk, into the same kind of buffer.
template <int Chunk> void freadUnlockedBlocks(benchmark::State& state)
{
    std::uint8_t data[Chunk];
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(benchFile(), "rb");
        for (int at = 0; at + Chunk <= FILE_BYTES; at += Chunk)
        {
            if (fread_unlocked(data, 1, Chunk, file) != Chunk)
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(data);
        }
        std::fclose(file);
    }
    setBytes(state, Chunk);
}

} // namespace

BENCHMARK(fileRStreamFields<1>)->Name("FileRStream/read/1");
BENCHMARK(fileRStreamFields<4>)->Name("FileRStream/read/4");
BENCHMARK(fileRStreamBlocks<64>)->Name("FileRStream/read/64");
BENCHMARK(getcUnlockedFields<1>)->Name("getc_unlocked/1");
BENCHMARK(getcUnlockedFields<4>)->Name("getc_unlocked/4");
BENCHMARK(freadUnlockedBlocks<64>)->Name("fread_unlocked/64");

BENCHMARK_MAIN();
