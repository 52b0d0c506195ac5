/*
 * Fills temporary pool textures with what is on screen and publishes them as global shader
 * properties. ApplyGrabPass works out the size from the current camera or active render texture,
 * takes or reuses a texture, copies the pixels, then sets the filter, the property and its texture
 * matrix. The texture ids live in two file-level variables shared by all passes.
 * ReleaseGrabTextures has to run between frames, because until then a named grab keeps serving its
 * first picture.
 */
#include "Runtime/Shaders/Tintforge/GrabPass.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenTargetRects.h"
#include "Runtime/Shaders/Tintforge/Pass.h"
#include "Runtime/Shaders/Tintforge/TexEnv.h"

#include <cmath>
#include <vector>

namespace Tintforge
{
    namespace
    {
        // A name can have several entries: when its texture is gone, a new entry is added and the
        // old one stays until the release.
        struct NamedGrab
        {
            int32_t name;
            /// 0 when the pool had no texture for it.
            int32_t texture;
        };

        int32_t s_UnnamedGrab = 0;
        std::vector<NamedGrab> s_NamedGrabs;

        // Halves round upward for negative values too: 2.5 gives 3 and -2.5 gives -2.
        int RoundToInt(float value)
        {
            return static_cast<int>(std::floor(value + 0.5f));
        }

        // Going through the id rather than a kept pointer means a texture destroyed since the grab
        // is found missing instead of being used.
        RenderTexture* FindTexture(int32_t instanceID)
        {
            if (instanceID == 0)
                return nullptr;
            Object* object = InstanceIDToObject(instanceID);
            return Object::IsKindOf(object, RenderTexture::kClassID) ? static_cast<RenderTexture*>(object) : nullptr;
        }

        void GiveBack(int32_t instanceID)
        {
            RenderBufferManager* pool = GetRenderBufferManagerPtr();
            RenderTexture* texture = FindTexture(instanceID);
            if (pool != nullptr && texture != nullptr)
                pool->ReleaseTempBuffer(texture);
        }

        RenderTexture* TakeTexture(int width, int height)
        {
            RenderBufferManager* pool = GetRenderBufferManagerPtr();
            return pool != nullptr ? pool->GetTempBuffer(width, height, 2, RenderTexFormat::ARGB32, false, false)
                                   : nullptr;
        }

        int32_t InstanceIDOf(const RenderTexture* texture)
        {
            return texture != nullptr ? texture->GetInstanceID() : 0;
        }
    } // namespace

    Matrix4x4f GetGrabTextureBias()
    {
        Matrix4x4f bias;
        bias.SetZero();
        // Elements 12 to 14 are the translation. It is multiplied by w, so after the divide by w a
        // clip x of -w lands on 0 and one of w on 1.
        bias[0] = 0.5f;
        bias[5] = 0.5f;
        bias[10] = 0.5f;
        bias[12] = 0.5f;
        bias[13] = 0.5f;
        bias[14] = 0.5f;
        bias[15] = 1.0f;
        return bias;
    }

    void ApplyGrabPass(const Pass& pass)
    {
        Rectf viewport;
        if (!GetCurrentCameraPixelRect(viewport))
            return;

        int width = RoundToInt(viewport.width);
        int height = RoundToInt(viewport.height);
        if (const RenderTexture* active = RenderTexture::GetActive())
        {
            width = active->GetWidth();
            height = active->GetHeight();
        }

        const FastPropertyName name = pass.GetGrabTextureName();
        RenderTexture* texture = nullptr;
        bool grabbed = false;
        if (!name.IsValid())
        {
            // An unnamed grab always grabs anew; its previous texture is done with.
            GiveBack(s_UnnamedGrab);
            texture = TakeTexture(width, height);
            s_UnnamedGrab = InstanceIDOf(texture);
        }
        else
        {
            // An entry whose texture is gone, or was never obtained, does not end the search, as a
            // later entry of the same name may hold a live one.
            for (const NamedGrab& entry : s_NamedGrabs)
            {
                if (entry.name == name.index && (texture = FindTexture(entry.texture)) != nullptr)
                {
                    grabbed = true;
                    break;
                }
            }
            if (!grabbed)
            {
                texture = TakeTexture(width, height);
                // Recorded even when the pool gave nothing; the id is then 0, so the next pass of
                // this name finds no texture and tries again.
                s_NamedGrabs.push_back(NamedGrab{name.index, InstanceIDOf(texture)});
            }
        }
        if (texture == nullptr)
            return;

        // A reused named texture keeps its pixels, but its filter, property and matrix are set
        // again below.
        if (!grabbed)
            texture->GrabPixels(RoundToInt(viewport.x), RoundToInt(viewport.y), RoundToInt(viewport.width),
                                RoundToInt(viewport.height));
        texture->SetFilterMode(1);
        TexEnv* env = texture->SetGlobalShaderProperty(name.IsValid() ? name : FastPropertyName("_GrabTexture"));
        if (env == nullptr)
            return;
        // The projection acts first on the eye-space coordinates, then the bias moves the result
        // into texture range.
        env->SetMatrix(GetGrabTextureBias() * GetCurrentCameraProjection());
        env->SetTexGen(static_cast<int>(TexGenMode::EyeLinear));
    }

    void ReleaseGrabTextures()
    {
        // The ids are the only record of the textures, so they are handed back before being
        // cleared.
        GiveBack(s_UnnamedGrab);
        s_UnnamedGrab = 0;
        for (const NamedGrab& entry : s_NamedGrabs)
            GiveBack(entry.texture);
        s_NamedGrabs.clear();
    }

    void ResetGrabTextures()
    {
        // Forgetting them without handing them back would leave them taken for good: the pool lives on across
        // level loads.
        ReleaseGrabTextures();
    }

    int GetGrabTextureCount()
    {
        int count = FindTexture(s_UnnamedGrab) != nullptr ? 1 : 0;
        for (const NamedGrab& entry : s_NamedGrabs)
            count += FindTexture(entry.texture) != nullptr ? 1 : 0;
        return count;
    }
} // namespace Tintforge
