/*
 * Stores the named floats, vectors, matrices and texture environments of a material and looks
 * values up for GPU programs. Each texture entry has two companion vectors, found by adding a
 * suffix to its name, which the setters keep in step with the environment. The program getters
 * take an optional sheet and try it first, then the global sheet, then a default, while built-in
 * names are read from the device. Companions are pointers into the sheet's own vectors or indices
 * into the device's, so copying a sheet has to build them again.
 */
#include "Runtime/Shaders/Tintforge/PropertySheet.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <string>

namespace Tintforge
{
    namespace
    {
        // The getters return the address of this vector or of the identity matrix when nothing is
        // found, so both have to outlive every caller and stay constant.
        const Vector4f kZeroVector(0.0f, 0.0f, 0.0f, 0.0f);
        const Matrix4x4f kIdentityMatrix;
        // Scale in x and y, offset in z and w.
        const Vector4f kScaleOffsetDefault(1.0f, 1.0f, 0.0f, 0.0f);
        const Vector4f kTexelSizeDefault(1.0f, 1.0f, 1.0f, 1.0f);

        BuiltinShaderParamValues* GetBuiltinValues()
        {
            // The values belong to the device, so without one there are none and every caller has
            // to handle null.
            GfxDevice* device = GetGfxDevicePointer();
            return device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
        }

        bool IsKind(int32_t name, uint32_t kind)
        {
            // kNone is ruled out first, so that it is never taken for a name of some kind.
            return name != ShaderPropertyIndex::kNone && ShaderPropertyIndex::KindOf(name) == kind;
        }

        // An environment without an explicit texture counts as absent here, which lets the lookup
        // for programs move on to its next source. TexDim::Any accepts every dimension, and any
        // other value has to match exactly.
        bool IsUsable(const TexEnv* env, int dimension)
        {
            return env != nullptr && env->GetExplicitTextureID() != 0 &&
                   (dimension == TexDim::Any || env->GetDimension() == dimension);
        }
    } // namespace

    // A companion lives either in the sheet or among the device's built-in values. The built-in
    // address is looked up on each call and not kept, so it follows the current device and is null
    // while there is none.
    Vector4f* CompanionVector::Resolve() const
    {
        if (local != nullptr)
            return local;
        // A negative index together with a null local pointer means that no companion has been
        // set.
        if (builtin < 0)
            return nullptr;
        BuiltinShaderParamValues* values = GetBuiltinValues();
        return values != nullptr ? &values->GetVectorAddress(builtin) : nullptr;
    }

    PropertySheet& PropertySheet::operator=(const PropertySheet& other)
    {
        CopyFrom(other);
        return *this;
    }

    void PropertySheet::CopyFrom(const PropertySheet& other)
    {
        // Without this check, a sheet copied onto itself would lose its textures in the clear
        // below.
        if (&other == this)
            return;
        // Entries go first, because their companions point into the vectors that the next lines
        // replace.
        m_TexEnvs.clear();
        m_Floats = other.m_Floats;
        m_Vectors = other.m_Vectors;
        m_Matrices = other.m_Matrices;
        for (const auto& [name, source] : other.m_TexEnvs)
        {
            // Entries cannot be copied as they are: their companions would go on pointing into the
            // other sheet's vectors. Each one gets its own environment and then its own
            // companions.
            TexEnvEntry& entry = m_TexEnvs[name];
            entry.texEnv = std::make_unique<TexEnv>();
            entry.texEnv->CopyFrom(*source.texEnv);
            // Runs after the vectors were copied, so it finds the copied companions and its
            // default values apply only to missing ones.
            EnsureCompanions(name, entry);
            const Vector4f* sourceScaleOffset = source.scaleOffset.Resolve();
            const Vector4f* sourceTexelSize = source.texelSize.Resolve();
            // Either side is null if the companion is built in and there is no device, and then
            // there is nothing to copy.
            if (Vector4f* target = entry.scaleOffset.Resolve(); target != nullptr && sourceScaleOffset != nullptr)
                *target = *sourceScaleOffset;
            if (Vector4f* target = entry.texelSize.Resolve(); target != nullptr && sourceTexelSize != nullptr)
                *target = *sourceTexelSize;
        }
    }

    // [SECTION] Values

    void PropertySheet::SetVectorComponent(FastPropertyName name, int component, float value)
    {
        // A bad component is dropped before the lookup below, so it does not create an empty
        // vector as a side effect.
        if (component < 0 || component > 3)
            return;
        m_Vectors[name][component] = value;
    }

    // A missing float and a stored 0 look the same here. Code that must tell them apart searches
    // the map itself, as GetFloatForProgram does.
    float PropertySheet::GetFloat(FastPropertyName name) const
    {
        auto found = m_Floats.find(name);
        return found != m_Floats.end() ? found->second : 0.0f;
    }

    // Never null: a missing vector gives the shared zero vector, which Lerp relies on when it
    // dereferences the result.
    const Vector4f* PropertySheet::GetVector(FastPropertyName name) const
    {
        auto found = m_Vectors.find(name);
        return found != m_Vectors.end() ? &found->second : &kZeroVector;
    }

    // Unlike GetVector this returns null for a missing name, so that GetMatrixForProgram can go on
    // to the global sheet.
    const Matrix4x4f* PropertySheet::GetMatrix(FastPropertyName name) const
    {
        auto found = m_Matrices.find(name);
        return found != m_Matrices.end() ? &found->second : nullptr;
    }

    bool PropertySheet::HasProperty(FastPropertyName name) const
    {
        // Companion vectors count as well: once "_MainTex" has an entry, "_MainTex_ST" is found
        // too unless it is a built-in name.
        return m_Floats.count(name) != 0 || m_Vectors.count(name) != 0 || m_Matrices.count(name) != 0 ||
               m_TexEnvs.count(name) != 0;
    }

    // [SECTION] Textures

    TexEnv* PropertySheet::GetTexEnv(FastPropertyName name) const
    {
        auto found = m_TexEnvs.find(name);
        return found != m_TexEnvs.end() ? found->second.texEnv.get() : nullptr;
    }

    TexEnvEntry* PropertySheet::GetTexEnvEntry(FastPropertyName name)
    {
        auto found = m_TexEnvs.find(name);
        return found != m_TexEnvs.end() ? &found->second : nullptr;
    }

    const TexEnvEntry* PropertySheet::GetTexEnvEntry(FastPropertyName name) const
    {
        auto found = m_TexEnvs.find(name);
        return found != m_TexEnvs.end() ? &found->second : nullptr;
    }

    // The one place besides CopyFrom that makes entries. It gives each an environment straight
    // away, which is why the setters use entry.texEnv without a null check.
    TexEnvEntry& PropertySheet::GetOrCreateTexEnvEntry(FastPropertyName name)
    {
        auto found = m_TexEnvs.find(name);
        if (found != m_TexEnvs.end())
            return found->second;
        TexEnvEntry& entry = m_TexEnvs[name];
        entry.texEnv = std::make_unique<TexEnv>();
        EnsureCompanions(name, entry);
        return entry;
    }

    // For "_MainTex" and "_ST" the companion is "_MainTex_ST". If that is a built-in vector, only
    // its index is kept and the initial value is not used. Otherwise the result points at an
    // element of m_Vectors, so that container must not move its elements when it grows, and a
    // companion's vector must not be erased while its entry exists.
    CompanionVector PropertySheet::FindCompanion(FastPropertyName name, const char* suffix, const Vector4f& initial)
    {
        const std::string companionName = std::string(name.GetName()) + suffix;
        FastPropertyName companion(companionName.c_str());
        CompanionVector result;
        if (companion.IsBuiltinVector())
        {
            result.builtin = companion.BuiltinIndex();
            return result;
        }
        // An existing vector keeps its value until a texture or placement is set.
        result.local = &m_Vectors.emplace(companion, initial).first->second;
        return result;
    }

    void PropertySheet::EnsureCompanions(FastPropertyName name, TexEnvEntry& entry)
    {
        // Companions that are already set are left alone, so calling this again for an existing
        // entry does no harm.
        if (!entry.scaleOffset.IsSet())
            entry.scaleOffset = FindCompanion(name, "_ST", kScaleOffsetDefault);
        if (!entry.texelSize.IsSet())
            entry.texelSize = FindCompanion(name, "_TexelSize", kTexelSizeDefault);
    }

    void PropertySheet::RefreshScaleOffset(const TexEnvEntry& entry)
    {
        if (Vector4f* target = entry.scaleOffset.Resolve())
        {
            const TexEnv& env = *entry.texEnv;
            // The stored scale is the product of the texture's UV scale and the property's scale:
            // 0.5 and 2 give 1. Offsets are stored as they are.
            target->Set(env.GetUVScaleX() * env.GetScaleX(), env.GetUVScaleY() * env.GetScaleY(), env.GetOffsetX(),
                        env.GetOffsetY());
        }
    }

    void PropertySheet::RefreshTexelSize(const TexEnvEntry& entry, const Texture& texture)
    {
        if (Vector4f* target = entry.texelSize.Resolve())
            target->Set(texture.GetTexelSizeX(), texture.GetTexelSizeY(), static_cast<float>(texture.GetGLWidth()),
                        static_cast<float>(texture.GetGLHeight()));
    }

    // Only logs: by the time it is called the texture has been assigned, and it stays assigned.
    // The line number is handed in by the caller, so the two setters can be told apart in the log.
    void PropertySheet::ReportDimensionMismatch(FastPropertyName name, const TexEnv& env, const Texture& texture,
                                                int line) const
    {
        const int dimension = static_cast<int>(texture.GetDimension());
        // A property declared as Any takes every texture, so there is nothing to report.
        if (env.GetDeclaredDimension() == TexDim::Any || dimension == env.GetDeclaredDimension())
            return;
        const std::string message =
            FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                         GetTexDimName(dimension), GetTexDimName(env.GetDeclaredDimension()), name.GetName());
        FENRA_LOG_AT(LogMode::Error, "External/tintforge/Library/properties", line, message, 0);
    }

    TexEnv* PropertySheet::SetTexture(FastPropertyName name, Texture* texture)
    {
        TexEnvEntry& entry = GetOrCreateTexEnvEntry(name);
        TexEnv& env = *entry.texEnv;
        if (texture == nullptr)
        {
            // With no texture to read sizes from, both companions go back to their defaults, and
            // programs do not see the values of the previous texture.
            env.AssignTexture(0, TexDim::None, nullptr, nullptr);
            if (Vector4f* target = entry.scaleOffset.Resolve())
                *target = kScaleOffsetDefault;
            if (Vector4f* target = entry.texelSize.Resolve())
                *target = kTexelSizeDefault;
            return &env;
        }
        EnsureCompanions(name, entry);
        // The environment also receives the address of the scale and offset vector, so the
        // companions have to be in place before this call.
        env.AssignTexture(texture->GetNativeTextureID(), static_cast<int>(texture->GetDimension()), texture,
                          entry.scaleOffset.Resolve());
        // Runs after the assignment, because it reads the UV scale from the environment that was
        // just given the texture.
        RefreshScaleOffset(entry);
        RefreshTexelSize(entry, *texture);
        ReportDimensionMismatch(name, env, *texture, 104);
        return &env;
    }

    TexEnv* PropertySheet::SetTextureWithPlacement(FastPropertyName name, Texture* texture, float scaleX, float scaleY,
                                                   float offsetX, float offsetY, float pivotX, float pivotY,
                                                   float rotation)
    {
        // Without a texture the placement arguments are ignored and the entry is reset as in
        // SetTexture.
        if (texture == nullptr)
            return SetTexture(name, nullptr);
        TexEnvEntry& entry = GetOrCreateTexEnvEntry(name);
        TexEnv& env = *entry.texEnv;
        EnsureCompanions(name, entry);
        env.AssignTexture(texture->GetNativeTextureID(), static_cast<int>(texture->GetDimension()), texture,
                          entry.scaleOffset.Resolve());
        // Scale and offset go into the environment before RefreshScaleOffset, which reads them
        // back to fill the companion. Pivot and rotation are not part of that vector.
        env.SetOffset(offsetX, offsetY);
        env.SetScale(scaleX, scaleY);
        env.SetPivot(pivotX, pivotY);
        env.SetRotation(rotation);
        RefreshScaleOffset(entry);
        RefreshTexelSize(entry, *texture);
        ReportDimensionMismatch(name, env, *texture, 154);
        return &env;
    }

    // Writes only x and y of the companion, so the offset in z and w is kept. If the companion
    // cannot be resolved, the environment still holds the new scale.
    void PropertySheet::SetTextureScale(FastPropertyName name, float x, float y)
    {
        TexEnvEntry& entry = GetOrCreateTexEnvEntry(name);
        TexEnv& env = *entry.texEnv;
        env.SetScale(x, y);
        if (Vector4f* target = entry.scaleOffset.Resolve())
        {
            target->x = env.GetScaleX() * env.GetUVScaleX();
            target->y = env.GetScaleY() * env.GetUVScaleY();
        }
    }

    void PropertySheet::SetTextureOffset(FastPropertyName name, float x, float y)
    {
        TexEnvEntry& entry = GetOrCreateTexEnvEntry(name);
        TexEnv& env = *entry.texEnv;
        env.SetOffset(x, y);
        if (Vector4f* target = entry.scaleOffset.Resolve())
        {
            // The offset is not multiplied by the UV scale, in line with RefreshScaleOffset.
            target->z = env.GetOffsetX();
            target->w = env.GetOffsetY();
        }
    }

    void PropertySheet::SetTextureRotation(FastPropertyName name, float degrees)
    {
        // Rotation has no place in the scale and offset vector, so no companion is updated.
        GetOrCreateTexEnvEntry(name).texEnv->SetRotation(degrees);
    }

    // Components 0 and 1 are the scale and 2 and 3 the offset. A bad component returns before an
    // entry is created.
    void PropertySheet::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
    {
        if (component < 0 || component > 3)
            return;
        TexEnvEntry& entry = GetOrCreateTexEnvEntry(name);
        TexEnv& env = *entry.texEnv;
        env.SetScaleOffsetComponent(component, value);
        if (Vector4f* target = entry.scaleOffset.Resolve())
        {
            // The UV scale applies to the two scale components only. With a UV scale of 0.5 in x,
            // the value 2 for component 0 is stored as 1, while the same value for component 2
            // stays 2.
            const float uvScale = component == 0 ? env.GetUVScaleX() : component == 1 ? env.GetUVScaleY() : 1.0f;
            (*target)[component] = value * uvScale;
        }
    }

    // Walks the names in `from`: one that is missing in `to` blends towards 0, and one found only
    // in `to` is not touched. From 4 to 8 with t = 0.25 gives 0.25 * 8 + 0.75 * 4 = 5. The factor
    // is not clamped, and matrices and textures are left alone.
    void PropertySheet::Lerp(const PropertySheet& from, const PropertySheet& to, float t)
    {
        for (const auto& [name, value] : from.m_Floats)
            m_Floats[name] = t * to.GetFloat(name) + (1.0f - t) * value;
        for (const auto& [name, value] : from.m_Vectors)
        {
            const Vector4f& target = *to.GetVector(name);
            Vector4f& result = m_Vectors[name];
            for (int i = 0; i < 4; ++i)
                result[i] = t * target[i] + (1.0f - t) * value[i];
        }
    }

    // [SECTION] Program getters

    float PropertySheet::GetFloatForProgram(const PropertySheet* sheet, int32_t name)
    {
        if (name == ShaderPropertyIndex::kNone)
            return 0.0f;
        // A built-in name of any kind is read as the built-in vector with the same index, and its
        // x is the float.
        if (ShaderPropertyIndex::KindOf(name) != 0)
            return GetVectorForProgram(sheet, ShaderPropertyIndex::Make(ShaderPropertyIndex::kBuiltinVector,
                                                                        ShaderPropertyIndex::IndexOf(name)))
                ->x;
        const FastPropertyName key{FastPropertyName::FromIndex(name)};
        if (sheet != nullptr)
        {
            // Searches the map directly, because GetFloat would return 0 for a missing name and
            // hide the global value.
            auto found = sheet->m_Floats.find(key);
            if (found != sheet->m_Floats.end())
                return found->second;
        }
        const PropertySheet* global = GetGlobalProperties();
        return global != nullptr ? global->GetFloat(key) : 0.0f;
    }

    const Vector4f* PropertySheet::GetVectorForProgram(const PropertySheet* sheet, int32_t name)
    {
        if (name == ShaderPropertyIndex::kNone)
            return &kZeroVector;
        if (ShaderPropertyIndex::KindOf(name) != 0)
        {
            const int index = ShaderPropertyIndex::IndexOf(name);
            const BuiltinShaderParamValues* values = GetBuiltinValues();
            // The index is checked because names of every built-in kind end up here, and one
            // beyond the vector table must not be read.
            if (values == nullptr || index >= static_cast<int>(BuiltinVector::Count))
                return &kZeroVector;
            return &values->GetVector(index);
        }
        const FastPropertyName key{FastPropertyName::FromIndex(name)};
        if (sheet != nullptr)
        {
            // As with floats, a miss has to be seen here, or the zero vector would hide the global
            // one.
            auto found = sheet->m_Vectors.find(key);
            if (found != sheet->m_Vectors.end())
                return &found->second;
        }
        const PropertySheet* global = GetGlobalProperties();
        return global != nullptr ? global->GetVector(key) : &kZeroVector;
    }

    const Matrix4x4f* PropertySheet::GetMatrixForProgram(const PropertySheet* sheet, int32_t name)
    {
        if (name == ShaderPropertyIndex::kNone)
            return &kIdentityMatrix;
        if (ShaderPropertyIndex::KindOf(name) != 0)
        {
            // Only the twelve built-in matrices are matrices: a built-in vector or texture name in a matrix slot
            // reads the identity instead of running off the matrix table.
            const int index = ShaderPropertyIndex::IndexOf(name);
            const BuiltinShaderParamValues* values = GetBuiltinValues();
            if (!IsKind(name, ShaderPropertyIndex::kBuiltinMatrix) || values == nullptr ||
                index >= static_cast<int>(BuiltinMatrix::Count))
                return &kIdentityMatrix;
            return &values->GetMatrix(index);
        }
        const FastPropertyName key{FastPropertyName::FromIndex(name)};
        if (sheet != nullptr)
        {
            // Null means that the sheet lacks the matrix, and the search goes on in the global
            // sheet.
            if (const Matrix4x4f* found = sheet->GetMatrix(key))
                return found;
        }
        const PropertySheet* global = GetGlobalProperties();
        const Matrix4x4f* found = global != nullptr ? global->GetMatrix(key) : nullptr;
        return found != nullptr ? found : &kIdentityMatrix;
    }

    // Tries in turn the built-in texture, the sheet's own environment, the default texture that
    // environment names, the global environment of the same name and last the default for the
    // dimension. Each candidate must have a texture of the wanted dimension: a 2D texture in the
    // sheet is passed over when a cube map is asked for. The result is never null.
    TexEnv* PropertySheet::GetTexEnvForProgram(const PropertySheet* sheet, int32_t name, int dimension)
    {
        TexEnv& fallback = GetDefaultTexEnv(dimension);
        // Built-in vector and matrix names, and no name, have no environment of their own.
        if (name == ShaderPropertyIndex::kNone || IsKind(name, ShaderPropertyIndex::kBuiltinVector) ||
            IsKind(name, ShaderPropertyIndex::kBuiltinMatrix))
            return &fallback;

        if (IsKind(name, ShaderPropertyIndex::kBuiltinTexture))
        {
            // An unusable built-in does not end the search, which goes on with the lookups by
            // name.
            if (TexEnv* builtin = GetBuiltinTexEnv(ShaderPropertyIndex::IndexOf(name)); IsUsable(builtin, dimension))
                return builtin;
        }
        const FastPropertyName key{FastPropertyName::FromIndex(name)};
        const PropertySheet* global = GetGlobalProperties();
        if (sheet != nullptr)
        {
            TexEnv* own = sheet->GetTexEnv(key);
            if (IsUsable(own, dimension))
                return own;
            // The sheet knows the property but has no fitting texture for it, so the default named
            // by its environment is tried before the global texture of the same name.
            if (own != nullptr && own->GetDefaultTextureName() != ShaderPropertyIndex::kNone)
            {
                const int32_t defaultName = own->GetDefaultTextureName();
                TexEnv* standIn = nullptr;
                // The default name may itself be built in. Otherwise it is looked up in the global
                // sheet and not in this one.
                if (IsKind(defaultName, ShaderPropertyIndex::kBuiltinTexture))
                    standIn = GetBuiltinTexEnv(ShaderPropertyIndex::IndexOf(defaultName));
                else if (global != nullptr)
                    standIn = global->GetTexEnv(FastPropertyName::FromIndex(defaultName));
                if (IsUsable(standIn, dimension))
                    return standIn;
            }
        }
        if (global != nullptr)
        {
            if (TexEnv* shared = global->GetTexEnv(key); IsUsable(shared, dimension))
                return shared;
        }
        return &fallback;
    }

    void PropertySheet::GetTexEnvDimensionAndTexGen(const PropertySheet* sheet, int32_t name, int& dimension,
                                                    int& texGen)
    {
        // Both stay -1 when no environment is found, which tells the caller that the name is
        // unknown.
        dimension = -1;
        texGen = -1;
        const TexEnv* env = nullptr;
        // Unlike the lookup above, this does not ask whether a texture is set. The sheet's own
        // environment wins even when it is empty, because its texgen counts all the same.
        if (IsKind(name, ShaderPropertyIndex::kBuiltinTexture))
            env = GetBuiltinTexEnv(ShaderPropertyIndex::IndexOf(name));
        else if (name != ShaderPropertyIndex::kNone && ShaderPropertyIndex::KindOf(name) == 0)
        {
            const FastPropertyName key{FastPropertyName::FromIndex(name)};
            if (sheet != nullptr)
                env = sheet->GetTexEnv(key);
            if (env == nullptr)
            {
                const PropertySheet* global = GetGlobalProperties();
                env = global != nullptr ? global->GetTexEnv(key) : nullptr;
            }
        }
        if (env != nullptr)
        {
            dimension = env->GetDimension();
            texGen = env->GetTexGen();
        }
    }
} // namespace Tintforge

// Defined with the global sheet it writes to, which sits above the render texture.
Tintforge::TexEnv* RenderTexture::SetGlobalShaderProperty(FastPropertyName name)
{
    Tintforge::PropertySheet* global = Tintforge::GetGlobalProperties();
    // The global sheet may be missing, and then nothing is set and the caller gets null.
    if (global == nullptr)
        return nullptr;
    Tintforge::TexEnv* env = global->SetTexture(name, this);
    // SetTexture returns the entry's environment on both of its paths, so it needs no null check
    // here.
    env->ResetMatrix();
    // Clears any placement left from an earlier texture under this name. Going through the setters
    // also updates the companion vector, which ends up with the texture's UV scale in x and y and
    // zeros in z and w.
    global->SetTextureScale(name, 1.0f, 1.0f);
    global->SetTextureOffset(name, 0.0f, 0.0f);
    return env;
}
