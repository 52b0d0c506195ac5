#pragma once
// What the components of one particle system share: the particle record, kept by the emitter in one contiguous
// array, and the frame's system record the emitter hands to its animator, collider and renderer.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

#include <cstddef>
#include <vector>

/// The most particles one system holds: four quad vertices each stay within 65000 vertices.
constexpr size_t kMaxParticleCount = 16250;

struct ParticleRecord
{
    /// World space, or the emitter's own space when it does not simulate in world space.
    Vector3f position;
    /// Units per second, in the same space.
    Vector3f velocity;
    /// Full width of the particle's quad.
    float size;
    /// Radians.
    float rotation;
    /// Radians per second.
    float angularVelocity;
    /// Seconds of life left; the particle dies at 0 or less.
    float energy;
    /// The energy at birth: colour and flip-book animations run on energy / startEnergy.
    float startEnergy;
    ColorRGBA32 color;
};

using ParticleArray = std::vector<ParticleRecord>;

struct ParticleSystemInfo
{
    /// The box of all particle positions, rebuilt by whoever moves the particles.
    MinMaxBounds bounds;
    /// The emitter's maxSize.
    float maxEmitterParticleSize = 0.0f;
    /// The largest size a particle can reach (the animator grows particles).
    float maxParticleSize = 0.0f;
    /// maxEnergy clamped to 0..1e20.
    float maxEnergy = 0.0f;
    bool useWorldSpace = false;
    /// Set by every step that emits; cleared when the game object is deactivated.
    bool hasEmitted = false;
    /// A copy of the emitter's emit switch.
    bool emitting = false;
};
