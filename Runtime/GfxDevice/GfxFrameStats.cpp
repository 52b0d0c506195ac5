/*
 * Adds up a frame's draw and batch counters and works out the back buffer's memory and the time
 * since the timer started.
 */
#include "Runtime/GfxDevice/GfxFrameStats.h"

int64_t GfxFrameStats::BackBuffer::GetSize() const
{
    const int64_t sampleCount = samples > 0 ? samples : 1;
    // The cast makes the product 64-bit, so large sizes don't overflow. With the defaults, 64 x 64
    // x (4 + 8 x 1) gives 49152 bytes; 4 samples give 64 x 64 x (4 + 8 x 4), or 147456.
    return static_cast<int64_t>(width) * height * (singleSampleBytes + (colorBytes + depthBytes) * sampleCount);
}

void GfxFrameStats::ClearCounters()
{
    changes = Changes();
    redundant = Redundant();
    draws = Draws();
    batches = Batches();
}

void GfxFrameStats::AddDrawCall(int32_t triangles, int32_t vertices, int64_t ticksBefore, int64_t ticksAfter,
                                int32_t primitives)
{
    draws.calls += 1;
    draws.triangles += triangles;
    draws.vertices += vertices;
    draws.submitTicks += ticksAfter - ticksBefore;
    draws.primitives += primitives >= 1 ? primitives : triangles;
}

void GfxFrameStats::AddBatch(int32_t objects, int32_t triangles, int32_t vertices, int64_t ticks)
{
    batches.batches += 1;
    batches.batchedObjects += objects;
    batches.batchedTriangles += triangles;
    batches.batchedVertices += vertices;
    batches.batchTicks += ticks;
}

int64_t GfxFrameStats::GetTicksSinceTimerStart() const
{
    return m_TimerStartTicks == 0 ? 0 : GetGfxClockTicks() - m_TimerStartTicks;
}
