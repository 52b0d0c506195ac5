// Bindings of the particle components (scripting-api/rendering/Particle*.cs): the emitter's settings, emission,
// simulation and particle array; the animator's forces, colours and autodestruct; the renderer's mode, scales and
// flip-book. Angles cross in degrees, colours as four floats.

#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <algorithm>
#include <vector>

namespace
{
    /// The argument record of ParticleEmitter.Emit(position, velocity, size, energy, color, rotation, spin).
    struct InternalEmitParticleArguments
    {
        // Emit3 reads this record in place through the pointer it is given, so the order and types
        // of the fields must stay the same as in the managed argument struct. Moving or resizing
        // one field here shifts every field after it.
        Vector3f position;
        Vector3f velocity;
        float size;
        float energy;
        // Four floats, as scripts hold a colour. Emit3 turns it into the engine's ColorRGBA32
        // before the particle is emitted.
        ColorRGBAf color;
        float rotation;
        float angularVelocity;
    };

    // Shared body of the three resolvers below. A handle with no component behind it raises the
    // null-reference exception and still gives null back, so a binding that calls a resolver has
    // to test the result and leave without touching the engine.
    template <class T> T* ResolveParticleComponent(MonoObject* self)
    {
        T* component = ManagedWrapperToObjectOfClass<T>(self);
        if (component == nullptr)
            RaiseNullReferenceException(self);
        return component;
    }
    // Used in two ways: the hand-written emitter bindings call it directly, and the property
    // registrations name it as the template argument that turns the handle into an emitter. The
    // animator and renderer resolvers below serve their own components in the same way.
    ParticleEmitter* ResolveEmitter(MonoObject* self)
    {
        return ResolveParticleComponent<ParticleEmitter>(self);
    }
    ParticleAnimator* ResolveAnimator(MonoObject* self)
    {
        return ResolveParticleComponent<ParticleAnimator>(self);
    }
    ParticleRenderer* ResolveParticleRenderer(MonoObject* self)
    {
        return ResolveParticleComponent<ParticleRenderer>(self);
    }

    // Looks the class up by name in the assembly image that holds the class of self, so it finds
    // only types that live in that same assembly and in the FenraEngine namespace. The class of
    // self is read first, so self must not be null; the callers have resolved it before they come
    // here. The lookup is repeated on each call, as nothing is cached.
    MonoClass* ManagedClassNamed(MonoObject* self, const char* name)
    {
        return mono_class_from_name(mono_class_get_image(mono_object_get_class(self)), "FenraEngine", name);
    }

    // [SECTION] FenraEngine.ParticleEmitter

    void ParticleEmitter_Emit2(MonoObject* self, int32_t count)
    {
        ParticleEmitter* emitter = ResolveEmitter(self);
        // The handle is resolved before the count is looked at, so a destroyed emitter raises even
        // for a count of 0. Zero and negative counts emit nothing. They must be stopped before the
        // cast to size_t below, where -1 would become the largest value the type can hold.
        if (emitter == nullptr || count <= 0)
            return;
        // The snap has to come before the emission, so that EmitParticles runs with the position
        // already snapped. Emit3 does without it because its record brings a position of its own.
        emitter->SnapEmitterPosition();
        emitter->EmitParticles(static_cast<size_t>(count), 0.0f);
    }

    // Emits one particle from the values in the record, which must point to a complete
    // InternalEmitParticleArguments. The values go on as they are, apart from the colour; no
    // ranges are checked here.
    void ParticleEmitter_Emit3(MonoObject* self, InternalEmitParticleArguments* arguments)
    {
        if (ParticleEmitter* emitter = ResolveEmitter(self))
            emitter->EmitSingle(arguments->position, arguments->velocity, arguments->size, arguments->energy,
                                ColorRGBA32::FromColorRGBAf(arguments->color), arguments->rotation,
                                arguments->angularVelocity);
    }

    // The time step is handed on unchanged, so any rule for zero or negative steps belongs to
    // StepSystem.
    void ParticleEmitter_Simulate(MonoObject* self, float deltaTime)
    {
        if (ParticleEmitter* emitter = ResolveEmitter(self))
            emitter->StepSystem(deltaTime);
    }

    void ParticleEmitter_INTERNAL_CALL_ClearParticles(MonoObject* self)
    {
        if (ParticleEmitter* emitter = ResolveEmitter(self))
            emitter->ClearParticles();
    }

    int32_t ParticleEmitter_get_particleCount(MonoObject* self)
    {
        ParticleEmitter* emitter = ResolveEmitter(self);
        // The 0 for a missing emitter goes with the exception the resolver has raised; without an
        // exception, 0 means an emitter that has no particles.
        return emitter != nullptr ? static_cast<int32_t>(emitter->GetParticleCount()) : 0;
    }

    // Each call builds a new managed array, so a script that changes its elements changes only its
    // own copy. The changes reach the emitter when the array is assigned back through
    // set_particles.
    MonoArray* ParticleEmitter_get_particles(MonoObject* self)
    {
        ParticleEmitter* emitter = ResolveEmitter(self);
        if (emitter == nullptr)
            return nullptr;
        // Converted straight into the new array: its elements have the 60-byte layout the start-up check pins.
        const size_t count = emitter->GetParticleCount();
        // The count is taken once and used both for the array's length and for the read below, so
        // the read cannot run past the end of the array. Three particles, for example, give an
        // array of 3 elements and 3 x 60 = 180 bytes of element data.
        MonoArray* particles = CreateScriptingArray(ManagedClassNamed(self, "Particle"), count);
        // An empty array has no element 0 whose address could be taken, so the read is skipped and
        // the array goes back with length 0 instead of null.
        if (count > 0)
            emitter->ReadParticles(
                reinterpret_cast<ManagedParticle*>(mono_array_addr_with_size(particles, sizeof(ManagedParticle), 0)), 0,
                static_cast<int>(count));
        return particles;
    }

    // A null array is treated like an empty one and raises nothing, unlike in the setters for
    // colorAnimation and uvTiles. In both cases WriteParticles receives a null pointer and a count
    // of 0.
    void ParticleEmitter_set_particles(MonoObject* self, MonoArray* particles)
    {
        ParticleEmitter* emitter = ResolveEmitter(self);
        if (emitter == nullptr)
            return;
        const size_t count = GetManagedArrayLengthOrZero(particles);
        // Points straight at the managed elements without a copy in between, so ManagedParticle
        // must match the scripts' particle struct byte for byte. With 60 bytes for each element,
        // the third particle starts 120 bytes after the first.
        const ManagedParticle* first = count > 0 ? reinterpret_cast<const ManagedParticle*>(
                                                       mono_array_addr_with_size(particles, sizeof(ManagedParticle), 0))
                                                 : nullptr;
        // Called for a count of 0 as well, so that assigning an empty array reaches the emitter
        // and is not silently dropped.
        emitter->WriteParticles(first, count);
    }

    // [SECTION] FenraEngine.ParticleAnimator

    MonoArray* ParticleAnimator_get_colorAnimation(MonoObject* self)
    {
        ParticleAnimator* animator = ResolveAnimator(self);
        if (animator == nullptr)
            return nullptr;
        // The animator fills this local buffer, and the managed array is then made from it. The
        // script therefore gets its own copy, with exactly the number of colours the setter asks
        // for: it can read the array, change a key and assign it back.
        ColorRGBAf colors[ParticleAnimator::kColorKeys];
        animator->GetColorAnimation(colors);
        return CreateScriptingArrayCopy(colors, ParticleAnimator::kColorKeys, ManagedClassNamed(self, "Color"));
    }

    // Replaces all colour keys at once. The checks run in a fixed order, null array, then wrong
    // length, then missing animator, and the first that fails decides which exception the script
    // sees. A wrong-sized array given to a destroyed animator therefore reports the size. Nothing
    // reaches the animator unless all three pass.
    void ParticleAnimator_set_colorAnimation(MonoObject* self, MonoArray* colors)
    {
        // The array is checked before the animator is looked at.
        if (colors == nullptr)
        {
            // Raised without a handle, because it is the argument that is null and not the
            // component. The return below is needed as well, since the next check reads the length
            // of the array.
            RaiseNullReferenceException();
            return;
        }
        // Only the exact length passes: with five keys, arrays of 4 and of 6 are both refused. The
        // copy loop further down relies on this, as it reads kColorKeys elements without looking
        // at the length again.
        if (mono_array_length(colors) != static_cast<uintptr_t>(ParticleAnimator::kColorKeys))
        {
            // The number in this text is written out by hand and does not follow kColorKeys, so
            // the two have to be changed together.
            RaiseFenraException(" Array needs to contain exactly 5 Colors for colorAnimation.");
            return;
        }
        ParticleAnimator* animator = ResolveAnimator(self);
        if (animator == nullptr)
            return;
        ColorRGBAf keys[ParticleAnimator::kColorKeys];
        // Copies the keys one by one into a native array, which is what SetColorAnimation takes. A
        // colour is four floats, 16 bytes, so key 3 is read 48 bytes after key 0.
        for (int i = 0; i < ParticleAnimator::kColorKeys; ++i)
            keys[i] = *reinterpret_cast<const ColorRGBAf*>(
                mono_array_addr_with_size(colors, sizeof(ColorRGBAf), static_cast<uintptr_t>(i)));
        animator->SetColorAnimation(keys);
    }

    // [SECTION] FenraEngine.ParticleRenderer

    MonoArray* ParticleRenderer_get_uvTiles(MonoObject* self)
    {
        ParticleRenderer* renderer = ResolveParticleRenderer(self);
        if (renderer == nullptr)
            return nullptr;
        // A reference to the renderer's own list, not a copy. It is used only to fill the managed
        // array, so later changes to that array leave the renderer's frames as they are.
        const std::vector<Rectf>& frames = renderer->GetUVFrames();
        // With no frames, a null pointer and a size of 0 are passed, whatever data() would give
        // for an empty vector. The Rectf values are handed over as they lie in memory, so the
        // managed Rect must have the same layout.
        return CreateScriptingArrayCopy(frames.empty() ? nullptr : frames.data(), frames.size(),
                                        ManagedClassNamed(self, "Rect"));
    }

    void ParticleRenderer_set_uvTiles(MonoObject* self, MonoArray* frames)
    {
        // Null is refused, while an empty array is accepted and goes on to SetUVTiles as a null
        // pointer with a count of 0. As with colorAnimation, the array is checked before the
        // renderer, so a null array is reported first.
        if (frames == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        ParticleRenderer* renderer = ResolveParticleRenderer(self);
        if (renderer == nullptr)
            return;
        // Null has been ruled out above, so a count of 0 here means an empty array; the address of
        // element 0 is then not taken.
        const size_t count = GetManagedArrayLengthOrZero(frames);
        const Rectf* first =
            count > 0 ? reinterpret_cast<const Rectf*>(mono_array_addr_with_size(frames, sizeof(Rectf), 0)) : nullptr;
        renderer->SetUVTiles(first, static_cast<int64_t>(count));
    }

    // The curve members have no engine counterpart: nothing comes back, nothing is stored.
    MonoObject* ParticleRenderer_NoCurve(MonoObject*)
    {
        // The handle is not resolved, so reading a curve raises nothing even when the renderer has
        // been destroyed.
        return nullptr;
    }
    // The assigned curve is dropped without an error, and reading the property afterwards still
    // gives null.
    void ParticleRenderer_IgnoreCurve(MonoObject*, MonoObject*) {}

    // Binds each managed method by its full name, written as namespace, class, two colons and
    // method. The text must match the managed declaration exactly, as the compiler cannot check
    // it. Plain values go through Get and Set; the properties with INTERNAL_ names go through
    // GetInto and SetFrom, which also take a resolver and a member function.
    void RegisterEmitterBindings()
    {
        using InternalCalls::Register;
        using PropertyAccessors::Get;
        using PropertyAccessors::GetInto;
        using PropertyAccessors::Set;
        using PropertyAccessors::SetFrom;
        Register("FenraEngine.ParticleEmitter::Emit2", ParticleEmitter_Emit2);
        Register("FenraEngine.ParticleEmitter::Emit3", ParticleEmitter_Emit3);
        Register("FenraEngine.ParticleEmitter::Simulate", ParticleEmitter_Simulate);
        Register("FenraEngine.ParticleEmitter::INTERNAL_CALL_ClearParticles",
                 ParticleEmitter_INTERNAL_CALL_ClearParticles);
        Register("FenraEngine.ParticleEmitter::get_particleCount", ParticleEmitter_get_particleCount);
        Register("FenraEngine.ParticleEmitter::get_particles", ParticleEmitter_get_particles);
        Register("FenraEngine.ParticleEmitter::set_particles", ParticleEmitter_set_particles);
        // From here on no binding is written by hand: the template is given the resolver and the
        // engine's getter or setter. The value type follows from that member function, so changing
        // its signature also changes what the managed declaration has to look like.
        Register("FenraEngine.ParticleEmitter::get_emit", Get<ResolveEmitter, &ParticleEmitter::GetEmit>);
        Register("FenraEngine.ParticleEmitter::set_emit", Set<ResolveEmitter, &ParticleEmitter::SetEmit>);
        Register("FenraEngine.ParticleEmitter::get_enabled", Get<ResolveEmitter, &ParticleEmitter::GetEnabled>);
        Register("FenraEngine.ParticleEmitter::set_enabled", Set<ResolveEmitter, &ParticleEmitter::SetEnabled>);
        Register("FenraEngine.ParticleEmitter::get_minSize", Get<ResolveEmitter, &ParticleEmitter::GetMinSize>);
        Register("FenraEngine.ParticleEmitter::set_minSize", Set<ResolveEmitter, &ParticleEmitter::SetMinSize>);
        Register("FenraEngine.ParticleEmitter::get_maxSize", Get<ResolveEmitter, &ParticleEmitter::GetMaxSize>);
        Register("FenraEngine.ParticleEmitter::set_maxSize", Set<ResolveEmitter, &ParticleEmitter::SetMaxSize>);
        Register("FenraEngine.ParticleEmitter::get_minEnergy", Get<ResolveEmitter, &ParticleEmitter::GetMinEnergy>);
        Register("FenraEngine.ParticleEmitter::set_minEnergy", Set<ResolveEmitter, &ParticleEmitter::SetMinEnergy>);
        Register("FenraEngine.ParticleEmitter::get_maxEnergy", Get<ResolveEmitter, &ParticleEmitter::GetMaxEnergy>);
        Register("FenraEngine.ParticleEmitter::set_maxEnergy", Set<ResolveEmitter, &ParticleEmitter::SetMaxEnergy>);
        Register("FenraEngine.ParticleEmitter::get_minEmission", Get<ResolveEmitter, &ParticleEmitter::GetMinEmission>);
        Register("FenraEngine.ParticleEmitter::set_minEmission", Set<ResolveEmitter, &ParticleEmitter::SetMinEmission>);
        Register("FenraEngine.ParticleEmitter::get_maxEmission", Get<ResolveEmitter, &ParticleEmitter::GetMaxEmission>);
        Register("FenraEngine.ParticleEmitter::set_maxEmission", Set<ResolveEmitter, &ParticleEmitter::SetMaxEmission>);
        Register("FenraEngine.ParticleEmitter::get_emitterVelocityScale",
                 Get<ResolveEmitter, &ParticleEmitter::GetEmitterVelocityScale>);
        Register("FenraEngine.ParticleEmitter::set_emitterVelocityScale",
                 Set<ResolveEmitter, &ParticleEmitter::SetEmitterVelocityScale>);
        Register("FenraEngine.ParticleEmitter::get_angularVelocity",
                 Get<ResolveEmitter, &ParticleEmitter::GetAngularVelocity>);
        Register("FenraEngine.ParticleEmitter::set_angularVelocity",
                 Set<ResolveEmitter, &ParticleEmitter::SetAngularVelocity>);
        Register("FenraEngine.ParticleEmitter::get_rndAngularVelocity",
                 Get<ResolveEmitter, &ParticleEmitter::GetRndAngularVelocity>);
        Register("FenraEngine.ParticleEmitter::set_rndAngularVelocity",
                 Set<ResolveEmitter, &ParticleEmitter::SetRndAngularVelocity>);
        Register("FenraEngine.ParticleEmitter::get_rndRotation", Get<ResolveEmitter, &ParticleEmitter::GetRndRotation>);
        Register("FenraEngine.ParticleEmitter::set_rndRotation", Set<ResolveEmitter, &ParticleEmitter::SetRndRotation>);
        Register("FenraEngine.ParticleEmitter::get_useWorldSpace",
                 Get<ResolveEmitter, &ParticleEmitter::GetUseWorldSpace>);
        Register("FenraEngine.ParticleEmitter::set_useWorldSpace",
                 Set<ResolveEmitter, &ParticleEmitter::SetUseWorldSpace>);
        // The velocity properties switch to GetInto and SetFrom. A getter and setter must be
        // changed as a pair, so that both sides keep the same form of passing the value.
        Register("FenraEngine.ParticleEmitter::INTERNAL_get_worldVelocity",
                 GetInto<ResolveEmitter, &ParticleEmitter::GetWorldVelocity>);
        Register("FenraEngine.ParticleEmitter::INTERNAL_set_worldVelocity",
                 SetFrom<ResolveEmitter, &ParticleEmitter::SetWorldVelocity>);
        Register("FenraEngine.ParticleEmitter::INTERNAL_get_localVelocity",
                 GetInto<ResolveEmitter, &ParticleEmitter::GetLocalVelocity>);
        Register("FenraEngine.ParticleEmitter::INTERNAL_set_localVelocity",
                 SetFrom<ResolveEmitter, &ParticleEmitter::SetLocalVelocity>);
        Register("FenraEngine.ParticleEmitter::INTERNAL_get_rndVelocity",
                 GetInto<ResolveEmitter, &ParticleEmitter::GetRndVelocity>);
        Register("FenraEngine.ParticleEmitter::INTERNAL_set_rndVelocity",
                 SetFrom<ResolveEmitter, &ParticleEmitter::SetRndVelocity>);
        Register("FenraEngine.ParticleEmitter::INTERNAL_get_tangentVelocity",
                 GetInto<ResolveEmitter, &ParticleEmitter::GetTangentVelocity>);
        Register("FenraEngine.ParticleEmitter::INTERNAL_set_tangentVelocity",
                 SetFrom<ResolveEmitter, &ParticleEmitter::SetTangentVelocity>);
    }

    // Follows the pattern of the emitter: accessors for the properties, and hand-written functions
    // only for the colour array.
    void RegisterAnimatorBindings()
    {
        using InternalCalls::Register;
        using PropertyAccessors::Get;
        using PropertyAccessors::GetInto;
        using PropertyAccessors::Set;
        using PropertyAccessors::SetFrom;
        Register("FenraEngine.ParticleAnimator::get_doesAnimateColor",
                 Get<ResolveAnimator, &ParticleAnimator::GetDoesAnimateColor>);
        Register("FenraEngine.ParticleAnimator::set_doesAnimateColor",
                 Set<ResolveAnimator, &ParticleAnimator::SetDoesAnimateColor>);
        Register("FenraEngine.ParticleAnimator::INTERNAL_get_worldRotationAxis",
                 GetInto<ResolveAnimator, &ParticleAnimator::GetWorldRotationAxis>);
        Register("FenraEngine.ParticleAnimator::INTERNAL_set_worldRotationAxis",
                 SetFrom<ResolveAnimator, &ParticleAnimator::SetWorldRotationAxis>);
        Register("FenraEngine.ParticleAnimator::INTERNAL_get_localRotationAxis",
                 GetInto<ResolveAnimator, &ParticleAnimator::GetLocalRotationAxis>);
        Register("FenraEngine.ParticleAnimator::INTERNAL_set_localRotationAxis",
                 SetFrom<ResolveAnimator, &ParticleAnimator::SetLocalRotationAxis>);
        Register("FenraEngine.ParticleAnimator::INTERNAL_get_rndForce",
                 GetInto<ResolveAnimator, &ParticleAnimator::GetRndForce>);
        Register("FenraEngine.ParticleAnimator::INTERNAL_set_rndForce",
                 SetFrom<ResolveAnimator, &ParticleAnimator::SetRndForce>);
        Register("FenraEngine.ParticleAnimator::INTERNAL_get_force",
                 GetInto<ResolveAnimator, &ParticleAnimator::GetForce>);
        Register("FenraEngine.ParticleAnimator::INTERNAL_set_force",
                 SetFrom<ResolveAnimator, &ParticleAnimator::SetForce>);
        Register("FenraEngine.ParticleAnimator::get_sizeGrow", Get<ResolveAnimator, &ParticleAnimator::GetSizeGrow>);
        Register("FenraEngine.ParticleAnimator::set_sizeGrow", Set<ResolveAnimator, &ParticleAnimator::SetSizeGrow>);
        Register("FenraEngine.ParticleAnimator::get_damping", Get<ResolveAnimator, &ParticleAnimator::GetDamping>);
        Register("FenraEngine.ParticleAnimator::set_damping", Set<ResolveAnimator, &ParticleAnimator::SetDamping>);
        Register("FenraEngine.ParticleAnimator::get_autodestruct",
                 Get<ResolveAnimator, &ParticleAnimator::GetAutodestruct>);
        Register("FenraEngine.ParticleAnimator::set_autodestruct",
                 Set<ResolveAnimator, &ParticleAnimator::SetAutodestruct>);
        // Bound by hand because the array has to be built on reading and checked for null and
        // length on writing, which a plain accessor is not given to do here.
        Register("FenraEngine.ParticleAnimator::get_colorAnimation", ParticleAnimator_get_colorAnimation);
        Register("FenraEngine.ParticleAnimator::set_colorAnimation", ParticleAnimator_set_colorAnimation);
    }

    void RegisterParticleRendererBindings()
    {
        using InternalCalls::Register;
        using PropertyAccessors::Get;
        using PropertyAccessors::Set;
        // Script and engine names differ in this group: particleRenderMode maps to GetRenderMode,
        // and uvAnimationXTile further down to GetXTile. Searching for the script name alone will
        // not find the engine member.
        Register("FenraEngine.ParticleRenderer::get_particleRenderMode",
                 Get<ResolveParticleRenderer, &ParticleRenderer::GetRenderMode>);
        Register("FenraEngine.ParticleRenderer::set_particleRenderMode",
                 Set<ResolveParticleRenderer, &ParticleRenderer::SetRenderMode>);
        Register("FenraEngine.ParticleRenderer::get_lengthScale",
                 Get<ResolveParticleRenderer, &ParticleRenderer::GetLengthScale>);
        Register("FenraEngine.ParticleRenderer::set_lengthScale",
                 Set<ResolveParticleRenderer, &ParticleRenderer::SetLengthScale>);
        Register("FenraEngine.ParticleRenderer::get_velocityScale",
                 Get<ResolveParticleRenderer, &ParticleRenderer::GetVelocityScale>);
        Register("FenraEngine.ParticleRenderer::set_velocityScale",
                 Set<ResolveParticleRenderer, &ParticleRenderer::SetVelocityScale>);
        Register("FenraEngine.ParticleRenderer::get_cameraVelocityScale",
                 Get<ResolveParticleRenderer, &ParticleRenderer::GetCameraVelocityScale>);
        Register("FenraEngine.ParticleRenderer::set_cameraVelocityScale",
                 Set<ResolveParticleRenderer, &ParticleRenderer::SetCameraVelocityScale>);
        Register("FenraEngine.ParticleRenderer::get_maxParticleSize",
                 Get<ResolveParticleRenderer, &ParticleRenderer::GetMaxParticleSize>);
        Register("FenraEngine.ParticleRenderer::set_maxParticleSize",
                 Set<ResolveParticleRenderer, &ParticleRenderer::SetMaxParticleSize>);
        Register("FenraEngine.ParticleRenderer::get_uvAnimationXTile",
                 Get<ResolveParticleRenderer, &ParticleRenderer::GetXTile>);
        Register("FenraEngine.ParticleRenderer::get_uvAnimationYTile",
                 Get<ResolveParticleRenderer, &ParticleRenderer::GetYTile>);
        Register("FenraEngine.ParticleRenderer::get_uvAnimationCycles",
                 Get<ResolveParticleRenderer, &ParticleRenderer::GetCycles>);
        Register("FenraEngine.ParticleRenderer::set_uvAnimationXTile",
                 Set<ResolveParticleRenderer, &ParticleRenderer::SetXTile>);
        Register("FenraEngine.ParticleRenderer::set_uvAnimationYTile",
                 Set<ResolveParticleRenderer, &ParticleRenderer::SetYTile>);
        Register("FenraEngine.ParticleRenderer::set_uvAnimationCycles",
                 Set<ResolveParticleRenderer, &ParticleRenderer::SetCycles>);
        Register("FenraEngine.ParticleRenderer::get_uvTiles", ParticleRenderer_get_uvTiles);
        Register("FenraEngine.ParticleRenderer::set_uvTiles", ParticleRenderer_set_uvTiles);
        // The width, height and rotation curves share one getter and one setter stub. They are
        // registered all the same, because a script that calls an internal call with no function
        // behind it gets an error, whereas these calls simply do nothing.
        Register("FenraEngine.ParticleRenderer::get_widthCurve", ParticleRenderer_NoCurve);
        Register("FenraEngine.ParticleRenderer::set_widthCurve", ParticleRenderer_IgnoreCurve);
        Register("FenraEngine.ParticleRenderer::get_heightCurve", ParticleRenderer_NoCurve);
        Register("FenraEngine.ParticleRenderer::set_heightCurve", ParticleRenderer_IgnoreCurve);
        Register("FenraEngine.ParticleRenderer::get_rotationCurve", ParticleRenderer_NoCurve);
        Register("FenraEngine.ParticleRenderer::set_rotationCurve", ParticleRenderer_IgnoreCurve);
    }
} // namespace

// Registers the three groups. Their order does not matter, since each one binds the names of a
// different managed class, but a name has to be registered before a script first calls it.
void RegisterParticleBindings()
{
    RegisterEmitterBindings();
    RegisterAnimatorBindings();
    RegisterParticleRendererBindings();
}
