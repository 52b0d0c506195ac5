/*
 * Lends out temporary render textures and keeps returned ones for reuse. A texture's instance id
 * is either in the taken set or, with the frame of its return, in the free list. GetTempBuffer
 * moves a matching id from free to taken or creates a texture, ReleaseTempBuffer moves it back,
 * and GarbageCollect advances the frame count and destroys what has lain idle too long. One global
 * manager serves all callers; InitRenderBufferManager has to run before GetRenderBufferManager is
 * used.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenTargetRects.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Utilities/Log.h"

#include <memory>
#include <string>

namespace
{
    std::unique_ptr<RenderBufferManager> s_Manager;

    // Large enough for a node of either container on this platform; bigger requests go to the heap.
    constexpr size_t kNodeSize = 48;
    constexpr size_t kNodeBlockSize = 32768;
    /// Frames a handed-back texture may stay idle before it is destroyed.
    constexpr uint32_t kMaxIdleFrames = 15;

    // The manager stores ids instead of pointers, so each use looks the texture up again and must
    // cope with null.
    RenderTexture* FindTexture(int32_t instanceID)
    {
        Object* object = FindOrLoadObjectByInstanceID(instanceID);
        return Object::IsKindOf(object, RenderTexture::kClassID) ? static_cast<RenderTexture*>(object) : nullptr;
    }

    // Everything must agree exactly; a larger free texture is not used for a smaller request.
    bool Matches(const RenderTexture& texture, int width, int height, int depthFormat, RenderTextureFormat colorFormat,
                 bool isCube, bool isPowerOfTwo)
    {
        return texture.GetDepthFormat() == depthFormat && texture.GetColorFormat() == colorFormat &&
               texture.IsCubemap() == isCube && texture.IsPowerOfTwo() == isPowerOfTwo && texture.GetWidth() == width &&
               texture.GetHeight() == height;
    }
} // namespace

// Both containers take their nodes from m_NodePool, so the class must declare the pool before
// them: it is then built first and destroyed last.
RenderBufferManager::RenderBufferManager(uint32_t firstFrame)
    : m_NodePool(false, "mempoolalloc", kNodeSize, kNodeBlockSize),
      m_FreeBuffers(MemoryPoolAllocator<TempBufferEntry>(m_NodePool)),
      m_TakenBuffers(std::less<int32_t>(), MemoryPoolAllocator<int32_t>(m_NodePool)), m_CurrentFrame(firstFrame)
{
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat,
                                                  RenderTextureFormat colorFormat, bool isCube, bool isPowerOfTwo)
{
    // Resolved before the search, because free textures are compared by their concrete format.
    if (colorFormat == RenderTexFormat::Default)
    {
        GfxDevice* device = GetGfxDevicePointer();
        colorFormat =
            device != nullptr ? device->GetDefaultRenderTextureFormat() : RenderTextureFormat(RenderTexFormat::ARGB32);
    }
    if (width <= 0 || height <= 0)
    {
        // A cube cannot take its size from the camera's rectangle.
        if (isCube)
            return nullptr;
        Rectf pixels;
        if (!GetCurrentCameraPixelRect(pixels))
            return nullptr;
        // Only -1 stands for the camera's side, rounded to the nearest pixel: 639.6 gives 640.
        if (width == -1)
            width = static_cast<int>(static_cast<uint32_t>(pixels.width + 0.5f));
        if (height == -1)
            height = static_cast<int>(static_cast<uint32_t>(pixels.height + 0.5f));
    }
    if (width > 0 && height > 0 && isCube && (!IsPowerOfTwo(static_cast<uint32_t>(width)) || width != height))
        return nullptr;

    for (auto entry = m_FreeBuffers.begin(); entry != m_FreeBuffers.end(); ++entry)
    {
        RenderTexture* texture = FindTexture(entry->instanceID);
        if (texture == nullptr || !Matches(*texture, width, height, depthFormat, colorFormat, isCube, isPowerOfTwo))
            continue;
        // The id is copied into the taken set before the erase, which invalidates the entry.
        m_TakenBuffers.insert(entry->instanceID);
        m_FreeBuffers.erase(entry);
        // The previous user may have changed the sampling settings, so a reused texture gets them
        // reset.
        GLTextureSettings& settings = texture->GetSettings();
        settings.m_FilterMode = 1;
        settings.m_Aniso = 1;
        settings.m_MipBias = 0.0f;
        settings.m_WrapMode = 1;
        texture->ApplySettings();
        return texture;
    }

    ++m_TempBufferCounter;
    auto* texture = static_cast<RenderTexture*>(Object::CreateByClassID(RenderTexture::kClassID));
    if (texture == nullptr)
        return nullptr;
    // Size and formats are set between Reset and AfterLoad, so they are in place when AfterLoad
    // runs.
    texture->Reset();
    texture->SetIsPowerOfTwo(isPowerOfTwo);
    texture->SetHideFlags(4);
    texture->SetName(("TempBuffer " + std::to_string(m_TempBufferCounter)).c_str());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetCubemap(isCube);
    texture->AfterLoad(AfterLoadMode::CreatedOrCopied);
    // Without this record ReleaseTempBuffer would reject the texture.
    m_TakenBuffers.insert(texture->GetInstanceID());
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const auto taken = m_TakenBuffers.find(texture->GetInstanceID());
    // Also catches a second release of the same texture, whose id has already left the set; it
    // would otherwise be listed as free twice.
    if (taken == m_TakenBuffers.end())
    {
        FENRA_ERROR_OBJECT("Attempting to release RenderTexture that were not gotten as a temp buffer",
                           texture->GetInstanceID());
        return;
    }
    m_TakenBuffers.erase(taken);
    m_FreeBuffers.push_back(TempBufferEntry{m_CurrentFrame, texture->GetInstanceID()});
}

void RenderBufferManager::GarbageCollect()
{
    ++m_CurrentFrame;
    for (auto entry = m_FreeBuffers.begin(); entry != m_FreeBuffers.end();)
    {
        // A texture released in frame 10 is kept through frame 25 and destroyed in frame 26. The
        // unsigned difference stays right when the counter wraps.
        if (m_CurrentFrame - entry->releaseFrame <= kMaxIdleFrames)
        {
            ++entry;
            continue;
        }
        // An entry whose texture is already gone is dropped all the same.
        if (RenderTexture* texture = FindTexture(entry->instanceID))
            DestroyObjectImmediate(texture);
        entry = m_FreeBuffers.erase(entry);
    }
}

void RenderBufferManager::Cleanup()
{
    // Textures still lent out are destroyed as well, so pointers to them must not be used
    // afterwards.
    for (int32_t instanceID : m_TakenBuffers)
    {
        if (RenderTexture* texture = FindTexture(instanceID))
            DestroyObjectImmediate(texture);
    }
    m_TakenBuffers.clear();
    for (const TempBufferEntry& entry : m_FreeBuffers)
    {
        if (RenderTexture* texture = FindTexture(entry.instanceID))
            DestroyObjectImmediate(texture);
    }
    m_FreeBuffers.clear();
}

void InitRenderBufferManager()
{
    // A repeated call keeps the existing manager and its textures.
    if (s_Manager == nullptr)
        s_Manager = std::make_unique<RenderBufferManager>();
}

void CleanupRenderBufferManager()
{
    s_Manager.reset();
}

RenderBufferManager& GetRenderBufferManager()
{
    // Dereferences without a check; code that may run before initialisation or after cleanup has
    // to use GetRenderBufferManagerPtr and test for null.
    return *s_Manager;
}

RenderBufferManager* GetRenderBufferManagerPtr()
{
    return s_Manager.get();
}
