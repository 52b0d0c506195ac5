#pragma once
// Texture environments: the state of one texture property as the shader library sees it. Which texture is
// bound (or which default stands in), its dimension, the texture-coordinate generation mode, and a texture matrix
// built from scale, offset, pivot and rotation, or taken from a named matrix property.
//
// Property sheets own one environment per texture entry, the graphics device one per built-in texture name, and
// the library six defaults, one per dimension. Before a draw each environment is turned into a compact per-unit
// record (PrepareData) that ApplyTexEnvData hands to the device. The placement setters keep the matrix current,
// so preparing a unit is a copy; the identity flag lets the device skip texture-matrix work.
//
// An environment follows the texture it binds (as a TextureUser): a new UV scale or mip bias reaches it without a
// search, and a texture that dies first unlinks it, leaving its last values. Main thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

namespace Tintforge
{
    class PropertySheet;
    struct ParserTexEnv;

    /// Texture dimension codes as properties declare them; the device knows only 0, 2, 3 and 4.
    namespace TexDim
    {
        constexpr int None = 0;
        constexpr int Tex1D = 1;
        constexpr int Tex2D = 2;
        constexpr int Tex3D = 3;
        constexpr int Cube = 4;
        constexpr int Any = 5;
        constexpr int Count = 6;
    } // namespace TexDim

    /// "NONE", "1D", "2D", "3D", "cubemap", "any"; "unknown" outside the codes.
    const char* GetTexDimName(int dimension);

    /// What one texture unit receives for a draw.
    struct TexEnvData
    {
        Matrix4x4f matrix;
        TextureID textureID = 0;
        int32_t propertyName = -1;
        float mipBias = 0.0f;
        /// Dimension in the low four bits, texgen mode in the high four.
        uint8_t dimensionAndTexGen = 0;
        /// Bit 0: the matrix is the identity.
        uint8_t flags = 0;

        int GetDimension() const { return dimensionAndTexGen & 0x0F; }
        int GetTexGen() const { return dimensionAndTexGen >> 4; }
        bool IsIdentity() const { return (flags & 1) != 0; }
    };

    class TexEnv : public TextureUser
    {
    public:
        /// Nothing bound, declared "any", identity placement.
        TexEnv();
        ~TexEnv() override = default;

        /// Every field; a copy of a linked environment joins the same texture's users, without a "_ST" address.
        void CopyFrom(const TexEnv& other);
        /// From a shader's texture-property description; an empty matrix name means none.
        void InitFromDescription(const ParserTexEnv& description);
        void InitFromDescription(const char* defaultTextureName, const char* matrixName, int dimension, int texGen);

        /// Binds a texture ID of the given dimension. ID 0 falls back to the default texture name's environment
        /// (a built-in one of the device, else the global sheet's). With a texture, the environment follows it
        /// and takes its UV scale and mip bias; scaleOffset is the "_ST" vector to keep current, or null.
        void AssignTexture(TextureID texture, int dimension, Texture* source, Vector4f* scaleOffset);
        /// Binds a texture object (null binds none). A texture whose dimension differs from the declared one is
        /// reported and still bound. texelSize receives (1/width, 1/height, device width, device height).
        void SetTextureWithCheck(Texture* texture, Vector4f* texelSize);
        /// A light assignment for drawing with a temporary environment: effective ID and UV scale only.
        void SetTexture(TextureID texture, float uvScaleX, float uvScaleY);
        /// The bound texture's UV scale; rewrites "_ST" when the environment keeps one.
        void SetUVScale(float x, float y);
        void SetMipBias(float bias) { m_MipBias = bias; }

        // [SECTION] Placement. Each setter recomputes the texture matrix. The identity flag only returns through
        // ResetMatrix.

        /// Within 0.000001 of (1, 1) the scale becomes exactly (1, 1) and the flag stays.
        void SetScale(float x, float y);
        /// Within 0.000001 of (0, 0) the offset becomes exactly (0, 0) and the flag stays.
        void SetOffset(float x, float y);
        void SetPivot(float x, float y);
        void SetRotation(float degrees);
        /// Component 0 scale x, 1 scale y, 2 offset x, 3 offset y.
        void SetScaleOffsetComponent(int component, float value);
        /// Replaces the texture matrix outright (no matrix property).
        void SetMatrix(const Matrix4x4f& matrix);
        /// Takes the texture matrix from a matrix property when drawing.
        void SetMatrixName(int32_t name);
        void SetTexGen(int mode) { m_TexGen = mode; }
        void ResetMatrix();

        /// Fills the unit record. Without any texture the device's default of the declared dimension is used
        /// (and kept); a dimension of none or any then becomes 2D. The matrix property is read through sheet.
        void PrepareData(int32_t propertyName, const PropertySheet* sheet, TexEnvData& data);

        // [SECTION] State

        int GetDimension() const { return m_Dimension; }
        int GetDeclaredDimension() const { return m_DeclaredDimension; }
        void SetDeclaredDimension(int dimension) { m_DeclaredDimension = dimension; }
        void SetDimension(int dimension) { m_Dimension = dimension; }
        TextureID GetExplicitTextureID() const { return m_ExplicitTextureID; }
        TextureID GetEffectiveTextureID() const { return m_EffectiveTextureID; }
        float GetUVScaleX() const { return m_UVScaleX; }
        float GetUVScaleY() const { return m_UVScaleY; }
        float GetMipBias() const { return m_MipBias; }
        const Matrix4x4f& GetMatrix() const { return m_Matrix; }
        int32_t GetMatrixName() const { return m_MatrixName; }
        float GetScaleX() const { return m_ScaleX; }
        float GetScaleY() const { return m_ScaleY; }
        float GetOffsetX() const { return m_OffsetX; }
        float GetOffsetY() const { return m_OffsetY; }
        float GetPivotX() const { return m_PivotX; }
        float GetPivotY() const { return m_PivotY; }
        float GetRotation() const { return m_Rotation; }
        bool IsIdentity() const { return m_Identity; }
        int GetTexGen() const { return m_TexGen; }
        int32_t GetDefaultTextureName() const { return m_DefaultTextureName; }
        void SetDefaultTextureName(int32_t name) { m_DefaultTextureName = name; }
        /// The "_ST" vector the environment rewrites when the UV scale changes; null when it keeps none.
        Vector4f* GetScaleOffsetTarget() const { return m_ScaleOffsetTarget; }

    private:
        void TextureMipBiasChanged(float bias) override { m_MipBias = bias; }
        void TextureUVScaleChanged(float scaleX, float scaleY) override { SetUVScale(scaleX, scaleY); }
        void UpdateTextureMatrix();

        int m_Dimension = TexDim::None;
        int m_DeclaredDimension = TexDim::Any;
        TextureID m_ExplicitTextureID = 0;
        TextureID m_EffectiveTextureID = 0;
        Vector4f* m_ScaleOffsetTarget = nullptr;
        float m_UVScaleX = 1.0f;
        float m_UVScaleY = 1.0f;
        float m_MipBias = 0.0f;
        Matrix4x4f m_Matrix;
        int32_t m_MatrixName = -1;
        float m_ScaleX = 1.0f;
        float m_ScaleY = 1.0f;
        float m_OffsetX = 0.0f;
        float m_OffsetY = 0.0f;
        float m_PivotX = 0.0f;
        float m_PivotY = 0.0f;
        float m_Rotation = 0.0f;
        bool m_Identity = true;
        int m_TexGen = 0;
        int32_t m_DefaultTextureName = -1;
    };

    /// Units past these have no texture matrix on the device.
    constexpr int kTexEnvTransformUnits = 8;

    /// Binds a prepared record on a unit of the device: texture, then (units 0 to 7 only) the texture transform,
    /// then the bias.
    template <class Device> void ApplyTexEnvDataTo(Device& device, int unit, const TexEnvData& data)
    {
        const TextureDimension dimension = static_cast<TextureDimension>(data.GetDimension());
        device.SetTexture(unit, data.textureID, dimension);
        if (unit < kTexEnvTransformUnits)
            device.SetTextureTransform(unit, dimension, static_cast<TexGenMode>(data.GetTexGen()), data.IsIdentity(),
                                       data.matrix);
        device.SetTextureBias(unit, data.mipBias);
    }

    /// The same on the process's device; nothing without one.
    void ApplyTexEnvData(int unit, const TexEnvData& data);
} // namespace Tintforge
