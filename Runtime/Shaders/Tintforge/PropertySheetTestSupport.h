#pragma once
// Test support for property sheets and texture environments: textures that need no device (a chosen texture ID,
// UV scale and mip bias), and a recorder of what reaches the device's texture units.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Matrix4x4.h"

#include <vector>

namespace SheetTest
{
    /// A texture of `Base` (Texture2D or Cubemap) with the ID, UV scale and mip bias a test gives it.
    template <class Base> class TestTexture : public Base
    {
    public:
        TestTexture(BaseAllocator* allocator, ObjectCreationMode mode) : Base(allocator, mode) {}

        void SetTestID(TextureID id) { this->m_TexID = id; }
        /// As a render texture does when its size changes: the users follow.
        void SetTestUVScale(float x, float y)
        {
            this->m_UVScaleX = x;
            this->m_UVScaleY = y;
            this->NotifyUVScaleChanged();
        }
        void SetTestMipBias(float bias)
        {
            this->GetSettings().m_MipBias = bias;
            this->NotifyMipBiasChanged();
        }
    };

    /// Owns the test textures it makes.
    class TextureMaker
    {
    public:
        TextureMaker() { ObjectTest::StartClassRegistry(); }
        ~TextureMaker()
        {
            for (Object* texture : m_Made)
                DestroyObjectImmediate(texture);
        }
        TextureMaker(const TextureMaker&) = delete;
        TextureMaker& operator=(const TextureMaker&) = delete;

        /// A width x height RGBA texture under the given ID.
        TestTexture<Texture2D>* Make2D(TextureID id, int width, int height)
        {
            auto* texture = ObjectTest::CreateUnregistered<TestTexture<Texture2D>>();
            texture->Reset();
            texture->InitTexture(width, height, TexFormat::RGBA32, 0, 1);
            texture->SetTestID(id);
            m_Made.push_back(texture);
            return texture;
        }

        TestTexture<Cubemap>* MakeCube(TextureID id, int size)
        {
            auto* texture = ObjectTest::CreateUnregistered<TestTexture<Cubemap>>();
            texture->Reset();
            texture->InitTexture(size, size, TexFormat::RGBA32, 0, 6);
            texture->SetTestID(id);
            m_Made.push_back(texture);
            return texture;
        }

    private:
        std::vector<Object*> m_Made;
    };

    /// Stands in for the device in ApplyTexEnvDataTo.
    struct UnitRecorder
    {
        struct Call
        {
            char kind; // 't' texture, 'm' transform, 'b' bias
            int unit;
        };
        std::vector<Call> calls;
        TextureID lastTexture = 0;
        TextureDimension lastDimension = TextureDimension::None;
        TexGenMode lastTexGen = TexGenMode::Unset;
        bool lastIdentity = false;
        Matrix4x4f lastMatrix;
        float lastBias = 0.0f;

        void SetTexture(int unit, TextureID texture, TextureDimension dimension)
        {
            calls.push_back({'t', unit});
            lastTexture = texture;
            lastDimension = dimension;
        }
        void SetTextureTransform(int unit, TextureDimension, TexGenMode texGen, bool identity, const Matrix4x4f& matrix)
        {
            calls.push_back({'m', unit});
            lastTexGen = texGen;
            lastIdentity = identity;
            lastMatrix = matrix;
        }
        void SetTextureBias(int unit, float bias)
        {
            calls.push_back({'b', unit});
            lastBias = bias;
        }
    };
} // namespace SheetTest
