#pragma once
// Texture3D: a 2D texture whose images are depth slices, each a power-of-two image. Stored exactly as Texture2D.
// Neither OpenGL ES device can sample one: the upload reaches the device, which refuses it with its message.

#include "Runtime/Graphics/Texture2D.h"

class Texture3D : public Texture2D
{
    FENRA_OBJECT(Texture3D, Texture2D)
public:
    Texture3D(BaseAllocator* allocator, ObjectCreationMode mode) : Texture2D(allocator, mode) {}

    TextureDimension GetDimension() const override { return TextureDimension::Tex3D; }
    /// Width, height and depth must be powers of two; the depth is the image count.
    bool InitTexture(int width, int height, TextureFormat format, int flags, int depth) override;
    void UploadTexture(bool reload) override;
    /// The full chain of the device size and the depth with m_MipMap, else 1.
    int GetMipmapCount() const override;

protected:
    bool IsValidStoredImageCount(int count) const override { return count >= 1; }
};

Texture3D* CreateTexture3DInstance(AfterLoadMode mode);
