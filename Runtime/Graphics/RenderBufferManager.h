#pragma once
// The pool of temporary render textures: image filters, grab passes, cube-map cameras and scripts borrow a render
// texture of a given size and format and hand it back. A handed-back texture keeps its surfaces and pixels and
// goes to the next request with exactly the same parameters; one idle for more than 15 frames is destroyed. The
// pool owns every texture it made and knows them by instance ID, so a texture destroyed behind its back is simply
// skipped. Main thread only.

#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/MemoryPoolAllocator.h"

#include <cstdint>
#include <functional>
#include <list>
#include <set>

class RenderTexture;

class RenderBufferManager
{
public:
    /// The frame counter starts at firstFrame (tests start it just below the wrap).
    explicit RenderBufferManager(uint32_t firstFrame = 0);
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    /// A free texture of exactly these parameters, or a new one. -1 for a side means the current camera's pixel
    /// size; colour format 7 the device's default. Null for an invalid cube request or a screen-sized one without
    /// a current camera.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, RenderTextureFormat colorFormat, bool isCube,
                                 bool isPowerOfTwo);
    /// Hands a texture back; null is ignored, one not handed out is refused with an error.
    void ReleaseTempBuffer(RenderTexture* texture);
    /// Once a frame: destroys the textures idle for more than 15 frames.
    void GarbageCollect();
    /// Destroys every texture the pool owns.
    void Cleanup();

    size_t GetFreeCount() const { return m_FreeBuffers.size(); }
    size_t GetTakenCount() const { return m_TakenBuffers.size(); }

private:
    struct TempBufferEntry
    {
        uint32_t releaseFrame = 0;
        int32_t instanceID = 0;
    };

    // The list's and the set's nodes, so the per-frame traffic of temporary buffers stays off the heap.
    MemoryPool m_NodePool;
    std::list<TempBufferEntry, MemoryPoolAllocator<TempBufferEntry>> m_FreeBuffers;
    std::set<int32_t, std::less<int32_t>, MemoryPoolAllocator<int32_t>> m_TakenBuffers;
    int32_t m_TempBufferCounter = 0;
    // Unsigned, so the idle test keeps working when the counter wraps.
    uint32_t m_CurrentFrame = 0;
};

void InitRenderBufferManager();
void CleanupRenderBufferManager();
/// The pool; InitRenderBufferManager must have run.
RenderBufferManager& GetRenderBufferManager();
/// The pool, or null before InitRenderBufferManager.
RenderBufferManager* GetRenderBufferManagerPtr();
