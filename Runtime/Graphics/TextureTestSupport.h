#pragma once
// Test support for texture objects: a fixture that owns the textures it makes, and the stored bytes of a texture
// with any field values, sound or not, as the read pass of Texture2D, Cubemap and Texture3D takes them.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TextureTest
{
    /// A test that owns the textures it makes: each one made by NewTexture is reset, and destroyed after the test.
    class TextureOwningTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }
        void TearDown() override
        {
            for (Object* object : m_Created)
                Object::DeleteWithAllocator(object);
        }

        template <class T = Texture2D> T* NewTexture(int32_t classID = Texture2D::kClassID)
        {
            T* texture = ObjectTest::Create<T>(classID);
            texture->Reset();
            m_Created.push_back(texture);
            return texture;
        }

        /// A test that destroys its textures itself clears this.
        std::vector<Object*> m_Created;
    };

    struct StoredFields
    {
        std::string name = "Stored";
        int32_t width = 4;
        int32_t height = 4;
        int32_t completeImageSize = 64;
        TextureFormat format = TexFormat::RGBA32;
        bool mipMap = false;
        bool readable = true;
        int32_t imageCount = 1;
        int32_t dimension = 2;
        GLTextureSettings settings;
        /// The bytes of "image data".
        std::vector<uint8_t> data = std::vector<uint8_t>(64, 0);
    };

    /// The fields in the order and form Texture2D writes them.
    inline std::vector<uint8_t> StoredBytes(StoredFields fields)
    {
        std::vector<uint8_t> bytes;
        WriteToMemory(bytes, 0,
                      [&](BinaryWriteTransfer& transfer)
                      {
                          bool readAllowed = true;
                          int32_t lightmapFormat = 0;
                          transfer.Transfer(fields.name, "m_Name");
                          transfer.Transfer(fields.width, "m_Width");
                          transfer.Transfer(fields.height, "m_Height");
                          transfer.Transfer(fields.completeImageSize, "m_CompleteImageSize");
                          transfer.Transfer(fields.format, "m_TextureFormat");
                          transfer.Transfer(fields.mipMap, "m_MipMap");
                          transfer.Transfer(fields.readable, "m_IsReadable");
                          transfer.Transfer(readAllowed, "m_ReadAllowed");
                          transfer.Align();
                          transfer.Transfer(fields.imageCount, "m_ImageCount");
                          transfer.Transfer(fields.dimension, "m_TextureDimension");
                          transfer.Transfer(fields.settings, "m_TextureSettings");
                          transfer.Transfer(lightmapFormat, "m_LightmapFormat");
                          uint32_t size = static_cast<uint32_t>(fields.data.size());
                          transfer.TransferTypeless(size, "image data");
                          transfer.TransferTypelessData(size, fields.data.data());
                      });
        return bytes;
    }
} // namespace TextureTest
