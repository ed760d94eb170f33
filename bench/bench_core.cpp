// Core services: the buffered read stream against the C library's buffered reads, with the
// small field sizes the persistent formats read (1 and 4 bytes) and a larger one.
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

const std::string& benchFile()
{
    static const std::string path = []
    {
        const char* base = std::getenv("TMPDIR");
        std::string name = std::string(base && *base ? base : "/tmp") + "/quorvel-bench-XXXXXX";
        const int fd = mkstemp(name.data());
        std::vector<char> bytes(FILE_BYTES);
        for (int i = 0; i < FILE_BYTES; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<char>(i * 31 + (i >> 8));
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != FILE_BYTES)
            std::abort();
        close(fd);
        std::atexit([] { unlink(path.c_str()); });
        return name;
    }();
    return path;
}

void fileRStreamRead(benchmark::State& state)
{
    const int chunk = static_cast<int>(state.range(0));
    std::vector<char> data(static_cast<std::size_t>(chunk));
    for (auto _ : state)
    {
        FileRStream stream(benchFile().c_str());
        for (int at = 0; at + chunk <= FILE_BYTES; at += chunk)
        {
            if (!stream.read(chunk, data.data()))
                state.SkipWithError("read failed");
        }
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * (FILE_BYTES / chunk) * chunk);
}

void freadRead(benchmark::State& state)
{
    const auto chunk = static_cast<std::size_t>(state.range(0));
    std::vector<char> data(chunk);
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(benchFile().c_str(), "rb");
        for (std::size_t at = 0; at + chunk <= FILE_BYTES; at += chunk)
        {
            if (std::fread(data.data(), 1, chunk, file) != chunk)
                state.SkipWithError("fread failed");
        }
        benchmark::DoNotOptimize(data.data());
        std::fclose(file);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(FILE_BYTES / chunk * chunk));
}

} // namespace

BENCHMARK(fileRStreamRead)->Name("FileRStream/read")->Arg(1)->Arg(4)->Arg(64);
BENCHMARK(freadRead)->Name("fread")->Arg(1)->Arg(4)->Arg(64);

BENCHMARK_MAIN();
