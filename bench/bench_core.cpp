// Core services: the buffered read stream against the C library's unlocked buffered reads,
// with the small field sizes the persistent formats read (1 and 4 bytes, against getc_unlocked)
// and a larger block (64 bytes, against fread_unlocked). Every loop reads the same file in the
// same chunks with a size known at compile time.
#include "filrstrm.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdint>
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

// One read of Chunk bytes as the persistent readers make it: through the typed helpers of the
// abstract stream, with a size the compiler knows.
template <int Chunk> bool readChunk(StreamIO& stream, std::uint8_t* data)
{
    if constexpr (Chunk == 1)
        return stream.readByte(data);
    else if constexpr (Chunk == 4)
    {
        std::int32_t value = 0;
        const bool ok = stream.readInt32(&value);
        std::memcpy(data, &value, sizeof value);
        return ok;
    }
    else
        return stream.readBytes(Chunk, data);
}

template <int Chunk> void fileRStreamRead(benchmark::State& state)
{
    std::uint8_t data[Chunk];
    for (auto _ : state)
    {
        FileRStream file(benchFile());
        // The readers see only the abstract stream: hide the object's type from the compiler.
        StreamIO* stream = &file;
        benchmark::DoNotOptimize(stream);
        for (int at = 0; at + Chunk <= FILE_BYTES; at += Chunk)
        {
            if (!readChunk<Chunk>(*stream, data))
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(data);
        }
    }
    setBytes(state, Chunk);
}

// The C library's byte reader, Chunk calls per chunk.
template <int Chunk> void getcUnlockedRead(benchmark::State& state)
{
    std::uint8_t data[Chunk];
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(benchFile(), "rb");
        for (int at = 0; at + Chunk <= FILE_BYTES; at += Chunk)
        {
            for (int i = 0; i < Chunk; ++i)
            {
                const int c = getc_unlocked(file);
                if (c == EOF)
                    state.SkipWithError("read failed");
                data[i] = static_cast<std::uint8_t>(c);
            }
            benchmark::DoNotOptimize(data);
        }
        std::fclose(file);
    }
    setBytes(state, Chunk);
}

// The C library's block reader, one call per chunk.
template <int Chunk> void freadUnlockedRead(benchmark::State& state)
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

BENCHMARK(fileRStreamRead<1>)->Name("FileRStream/read/1");
BENCHMARK(fileRStreamRead<4>)->Name("FileRStream/read/4");
BENCHMARK(fileRStreamRead<64>)->Name("FileRStream/read/64");
BENCHMARK(getcUnlockedRead<1>)->Name("getc_unlocked/1");
BENCHMARK(getcUnlockedRead<4>)->Name("getc_unlocked/4");
BENCHMARK(freadUnlockedRead<64>)->Name("fread_unlocked/64");

BENCHMARK_MAIN();
