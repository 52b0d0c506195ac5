#pragma once
// What both OpenGL ES devices do to one texture level before it goes to the API: ARGB 4-4-4-4 words rotated into
// the API's RGBA 4-4-4-4, ETC1 levels padded to whole blocks. Uncompressed and natively compressed levels of the
// other formats go as they are.

#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

/// Turns one level, already in a format the context takes, into the bytes the API call takes. The buffer grows
/// to the first (largest) level of an upload and is reused for the rest.
class GLESTextureLevelPreparer
{
public:
    explicit GLESTextureLevelPreparer(TextureFormat format) : m_Format(format) {}

    /// Fills outData and outBytes for a level of the format.
    void Prepare(const uint8_t* data, int width, int height, const uint8_t*& outData, size_t& outBytes)
    {
        const size_t storedBytes = static_cast<size_t>(CalculateImageSize(width, height, m_Format));
        if (m_Format == TexFormat::ARGB16)
        {
            RotateARGB16(data, width, height);
            outData = m_Scratch.data();
            outBytes = storedBytes;
            return;
        }
        // ETC1 levels whose sides are not multiples of 4 are stored shorter than the whole blocks the API reads:
        // the blocks are in row order, so the missing ones are the last bytes, added as zeros.
        const size_t wholeBytes = m_Format == TexFormat::ETC1RGB
                                      ? static_cast<size_t>((width + 3) / 4) * static_cast<size_t>((height + 3) / 4) * 8
                                      : storedBytes;
        if (wholeBytes > storedBytes)
        {
            Grow(wholeBytes);
            std::memcpy(m_Scratch.data(), data, storedBytes);
            std::memset(m_Scratch.data() + storedBytes, 0, wholeBytes - storedBytes);
            outData = m_Scratch.data();
            outBytes = wholeBytes;
            return;
        }
        outData = data;
        outBytes = storedBytes;
    }

private:
    // ARGB 4-4-4-4 words become RGBA 4-4-4-4: alpha moves from the top nibble to the bottom one.
    void RotateARGB16(const uint8_t* data, int width, int height)
    {
        const size_t pixels = static_cast<size_t>(width) * height;
        Grow(pixels * 2);
        for (size_t i = 0; i < pixels; ++i)
        {
            uint16_t word;
            std::memcpy(&word, data + i * 2, 2);
            word = static_cast<uint16_t>((word << 4) | (word >> 12));
            std::memcpy(m_Scratch.data() + i * 2, &word, 2);
        }
    }

    void Grow(size_t bytes)
    {
        if (m_Scratch.size() < bytes)
            m_Scratch.resize(bytes);
    }

    TextureFormat m_Format;
    std::vector<uint8_t> m_Scratch;
};

inline int GetGLESTextureLevelSide(int side, int level)
{
    return std::max(level < 31 ? side >> level : 0, 1);
}

/// Which levels of a chain go to the API: from the first level not skipped on, those whose sides are within the
/// maximum texture size. The levels sent are numbered from 0, so the texture is complete.
struct GLESTextureLevelPlan
{
    int width = 0;
    int height = 0;
    int skip = 0;
    int maxSize = 0;
    int mipCount = 0;

    bool IsSent(int level) const
    {
        return level >= skip && GetGLESTextureLevelSide(width, level) <= maxSize &&
               GetGLESTextureLevelSide(height, level) <= maxSize;
    }
    int CountSent() const
    {
        int count = 0;
        for (int level = 0; level < mipCount; ++level)
            count += IsSent(level) ? 1 : 0;
        return count;
    }
};

inline GLESTextureLevelPlan MakeGLESTextureLevelPlan(int width, int height, int mipCount, int skipMipLevels,
                                                     int maxSize)
{
    GLESTextureLevelPlan plan;
    plan.width = width;
    plan.height = height;
    plan.mipCount = mipCount;
    plan.skip = std::clamp(skipMipLevels, 0, std::max(mipCount - 1, 0));
    plan.maxSize = maxSize;
    return plan;
}

/// The number of levels the plan sends; a chain with none (every level above the maximum size) is reported.
inline int CountSentGLESTextureLevels(const GLESTextureLevelPlan& plan)
{
    const int sent = plan.CountSent();
    if (sent == 0)
        FENRA_ERROR(FormatString("Texture of %dx%d has no mip level within the maximum texture size %d", plan.width,
                                 plan.height, plan.maxSize));
    return sent;
}

/// Prepares every level of the plan that is sent and hands it to send(apiLevel, width, height, data, bytes), the
/// levels numbered from 0; the chain's data is walked level by level in the stored format.
template <typename Send>
void ForEachSentGLESTextureLevel(const GLESTextureLevelPlan& plan, const uint8_t* data, TextureFormat format,
                                 Send&& send)
{
    GLESTextureLevelPreparer preparer(format);
    int apiLevel = 0;
    const uint8_t* levelData = data;
    for (int level = 0; level < plan.mipCount; ++level)
    {
        const int levelWidth = GetGLESTextureLevelSide(plan.width, level);
        const int levelHeight = GetGLESTextureLevelSide(plan.height, level);
        if (plan.IsSent(level))
        {
            const uint8_t* upload = nullptr;
            size_t bytes = 0;
            preparer.Prepare(levelData, levelWidth, levelHeight, upload, bytes);
            send(apiLevel++, levelWidth, levelHeight, upload, bytes);
        }
        levelData += CalculateImageSize(levelWidth, levelHeight, format);
    }
}
