// Core services: the buffered read stream against the C library's buffered reads, with the
// small field sizes the persistent formats read (1 and 4 bytes) and a larger one. The locking
// fread alone would flatter the stream: fread_unlocked and getc_unlocked stand beside it.
#include "filrstrm.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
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

void fileRStreamRead(benchmark::State& state)
{
    const int chunk = static_cast<int>(state.range(0));
    std::vector<char> data(static_cast<std::size_t>(chunk));
    for (auto _ : state)
    {
        FileRStream stream(benchFile());
        for (int at = 0; at + chunk <= FILE_BYTES; at += chunk)
        {
            if (!stream.read(chunk, data.data()))
                state.SkipWithError("read failed");
        }
        benchmark::DoNotOptimize(data.data());
    }
    setBytes(state, chunk);
}

// Reads the file in chunks with one of the C library's block reads.
template <std::size_t (*readChunk)(void*, std::size_t, std::size_t, std::FILE*)>
void cRead(benchmark::State& state)
{
    const auto chunk = static_cast<std::size_t>(state.range(0));
    std::vector<char> data(chunk);
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(benchFile(), "rb");
        for (std::size_t at = 0; at + chunk <= FILE_BYTES; at += chunk)
        {
            if (readChunk(data.data(), 1, chunk, file) != chunk)
                state.SkipWithError("read failed");
        }
        benchmark::DoNotOptimize(data.data());
        std::fclose(file);
    }
    setBytes(state, state.range(0));
}

// The C library's fastest byte reader, a chunk at a time.
void getcUnlockedRead(benchmark::State& state)
{
    const auto chunk = static_cast<std::size_t>(state.range(0));
    std::vector<char> data(chunk);
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(benchFile(), "rb");
        for (std::size_t at = 0; at + chunk <= FILE_BYTES; at += chunk)
        {
            for (std::size_t i = 0; i < chunk; ++i)
            {
                const int c = getc_unlocked(file);
                if (c == EOF)
                    state.SkipWithError("read failed");
                data[i] = static_cast<char>(c);
            }
        }
        benchmark::DoNotOptimize(data.data());
        std::fclose(file);
    }
    setBytes(state, state.range(0));
}

} // namespace

BENCHMARK(fileRStreamRead)->Name("FileRStream/read")->Arg(1)->Arg(4)->Arg(64);
BENCHMARK(cRead<std::fread>)->Name("fread")->Arg(1)->Arg(4)->Arg(64);
BENCHMARK(cRead<fread_unlocked>)->Name("fread_unlocked")->Arg(1)->Arg(4)->Arg(64);
BENCHMARK(getcUnlockedRead)->Name("getc_unlocked")->Arg(1)->Arg(4)->Arg(64);

BENCHMARK_MAIN();
