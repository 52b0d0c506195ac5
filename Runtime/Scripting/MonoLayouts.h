#pragma once
// Layouts of managed records that native code reads and writes in place. The offsets and sizes come from the
// runtime when the engine assembly loads, and are checked against the native mirrors below: a mismatch means
// native code would read the wrong bytes, so the engine assembly is refused. FenraEngine.Object
// (scripting-api/core/Object.cs) is mirrored by ScriptingObjectLayout.

#include "Runtime/BaseClasses/ScriptingObjectLayout.h"

#include <cstddef>
#include <cstdint>

typedef struct _MonoImage MonoImage;
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

namespace MonoLayouts
{
    /// Managed classes that own native data which is no engine object (scripting-api/core/NativeRefObject.cs,
    /// Coroutine.cs, AsyncOperation.cs).
    struct ManagedHandleObject
    {
        ScriptingObjectHeader header;
        void* nativePtr;
    };

    /// FenraEngine.AssetBundleRequest: the operation handle and the bundle, name and type it loads.
    struct ScriptingAssetBundleRequest
    {
        ScriptingObjectHeader header;
        void* nativePtr;
        MonoObject* assetBundle;
        MonoObject* path;
        MonoObject* type;
    };

    /// FenraEngine.LightmapData (scripting-api/rendering/LightmapSettings.cs): the two lightmap textures.
    struct ScriptingLightmapData
    {
        ScriptingObjectHeader header;
        MonoObject* lightmap;
        MonoObject* indirectLightmap;
    };

    /// FenraEngine.CacheIndex (scripting-api/platform/Caching.cs), an element of the array Caching.index answers.
    struct ScriptingCacheIndex
    {
        MonoObject* name;
        int32_t bytesUsed;
        int32_t expires;
    };

    /// FenraEngine.iPhoneKeyboard_InternalConstructorHelperArguments (scripting-api/platform/iPhoneKeyboard.cs),
    /// passed by reference: two references, then the keyboard type and four flags (1 or 0).
    struct ScriptingKeyboardArguments
    {
        MonoString* text;
        MonoString* textPlaceholder;
        uint32_t keyboardType;
        uint32_t autocorrection;
        uint32_t multiline;
        uint32_t secure;
        uint32_t alert;
    };

    // Native mirrors of the managed value types that bindings read through pointers (scripting-api/math/).
    struct ScriptingVector3
    {
        float x, y, z;
    };
    struct ScriptingColor
    {
        float r, g, b, a;
    };

    /// FenraEngine.RaycastHit (scripting-api/physics/PhysicsRecords.cs): the engine hit's value fields as they
    /// are, then the collider as a managed reference, stored through the collector's barrier.
    struct ScriptingRaycastHit
    {
        ScriptingVector3 point;
        ScriptingVector3 normal;
        uint32_t faceID;
        float distance;
        float u, v;
        MonoObject* collider;
    };
    static_assert(offsetof(ScriptingRaycastHit, collider) == 40 && sizeof(ScriptingRaycastHit) == 48);

    /// FenraEngine.WheelHit (scripting-api/physics/WheelCollider.cs): the engine hit's value fields, then the
    /// collider as a managed reference, stored through the collector's barrier.
    struct ScriptingWheelHit
    {
        ScriptingVector3 point;
        ScriptingVector3 normal;
        ScriptingVector3 forwardDir;
        ScriptingVector3 sidewaysDir;
        float force;
        float forwardSlip;
        float sidewaysSlip;
        MonoObject* collider;
    };
    static_assert(offsetof(ScriptingWheelHit, collider) == (sizeof(void*) == 8 ? 64 : 60) &&
                  sizeof(ScriptingWheelHit) == (sizeof(void*) == 8 ? 72 : 64));

    /// FenraEngine.ContactPoint, an element of a collision's contacts.
    struct ScriptingContactPoint
    {
        ScriptingVector3 point;
        ScriptingVector3 normal;
        MonoObject* thisCollider;
        MonoObject* otherCollider;
    };
    static_assert(offsetof(ScriptingContactPoint, thisCollider) == 24 &&
                  offsetof(ScriptingContactPoint, otherCollider) == 32 && sizeof(ScriptingContactPoint) == 40);

    /// FenraEngine.CombineInstance (scripting-api/rendering/CombineInstance.cs), an element of the array given to
    /// Mesh.CombineMeshes: the mesh reference (pointer-sized), the sub-mesh index, the 16 matrix floats.
    struct ScriptingCombineInstance
    {
        MonoObject* mesh;
        int32_t subMeshIndex;
        float transform[16];
    };
    static_assert(offsetof(ScriptingCombineInstance, subMeshIndex) == sizeof(void*) &&
                  offsetof(ScriptingCombineInstance, transform) == sizeof(void*) + 4);

    /// FenraEngine.InternalDrawTextureArguments (scripting-api/rendering/Graphics.cs), passed by reference: where
    /// and what to draw, the unscaled borders, the tint and the material. The references are pointer-sized.
    struct ScriptingDrawTextureArguments
    {
        float screenRect[4];
        MonoObject* texture;
        float sourceRect[4];
        int32_t leftBorder;
        int32_t rightBorder;
        int32_t topBorder;
        int32_t bottomBorder;
        uint8_t color[4];
        MonoObject* material;
    };
    static_assert(offsetof(ScriptingDrawTextureArguments, texture) == 16 &&
                  offsetof(ScriptingDrawTextureArguments, sourceRect) == 16 + sizeof(void*) &&
                  offsetof(ScriptingDrawTextureArguments, color) == 48 + sizeof(void*) &&
                  offsetof(ScriptingDrawTextureArguments, material) == 56 + sizeof(void*) &&
                  sizeof(ScriptingDrawTextureArguments) == 56 + 2 * sizeof(void*));

    /// What both one-frame mesh records (scripting-api/rendering/Graphics.cs) start with: four references, the
    /// layer and the sub-mesh index.
    struct ScriptingDrawMeshHead
    {
        MonoObject* properties;
        MonoObject* material;
        MonoObject* mesh;
        MonoObject* camera;
        int32_t layer;
        int32_t submeshIndex;
    };
    /// FenraEngine.Internal_DrawMeshTRArguments: the head, then rotation before position.
    struct ScriptingDrawMeshTRArguments
    {
        ScriptingDrawMeshHead head;
        float rotation[4];
        float position[3];
    };
    static_assert(offsetof(ScriptingDrawMeshTRArguments, rotation) == 4 * sizeof(void*) + 8 &&
                  offsetof(ScriptingDrawMeshTRArguments, position) == 4 * sizeof(void*) + 24);
    /// FenraEngine.Internal_DrawMeshMatrixArguments: the head, then the object-to-world matrix.
    struct ScriptingDrawMeshMatrixArguments
    {
        ScriptingDrawMeshHead head;
        float matrix[16];
    };
    static_assert(offsetof(ScriptingDrawMeshMatrixArguments, matrix) == 4 * sizeof(void*) + 8 &&
                  sizeof(ScriptingDrawMeshMatrixArguments) == 4 * sizeof(void*) + 72);

    /// Takes the layouts from the engine image and compares them with the mirrors; logs every mismatch.
    bool VerifyEngineLayouts(MonoImage* engineImage);

    /// The instance ID of a managed engine object, read straight from its field (no resolution).
    int32_t GetInstanceIDOfManagedObject(MonoObject* object);
    /// Whether the object's class is FenraEngine.Object or derives from it.
    bool IsManagedEngineObject(MonoObject* object);
} // namespace MonoLayouts
