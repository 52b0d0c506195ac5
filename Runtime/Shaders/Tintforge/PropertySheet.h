#pragma once
// Property sheets: the current values of shader properties by name. Floats, four-component vectors (colours are
// vectors), 4x4 matrices and textures. Every material has one, every parsed shader keeps one with its declared
// defaults, and the library keeps one global sheet for values shared by all materials.
//
// A texture entry owns its texture environment and points at two companion vectors, "<name>_ST" (scale x, scale y,
// offset x, offset y) and "<name>_TexelSize" (1/width, 1/height, width, height), which programs read like any other
// vector. A companion whose name is built in lives in the device's built-in table; every other one is a vector of
// this sheet. Companions are found once, when an entry is created, and written through the stored reference
// afterwards; map values never move and the sheet never erases a vector, so the references stay valid.
//
// The program getters resolve a property as a pass needs it: built-in names from the device's tables, then the
// material's sheet, then the global sheet, then a default. Main thread only.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tintforge/TexEnv.h"

#include <map>
#include <memory>

class Texture;

namespace Tintforge
{
    /// Where a texture's companion vector lives.
    struct CompanionVector
    {
        /// A vector of the owning sheet, or null.
        Vector4f* local = nullptr;
        /// Else the position of a built-in vector (read from the current device), or -1.
        int builtin = -1;

        /// Null when neither exists (a built-in companion without a device).
        Vector4f* Resolve() const;
        bool IsSet() const { return local != nullptr || builtin >= 0; }
    };

    struct TexEnvEntry
    {
        std::unique_ptr<TexEnv> texEnv;
        CompanionVector scaleOffset;
        CompanionVector texelSize;
    };

    class PropertySheet
    {
    public:
        using Floats = std::map<FastPropertyName, float>;
        using Vectors = std::map<FastPropertyName, Vector4f>;
        using Matrices = std::map<FastPropertyName, Matrix4x4f>;
        using TexEnvs = std::map<FastPropertyName, TexEnvEntry>;

        PropertySheet() = default;
        PropertySheet(const PropertySheet& other) { CopyFrom(other); }
        PropertySheet& operator=(const PropertySheet& other);
        /// Every environment leaves its texture's users first.
        ~PropertySheet() = default;

        /// Floats, vectors and matrices as they are; each texture entry gets a new environment copying the
        /// source's, with its companions in this sheet taking the source's companion values.
        void CopyFrom(const PropertySheet& other);

        // [SECTION] Values

        void SetFloat(FastPropertyName name, float value) { m_Floats[name] = value; }
        void SetVector(FastPropertyName name, const Vector4f& value) { m_Vectors[name] = value; }
        void SetVector(FastPropertyName name, float x, float y, float z, float w)
        {
            SetVector(name, Vector4f(x, y, z, w));
        }
        void SetMatrix(FastPropertyName name, const Matrix4x4f& value) { m_Matrices[name] = value; }
        /// One component (0..3) of a vector; an absent vector is created zero but for that component.
        void SetVectorComponent(FastPropertyName name, int component, float value);

        /// 0 when absent.
        float GetFloat(FastPropertyName name) const;
        /// The shared zero vector when absent.
        const Vector4f* GetVector(FastPropertyName name) const;
        /// Null when absent.
        const Matrix4x4f* GetMatrix(FastPropertyName name) const;
        bool HasProperty(FastPropertyName name) const;

        // [SECTION] Textures

        TexEnv* GetTexEnv(FastPropertyName name) const;
        TexEnvEntry* GetTexEnvEntry(FastPropertyName name);
        const TexEnvEntry* GetTexEnvEntry(FastPropertyName name) const;
        /// A missing entry is created with a constructed environment and its companions.
        TexEnvEntry& GetOrCreateTexEnvEntry(FastPropertyName name);

        /// Binds the texture (null binds none) and brings both companions up to date. A texture whose dimension
        /// differs from the property's declared one is reported and used all the same.
        TexEnv* SetTexture(FastPropertyName name, Texture* texture);
        /// The same, placing the texture before the companions are brought up to date (ignored for null).
        TexEnv* SetTextureWithPlacement(FastPropertyName name, Texture* texture, float scaleX, float scaleY,
                                        float offsetX, float offsetY, float pivotX, float pivotY, float rotation);
        void SetTextureScale(FastPropertyName name, float x, float y);
        void SetTextureOffset(FastPropertyName name, float x, float y);
        /// "_ST" carries no rotation.
        void SetTextureRotation(FastPropertyName name, float degrees);
        /// Component 0 scale x, 1 scale y, 2 offset x, 3 offset y.
        void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);

        /// For every float and vector of from: t x (to's value, 0 when absent) + (1 - t) x from's value. Matrices,
        /// textures and names only to has are left alone.
        void Lerp(const PropertySheet& from, const PropertySheet& to, float t);

        const Floats& GetFloats() const { return m_Floats; }
        const Vectors& GetVectors() const { return m_Vectors; }
        const Matrices& GetMatrices() const { return m_Matrices; }
        const TexEnvs& GetTexEnvs() const { return m_TexEnvs; }

        // [SECTION] Program getters (sheet may be null: the global sheet alone)

        static float GetFloatForProgram(const PropertySheet* sheet, int32_t name);
        static const Vector4f* GetVectorForProgram(const PropertySheet* sheet, int32_t name);
        /// The identity for -1, for built-in names that are not matrices and for names no sheet has.
        static const Matrix4x4f* GetMatrixForProgram(const PropertySheet* sheet, int32_t name);
        /// Never null. Usable environments hold an assigned texture of the dimension (5 accepts any); the
        /// default environment of the dimension answers when none is.
        static TexEnv* GetTexEnvForProgram(const PropertySheet* sheet, int32_t name, int dimension);
        /// (dimension, texgen mode) of the name's environment; (-1, -1) when it has none.
        static void GetTexEnvDimensionAndTexGen(const PropertySheet* sheet, int32_t name, int& dimension, int& texGen);

    private:
        void EnsureCompanions(FastPropertyName name, TexEnvEntry& entry);
        CompanionVector FindCompanion(FastPropertyName name, const char* suffix, const Vector4f& initial);
        /// "_ST" from the environment's UV scale and placement.
        static void RefreshScaleOffset(const TexEnvEntry& entry);
        static void RefreshTexelSize(const TexEnvEntry& entry, const Texture& texture);
        void ReportDimensionMismatch(FastPropertyName name, const TexEnv& env, const Texture& texture, int line) const;

        Floats m_Floats;
        Vectors m_Vectors;
        Matrices m_Matrices;
        TexEnvs m_TexEnvs;
    };
} // namespace Tintforge
