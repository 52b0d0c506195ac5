#pragma once
// Cubemap: a 2D texture of six square power-of-two faces (+X, -X, +Y, -Y, +Z, -Z), each with its own mip chain.
// Stored exactly as Texture2D. It has no padded copy, keeps its data after upload whatever its readable flag says,
// and is always sampled clamped: the first upload turns the stored wrap mode to clamp. Devices without cube maps
// (OpenGL ES 1.1) never upload it.

#include "Runtime/Graphics/Texture2D.h"

class Cubemap : public Texture2D
{
    FENRA_OBJECT(Cubemap, Texture2D)
public:
    Cubemap(BaseAllocator* allocator, ObjectCreationMode mode) : Texture2D(allocator, mode) {}

    TextureDimension GetDimension() const override { return TextureDimension::Cube; }
    /// Sides must be equal powers of two; the image count is always 6.
    bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount) override;
    /// Refuses, with an error, a texture that is not six square faces.
    void UploadTexture(bool reload) override;

protected:
    bool IsValidStoredImageCount(int count) const override { return count == 6; }
};

Cubemap* CreateCubemapInstance(AfterLoadMode mode);
