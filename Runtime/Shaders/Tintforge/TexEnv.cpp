/*
 * Keeps the texture binding and placement of one texture property and turns them into the record a
 * texture unit receives. Assigning a texture settles the effective ID, UV scale and mip bias and
 * links the environment to the texture, whose later changes then arrive by callback. Placement
 * setters rebuild the stored matrix at once. PrepareData joins both halves, filling in a default
 * texture when there is still no ID, and ApplyTexEnvData sends the record to the device.
 */
#include "Runtime/Shaders/Tintforge/TexEnv.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tintforge/ParserShader.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cmath>

namespace Tintforge
{
    // The equal values also let SetTextureWithCheck and ApplyTexEnvDataTo cast between the two
    // sets of codes without a table.
    static_assert(TexDim::Tex2D == static_cast<int>(TextureDimension::Tex2D) &&
                      TexDim::Tex3D == static_cast<int>(TextureDimension::Tex3D) &&
                      TexDim::Cube == static_cast<int>(TextureDimension::Cube) &&
                      TexDim::Any == kAnyTextureDimensionCode && TexDim::Count == kTextureDimensionCodeCount,
                  "the built-in default textures are indexed by these codes");

    namespace
    {
        constexpr float kPlacementEpsilon = 0.000001f;

        /// The environment a default texture name stands for: the device's built-in one, else the global sheet's.
        const TexEnv* DefaultNameEnvironment(int32_t name)
        {
            if (name == ShaderPropertyIndex::kNone)
                return nullptr;
            // The name index itself tells the two sources apart: a built-in kind carries the index
            // of a device environment, any other is looked up as a property of the global sheet.
            if (ShaderPropertyIndex::KindOf(name) == ShaderPropertyIndex::kBuiltinTexture)
                return GetBuiltinTexEnv(ShaderPropertyIndex::IndexOf(name));
            const PropertySheet* global = GetGlobalProperties();
            return global != nullptr ? global->GetTexEnv(FastPropertyName::FromIndex(name)) : nullptr;
        }
    } // namespace

    const char* GetTexDimName(int dimension)
    {
        // Indexed by the TexDim codes, so the order of the strings must follow them.
        static const char* const kNames[TexDim::Count] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
        return dimension >= 0 && dimension < TexDim::Count ? kNames[dimension] : "unknown";
    }

    TexEnv::TexEnv() = default;

    void TexEnv::CopyFrom(const TexEnv& other)
    {
        // Copying onto itself must change nothing; going on would clear the "_ST" target below.
        if (&other == this)
            return;
        m_Dimension = other.m_Dimension;
        m_DeclaredDimension = other.m_DeclaredDimension;
        m_ExplicitTextureID = other.m_ExplicitTextureID;
        m_EffectiveTextureID = other.m_EffectiveTextureID;
        m_UVScaleX = other.m_UVScaleX;
        m_UVScaleY = other.m_UVScaleY;
        m_MipBias = other.m_MipBias;
        m_Matrix = other.m_Matrix;
        m_MatrixName = other.m_MatrixName;
        m_ScaleX = other.m_ScaleX;
        m_ScaleY = other.m_ScaleY;
        m_OffsetX = other.m_OffsetX;
        m_OffsetY = other.m_OffsetY;
        m_PivotX = other.m_PivotX;
        m_PivotY = other.m_PivotY;
        m_Rotation = other.m_Rotation;
        m_Identity = other.m_Identity;
        m_TexGen = other.m_TexGen;
        m_DefaultTextureName = other.m_DefaultTextureName;
        // The copy follows the same texture but writes no "_ST" of the source's sheet.
        m_ScaleOffsetTarget = nullptr;
        LinkToTexture(other.GetLinkedTexture());
    }

    void TexEnv::InitFromDescription(const ParserTexEnv& description)
    {
        InitFromDescription(description.defaultTexture.c_str(), description.matrix.c_str(), description.dimension,
                            description.texGen);
    }

    void TexEnv::InitFromDescription(const char* defaultTextureName, const char* matrixName, int dimension, int texGen)
    {
        // Copying a fresh environment returns every field to its initial value, so nothing of an
        // earlier binding or placement survives.
        CopyFrom(TexEnv());
        m_DefaultTextureName = FastPropertyName::IndexOf(defaultTextureName != nullptr ? defaultTextureName : "");
        const bool hasMatrix = matrixName != nullptr && matrixName[0] != '\0';
        m_MatrixName = hasMatrix ? FastPropertyName::IndexOf(matrixName) : ShaderPropertyIndex::kNone;
        // What a named matrix holds is only known at draw time, so it cannot count as the
        // identity.
        m_Identity = !hasMatrix;
        m_TexGen = texGen;
        // m_Dimension changes with each assignment. m_DeclaredDimension stays as the yardstick for
        // the mismatch check and for the default texture in PrepareData.
        m_Dimension = dimension;
        m_DeclaredDimension = dimension;
    }

    void TexEnv::AssignTexture(TextureID texture, int dimension, Texture* source, Vector4f* scaleOffset)
    {
        // Keeps the caller's ID even when it is 0, so an explicit binding can be told from a
        // fallback in m_EffectiveTextureID.
        m_ExplicitTextureID = texture;
        m_ScaleOffsetTarget = scaleOffset;
        if (texture != 0)
            m_EffectiveTextureID = texture;
        else
        {
            // The fallback's ID is copied now; a later change to that environment does not reach
            // this one. If there is no fallback, the ID stays 0 and PrepareData chooses a texture.
            const TexEnv* fallback = DefaultNameEnvironment(m_DefaultTextureName);
            m_EffectiveTextureID = fallback != nullptr ? fallback->m_EffectiveTextureID : 0;
        }
        m_Dimension = dimension;
        // Neutral values first, so that an assignment without a texture object does not inherit
        // the previous texture's scale and bias.
        m_UVScaleX = 1.0f;
        m_UVScaleY = 1.0f;
        m_MipBias = 0.0f;
        if (source != nullptr)
        {
            m_UVScaleX = source->GetUVScaleX();
            m_UVScaleY = source->GetUVScaleY();
            m_MipBias = source->GetMipMapBias();
        }
        LinkToTexture(source);
    }

    void TexEnv::SetTextureWithCheck(Texture* texture, Vector4f* texelSize)
    {
        if (texture == nullptr)
        {
            // This path returns early, so the caller's texelSize vector keeps its old contents.
            AssignTexture(0, TexDim::None, nullptr, nullptr);
            return;
        }
        const int dimension = static_cast<int>(texture->GetDimension());
        AssignTexture(texture->GetNativeTextureID(), dimension, texture, nullptr);
        // A cubemap (4) on a property declared 2D (2) logs "Error assigning cubemap texture to 2D
        // texture property"; a property declared "any" accepts every dimension.
        if (m_DeclaredDimension != TexDim::Any && dimension != m_DeclaredDimension)
        {
            const std::string message =
                FormatString("Error assigning %s texture to %s texture property: Dimensions must match",
                             GetTexDimName(dimension), GetTexDimName(m_DeclaredDimension));
            FENRA_LOG_AT(LogMode::Error, "External/tintforge/Library/texenv", 318, message, 0);
        }
        if (texelSize != nullptr)
            texelSize->Set(texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                           static_cast<float>(texture->GetGLWidth()), static_cast<float>(texture->GetGLHeight()));
    }

    void TexEnv::SetTexture(TextureID texture, float uvScaleX, float uvScaleY)
    {
        // The explicit ID, dimension and placement stay as they were. The link and the "_ST"
        // target are dropped, so a change in the texture followed before cannot overwrite these
        // values.
        m_EffectiveTextureID = texture;
        m_MipBias = 0.0f;
        m_UVScaleX = uvScaleX;
        m_UVScaleY = uvScaleY;
        m_ScaleOffsetTarget = nullptr;
        UnlinkFromTexture();
    }

    void TexEnv::SetUVScale(float x, float y)
    {
        m_UVScaleX = x;
        m_UVScaleY = y;
        // The vector carries the product of both scales: UV scale 0.5 with placement scale 2
        // writes 1.
        if (m_ScaleOffsetTarget != nullptr)
            m_ScaleOffsetTarget->Set(x * m_ScaleX, y * m_ScaleY, m_OffsetX, m_OffsetY);
    }

    // [SECTION] Placement

    void TexEnv::SetScale(float x, float y)
    {
        // Both axes must be near 1; (1, 2) is stored as given. Snapping keeps the matrix exact
        // while the identity flag may still be set.
        if (std::fabs(x - 1.0f) < kPlacementEpsilon && std::fabs(y - 1.0f) < kPlacementEpsilon)
        {
            m_ScaleX = 1.0f;
            m_ScaleY = 1.0f;
        }
        else
        {
            m_ScaleX = x;
            m_ScaleY = y;
            m_Identity = false;
        }
        UpdateTextureMatrix();
    }

    void TexEnv::SetOffset(float x, float y)
    {
        if (std::fabs(x) < kPlacementEpsilon && std::fabs(y) < kPlacementEpsilon)
        {
            m_OffsetX = 0.0f;
            m_OffsetY = 0.0f;
        }
        else
        {
            m_OffsetX = x;
            m_OffsetY = y;
            m_Identity = false;
        }
        UpdateTextureMatrix();
    }

    void TexEnv::SetPivot(float x, float y)
    {
        // The pivot leaves the identity flag alone because it has no effect by itself: with scale
        // 1 and no rotation, its terms cancel in UpdateTextureMatrix.
        m_PivotX = x;
        m_PivotY = y;
        UpdateTextureMatrix();
    }

    void TexEnv::SetRotation(float degrees)
    {
        m_Rotation = degrees;
        // Only angles near 0 count as no rotation; 360 clears the flag although it is a full turn.
        if (std::fabs(degrees) >= kPlacementEpsilon)
            m_Identity = false;
        UpdateTextureMatrix();
    }

    void TexEnv::SetScaleOffsetComponent(int component, float value)
    {
        switch (component)
        {
            case 0:
                m_ScaleX = value;
                break;
            case 1:
                m_ScaleY = value;
                break;
            case 2:
                m_OffsetX = value;
                break;
            case 3:
                m_OffsetY = value;
                break;
            default:
                // An unknown component leaves before the flag and matrix are touched.
                return;
        }
        // There is no tolerance here: even writing the neutral value clears the flag.
        m_Identity = false;
        UpdateTextureMatrix();
    }

    void TexEnv::SetMatrix(const Matrix4x4f& matrix)
    {
        // The scale, offset, pivot and rotation fields are not changed to match, so the next
        // placement setter overwrites this matrix with one built from them.
        m_Matrix = matrix;
        m_MatrixName = ShaderPropertyIndex::kNone;
        m_Identity = false;
    }

    void TexEnv::SetMatrixName(int32_t name)
    {
        // m_Matrix is kept but PrepareData ignores it as long as a name is set.
        m_MatrixName = name;
        m_Identity = false;
    }

    void TexEnv::ResetMatrix()
    {
        m_Matrix = Matrix4x4f();
        m_MatrixName = ShaderPropertyIndex::kNone;
        m_Identity = true;
        // The placement fields are reset along with the matrix; otherwise the next setter would
        // rebuild it from the old values.
        m_ScaleX = 1.0f;
        m_ScaleY = 1.0f;
        m_OffsetX = 0.0f;
        m_OffsetY = 0.0f;
        m_PivotX = 0.0f;
        m_PivotY = 0.0f;
        m_Rotation = 0.0f;
    }

    void TexEnv::UpdateTextureMatrix()
    {
        // Scaled, turned clockwise by the rotation about the pivot, then shifted by the offset.
        float s = 0.0f;
        float c = 1.0f;
        if (m_Rotation != 0.0f)
        {
            const float radians = m_Rotation / 360.0f * 2.0f * 3.1415927f;
            s = std::sin(radians);
            c = std::cos(radians);
        }
        Matrix4x4f& m = m_Matrix;
        m.SetZero();
        // Elements are stored by column, with the translation in 12 and 13. Each input axis is
        // scaled before it is turned.
        m[0] = c * m_ScaleX;
        m[1] = -s * m_ScaleX;
        m[4] = s * m_ScaleY;
        m[5] = c * m_ScaleY;
        m[10] = 1.0f;
        m[15] = 1.0f;
        // The translation is chosen so that the pivot lands on itself plus the offset. Scale 2,
        // pivot 0.5 and offset 0 give 0.5 - 1 = -0.5, and 0.5 maps to 2 * 0.5 - 0.5 = 0.5.
        m[12] = m_PivotX + m_OffsetX - m_PivotX * m[0] - m_PivotY * m[4];
        m[13] = m_PivotY + m_OffsetY - m_PivotX * m[1] - m_PivotY * m[5];
    }

    // [SECTION] Drawing

    void TexEnv::PrepareData(int32_t propertyName, const PropertySheet* sheet, TexEnvData& data)
    {
        if (m_EffectiveTextureID == 0)
        {
            // The default is stored in the environment, so later draws skip this branch until a
            // new assignment; the explicit ID remains 0.
            m_EffectiveTextureID = GetDefaultTextureIDForDimension(m_DeclaredDimension);
            if (m_Dimension == TexDim::None || m_Dimension == TexDim::Any)
                m_Dimension = TexDim::Tex2D;
        }
        data.textureID = m_EffectiveTextureID;
        data.propertyName = propertyName;

        const bool hasMatrixName = m_MatrixName != ShaderPropertyIndex::kNone;
        // The matrix is copied into the record, so the UV scaling below alters neither m_Matrix
        // nor the property's matrix.
        data.matrix = hasMatrixName ? *PropertySheet::GetMatrixForProgram(sheet, m_MatrixName) : m_Matrix;
        bool identity = m_Identity && !hasMatrixName;
        // A padded texture fills only part of its device texture: the first two rows take its UV scale.
        if (m_UVScaleX != 1.0f || m_UVScaleY != 1.0f)
        {
            for (int column = 0; column < 4; ++column)
            {
                // The translation column is scaled too, as the UV scale applies after the
                // placement: with UV scale 0.5 an offset of 0.25 becomes 0.125.
                data.matrix[column * 4 + 0] *= m_UVScaleX;
                data.matrix[column * 4 + 1] *= m_UVScaleY;
            }
            identity = false;
        }
        // Dimension 2 with texgen mode 1 packs to 0x12. Each value has four bits, so anything
        // above 15 would lose its upper part.
        data.dimensionAndTexGen = static_cast<uint8_t>((m_Dimension & 0x0F) | ((m_TexGen & 0x0F) << 4));
        data.flags = identity ? 1 : 0;
        data.mipBias = m_MipBias;
    }

    void ApplyTexEnvData(int unit, const TexEnvData& data)
    {
        if (GfxDevice* device = GetGfxDevicePointer())
            ApplyTexEnvDataTo(*device, unit, data);
    }
} // namespace Tintforge
