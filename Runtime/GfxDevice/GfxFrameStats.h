#pragma once
// What the device did during one frame. The counters are cleared when the device is built and again by the
// player loop after each presented frame; the frame timer starts once, when start-up has finished.

#include "Runtime/GfxDevice/GfxClock.h"

#include <cstdint>

struct GfxFrameStats
{
    struct Changes
    {
        int32_t textureBinds = 0;
        int32_t renderTargetChanges = 0;
        int32_t vertexBufferUploads = 0;
        int32_t vertexBufferUploadBytes = 0;
        int32_t indexBufferUploads = 0;
        int32_t indexBufferUploadBytes = 0;
    };
    struct Redundant
    {
        int32_t programBindsSkipped = 0;
        int32_t textureBindsSkipped = 0;
    };
    struct Draws
    {
        int32_t calls = 0;
        int32_t triangles = 0;
        int32_t primitives = 0;
        int32_t vertices = 0;
        int64_t submitTicks = 0;
        /// Spent in the cameras' clears.
        int64_t clearTicks = 0;
    };
    struct Batches
    {
        int32_t batches = 0;
        int32_t batchedObjects = 0;
        int32_t batchedTriangles = 0;
        int32_t batchedVertices = 0;
        int64_t batchTicks = 0;
    };
    /// The back buffer, for memory statistics.
    struct BackBuffer
    {
        int32_t width = 64;
        int32_t height = 64;
        int32_t singleSampleBytes = 4;
        int32_t colorBytes = 4;
        int32_t depthBytes = 4;
        int32_t samples = 0;

        /// width x height x (single-sample bytes + (colour + depth bytes) x samples); no samples count as 1.
        int64_t GetSize() const;
    };

    Changes changes;
    Redundant redundant;
    Draws draws;
    Batches batches;
    BackBuffer backBuffer;
    /// Bytes of every live render surface; raised by creation, lowered by destruction, never cleared.
    int64_t renderSurfaceBytes = 0;

    /// Clears the four counter blocks; the back buffer, surface memory and timer stay.
    void ClearCounters();

    /// One draw: triangles as the caller counts them, vertices, the ticks before and after submission, and the
    /// primitives the API drew (below 1: the triangle count stands in).
    void AddDrawCall(int32_t triangles, int32_t vertices, int64_t ticksBefore, int64_t ticksAfter, int32_t primitives);
    /// One merged draw of several objects.
    void AddBatch(int32_t objects, int32_t triangles, int32_t vertices, int64_t ticks);

    void StartFrameTimer() { m_TimerStartTicks = GetGfxClockTicks(); }
    bool IsFrameTimerRunning() const { return m_TimerStartTicks != 0; }
    /// Ticks since the timer started; 0 before.
    int64_t GetTicksSinceTimerStart() const;

private:
    int64_t m_TimerStartTicks = 0;
};
