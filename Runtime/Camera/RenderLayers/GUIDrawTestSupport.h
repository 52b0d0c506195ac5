#pragma once
// Test helpers for GUI drawing on the headless device: the shipped GUI texture shader compiled from its source
// and installed as the GUI texture material's, a render texture of any size to draw into, and small textures
// whose texels say where they are.

#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderTestSupport.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace GUIDrawTest
{
    inline std::string ReadSourceFile(const std::string& relativePath)
    {
        std::ifstream file(std::string(FENRA_SOURCE_DIR) + "/" + relativePath);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    inline Shader*& InstalledShader()
    {
        static Shader* s_Shader = nullptr;
        return s_Shader;
    }

    /// Shaders, the GUI texture material's shader and the objects a test makes; all gone with the helper.
    class World
    {
    public:
        /// With empty text, the shipped "Internal-GUITexture.shader".
        explicit World(const std::string& guiShaderText = std::string())
        {
            InstalledShader() = shaders.MakeFromText(
                guiShaderText.empty() ? ReadSourceFile("BuiltinResources/Shaders/Internal-GUITexture.shader")
                                      : guiShaderText);
            GUITexture::SetShaderLookup([] { return InstalledShader(); });
        }
        ~World()
        {
            if (RenderTexture::GetActive() != nullptr)
                RenderTexture::SetActive(nullptr);
            for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            {
                if (Object* object = InstanceIDToObject(*it))
                    DestroyObjectImmediate(object);
            }
            GUITexture::SetShaderLookup(nullptr);
            InstalledShader() = nullptr;
        }
        World(const World&) = delete;
        World& operator=(const World&) = delete;

        template <class T> T* Keep(T* object)
        {
            m_Made.push_back(object->GetInstanceID());
            return object;
        }

        /// An active render texture of the size, cleared to opaque black.
        RenderTexture* Target(int width, int height)
        {
            auto* texture = Keep(ObjectTest::Create<RenderTexture>(RenderTexture::kClassID));
            texture->Reset();
            texture->SetWidth(width);
            texture->SetHeight(height);
            RenderTexture::SetActive(texture);
            GetGfxDevice().Clear(ClearFlags::All, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
            return texture;
        }

        /// An RGBA32 texture with point filtering, filled by the generator.
        Texture2D* MakeTexture(int width, int height, TextureGenerator2D generator, bool mipMaps = false)
        {
            Texture2D* texture = Keep(CreateGeneratedTexture2D(width, height, TexFormat::RGBA32, generator, mipMaps));
            texture->SetFilterMode(0);
            texture->SetWrapMode(1);
            return texture;
        }

        ShaderTest::ShaderWorld shaders;

    private:
        std::vector<int32_t> m_Made;
    };

    /// Red counts texels across in steps of 8, green counts them up; opaque.
    inline void WhereTexel(Texture*, uint8_t* pixel, int x, int y, int, int)
    {
        pixel[0] = static_cast<uint8_t>(x * 8);
        pixel[1] = static_cast<uint8_t>(y * 8);
        pixel[2] = 0;
        pixel[3] = 255;
    }

    inline void White(Texture*, uint8_t* pixel, int, int, int, int)
    {
        pixel[0] = pixel[1] = pixel[2] = pixel[3] = 255;
    }

    /// The bottom half red, the top half green.
    inline void RedBelowGreen(Texture*, uint8_t* pixel, int, int y, int, int height)
    {
        const bool top = y >= height / 2;
        pixel[0] = top ? 0 : 255;
        pixel[1] = top ? 255 : 0;
        pixel[2] = 0;
        pixel[3] = 255;
    }
} // namespace GUIDrawTest
