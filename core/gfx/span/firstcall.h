// The first-call protocol of the span routines (renderers, edge walkers, translucent copiers).
// Every such routine owns one GFXSpanCode: its first-call flag and the block of per-call
// constants that the loops would otherwise find patched into their own instructions. No code
// is made writable: the block stands in for the patch sites, and the loops read the copy that
// gfxSpanEntry hands back, so a constant costs the loop neither a register load per span nor a
// store into code.
//
//     const auto k = gfxSpanEntry<GFXSpanFPU::reset>(sfCode, [] { return Constants{...}; });
//
// is the whole protocol of a participant; its loops follow, reading k.
#pragma once

#include <cstdint>

// What the routine's first call does to the floating-point unit.
enum class GFXSpanFPU
{
    untouched, // integer routines
    reset,     // routines that compute in floating point
};

// Round to nearest (ties to even), every exception masked: the x87 control word with the
// 64-bit significand, and the SSE control register. The state stays for the whole program.
void gfxResetFloatingPoint();

// One routine's protocol state, in static storage, one per routine. Constants' default
// member values are the fillers the block holds until the first call.
template <typename Constants> struct GFXSpanCode
{
    std::int32_t firstCall = 0; // 1 from the routine's first call on; never cleared
    Constants constants{};      // the constants of the routine's latest call
};

// The entry of a participant, before any of its loops: on the first call only, the flag is set
// and (reset routines) the floating-point unit reset, then onFirstCall runs (a one-time table
// build); on every call compute() gives this call's constants, which go into the routine's
// block and come back as the copy its loops use. compute runs after the reset, so it may
// compute in floating point. Never call it per span or pixel; never keep k across calls.
template <GFXSpanFPU fpu, typename Constants, typename Compute, typename FirstCall>
[[nodiscard]] inline Constants gfxSpanEntry(GFXSpanCode<Constants>& code, Compute compute,
                                            FirstCall onFirstCall)
{
    // Equality with 1, as the renderers and walkers test it; only 0 and 1 are ever stored.
    if (code.firstCall != 1)
    {
        code.firstCall = 1;
        if constexpr (fpu == GFXSpanFPU::reset)
            gfxResetFloatingPoint();
        onFirstCall();
    }
    code.constants = compute();
    return code.constants;
}

template <GFXSpanFPU fpu, typename Constants, typename Compute>
[[nodiscard]] inline Constants gfxSpanEntry(GFXSpanCode<Constants>& code, Compute compute)
{
    return gfxSpanEntry<fpu>(code, compute, [] {});
}

// The same entry for loops that read their constants from the block itself: fill(block) writes
// this call's constants in place, field by field, and the block comes back. A copy of a block
// just written field by field would be read back wider than it was stored, which stalls.
template <GFXSpanFPU fpu, typename Constants, typename Fill>
[[nodiscard]] inline const Constants& gfxSpanEntryInPlace(GFXSpanCode<Constants>& code, Fill fill)
{
    if (code.firstCall != 1)
    {
        code.firstCall = 1;
        if constexpr (fpu == GFXSpanFPU::reset)
            gfxResetFloatingPoint();
    }
    fill(code.constants);
    return code.constants;
}
