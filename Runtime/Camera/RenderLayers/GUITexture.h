#pragma once
// GUITexture: a screen-space GUI element (GUIElement.h) that draws a texture over a rectangle of the camera's
// viewport, optionally as nine slices whose borders keep their pixel size while the middle stretches. The same
// unit holds DrawGUITexture, the immediate drawing of a texture into a rectangle in GUI pixels that the native GUI
// and scripts' texture drawing use. Both draw through the device's dynamic vertex buffer with the process-wide
// GUI texture material (the built-in "Internal-GUITexture.shader"). Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/SerializePPtr.h"

#include <cstdint>
#include <memory>

class Material;
class Shader;
class Texture;
namespace Tintforge
{
    class PropertySheet;
}

class GUITexture : public GUIElement
{
    FENRA_OBJECT(GUITexture, GUIElement)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    GUITexture(BaseAllocator* allocator, ObjectCreationMode mode);
    ~GUITexture() override;

    void Reset() override;
    void AfterLoad(AfterLoadMode mode) override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Texture, "m_Texture", 2048);
        transfer.Transfer(m_Color, "m_Color", 2048);
        transfer.Transfer(m_PixelInset, "m_PixelInset");
        transfer.Transfer(m_LeftBorder, "m_LeftBorder");
        transfer.Transfer(m_RightBorder, "m_RightBorder");
        transfer.Transfer(m_TopBorder, "m_TopBorder");
        transfer.Transfer(m_BottomBorder, "m_BottomBorder");
    }

    void RenderGUIElement(const Rectf& cameraRect) override;
    /// The transform's position scaled over the viewport, widened by the transform's scale and moved and sized by
    /// the pixel inset.
    Rectf GetElementScreenRect(const Rectf& cameraRect) override;

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color);
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int left, int right, int top, int bottom);
    int GetLeftBorder() const { return m_LeftBorder; }
    int GetRightBorder() const { return m_RightBorder; }
    int GetTopBorder() const { return m_TopBorder; }
    int GetBottomBorder() const { return m_BottomBorder; }

    /// The element's own sheet for the GUI texture shader: "_MainTex" is its texture, scaled to the used part of
    /// a texture whose data is not a power of two. Null until the element first has a texture.
    const Tintforge::PropertySheet* GetPropertySheet() const { return m_Sheet.get(); }

    /// Binds the texture as the sheet's "_MainTex" with its UV scale, narrowed to the part its data fills when
    /// that is not a power of two.
    static void SetupTextureProperty(Tintforge::PropertySheet& sheet, Texture& texture);
    /// The material every GUI texture draws with, made on first need; null when the shader cannot be loaded.
    static Material* GetGUITextureMaterial();

    /// Where the GUI texture shader comes from; the built-in resource by default. Null restores the default.
    /// Changing it forgets the material made so far.
    using ShaderLookup = Shader* (*)();
    static void SetShaderLookup(ShaderLookup lookup);

private:
    static void CleanupClass();
    void RebuildPropertySheet();
    /// The texture's mip limit as the element caches it: the master limit for a mip-mapped texture, else 0.
    static int CurrentMipLimit(const Texture& texture);

    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    Rectf m_PixelInset;
    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;

    std::unique_ptr<Tintforge::PropertySheet> m_Sheet;
    int m_CachedWidth = 0;
    int m_CachedHeight = 0;
    int m_CachedMipLimit = 0;
};

/// Draws the texture into screenRect, given in GUI pixels with y growing downwards under the projection the caller
/// has set (nothing is saved or restored). sourceRect is the part of the texture in normalized coordinates; the
/// borders (texture pixels) keep their size while the rest stretches. With no borders the texture is one quad. The
/// material's passes draw it, the GUI texture material's without one. A null texture is reported and draws
/// nothing.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, const ColorRGBA32& color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, const ColorRGBA32& color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const ColorRGBA32& color, Material* material);
