/*
 * Keeps texture settings in step with the device and with the users that bind a texture. A changed
 * setting is stored and passed to the virtual ApplySettings, which hands it to the device texture
 * and then walks the user list to report the mip bias. That list is doubly linked through the
 * users themselves, so linking and unlinking allocate nothing. The process-wide policies store
 * their new value first and then visit the existing textures, to apply settings or to reload.
 */
#include "Runtime/Graphics/Texture.h"

#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <vector>

FENRA_IMPLEMENT_CLASS(Texture)

namespace
{
    int32_t s_AnisoFilteringMode = static_cast<int32_t>(AnisotropicFiltering::PerTexture);
    int32_t s_MasterTextureLimit = 0;

    std::vector<Texture*> LoadedTextures()
    {
        std::vector<Object*> objects;
        Object::FindAllDerivedObjectPointers(Texture::kClassID, objects);
        std::vector<Texture*> textures;
        textures.reserve(objects.size());
        for (Object* object : objects)
            textures.push_back(static_cast<Texture*>(object));
        return textures;
    }

    // Works from instance IDs and looks each one up just before its reload, so no pointer has to
    // stay valid while earlier textures reload.
    void ReloadTextures(std::vector<int32_t> instanceIDs, bool sorted)
    {
        if (sorted)
            std::sort(instanceIDs.begin(), instanceIDs.end());
        for (int32_t instanceID : instanceIDs)
        {
            Object* object = FindOrLoadObjectByInstanceID(instanceID);
            if (Object::IsKindOf(object, Texture::kClassID))
                static_cast<Texture*>(object)->Reload();
        }
    }

    std::vector<int32_t> TextureInstanceIDs()
    {
        std::vector<int32_t> instanceIDs;
        Object::FindAllDerivedObjects(Texture::kClassID, &instanceIDs);
        return instanceIDs;
    }
} // namespace

TextureID CreateTextureIDIfDevice()
{
    GfxDevice* device = GetGfxDevicePointer();
    return device != nullptr ? device->CreateTextureID() : 0;
}

// [SECTION] Users

void TextureUser::LinkToTexture(Texture* texture)
{
    // A user has one pair of links and can sit in one list at a time, so it must leave the old
    // list before m_Next is overwritten.
    UnlinkFromTexture();
    if (texture == nullptr)
        return;
    m_Texture = texture;
    // Inserts at the head. m_Previous stays null from the unlink above, and that null is how
    // UnlinkFromTexture recognises the first user.
    m_Next = texture->m_FirstUser;
    if (m_Next != nullptr)
        m_Next->m_Previous = this;
    texture->m_FirstUser = this;
}

void TextureUser::UnlinkFromTexture()
{
    if (m_Texture == nullptr)
        return;
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        m_Texture->m_FirstUser = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    // Clearing the links makes a second call a no-op, which the destructor relies on when the user
    // was unlinked before.
    m_Texture = nullptr;
    m_Previous = nullptr;
    m_Next = nullptr;
}

// [SECTION] Texture

Texture::Texture(BaseAllocator* allocator, ObjectCreationMode mode)
    : NamedObject(allocator, mode), m_TexID(CreateTextureIDIfDevice())
{
}

Texture::~Texture()
{
    // Each unlink moves m_FirstUser on to the next user, so the loop ends with an empty list.
    while (m_FirstUser != nullptr)
        m_FirstUser->UnlinkFromTexture();
}

void Texture::Reset()
{
    Super::Reset();
    m_LightmapFormat = 0;
}

void Texture::CheckConsistency()
{
    Super::CheckConsistency();
    m_TextureSettings.Validate();
}

void Texture::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap());
    NotifyMipBiasChanged();
}

void Texture::SetFilterMode(int32_t mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int32_t level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetMipMapBias(float bias)
{
    if (m_TextureSettings.m_MipBias == bias)
        return;
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
}

void Texture::SetWrapMode(int32_t mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::NotifyMipBiasChanged()
{
    // The next link is read after the callback returns, so a callback must not unlink its own
    // user: that clears m_Next and would end the walk early.
    for (TextureUser* user = m_FirstUser; user != nullptr; user = user->m_Next)
        user->TextureMipBiasChanged(m_TextureSettings.m_MipBias);
}

void Texture::NotifyUVScaleChanged()
{
    for (TextureUser* user = m_FirstUser; user != nullptr; user = user->m_Next)
        user->TextureUVScaleChanged(m_UVScaleX, m_UVScaleY);
}

// [SECTION] Process-wide policies

void Texture::SetAnisoFilteringMode(int32_t mode)
{
    if (mode == s_AnisoFilteringMode)
        return;
    s_AnisoFilteringMode = mode;
    const int minimum = mode == static_cast<int32_t>(AnisotropicFiltering::ForceEnable) ? 9 : 1;
    const int maximum = mode == static_cast<int32_t>(AnisotropicFiltering::Disable) ? 1 : 16;
    // Set before the loop, so that the new limits are in place when the settings are applied
    // again.
    GLTextureSettings::SetAnisoLimits(minimum, maximum);
    for (Texture* texture : LoadedTextures())
        texture->ApplySettings();
}

int32_t Texture::GetAnisoFilteringMode()
{
    return s_AnisoFilteringMode;
}

void Texture::SetMasterTextureLimit(int32_t limit, bool reload)
{
    if (limit == s_MasterTextureLimit)
        return;
    // Stored before reloading because uploads ask GetMasterTextureLimit for it. Without reload,
    // textures already on the device keep their levels until their next upload.
    s_MasterTextureLimit = limit;
    if (reload)
        ReloadTextures(TextureInstanceIDs(), false);
}

int32_t Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::ReloadAllTextures()
{
    ReloadTextures(TextureInstanceIDs(), true);
}
