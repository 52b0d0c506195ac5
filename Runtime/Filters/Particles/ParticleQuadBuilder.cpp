/*
 * Turns particles into camera-space quads and puts them in depth order. SetParticleSizeLimit
 * stores the two limit terms that BuildParticleQuads reads for each particle, so it has to run
 * first for the limit to apply. BuildParticleQuads picks a corner layout from the mode, computes
 * four corners, then adds colour and the uv rectangle chosen by ParticleFrameIndex.
 * SortParticlesByDepth reorders the particle array itself, so it must come before building if the
 * vertices are to follow that order. Nothing is kept between calls here; settings, scratch and
 * output belong to the caller.
 */
#include "Runtime/Filters/Particles/ParticleQuadBuilder.h"

#include "Runtime/Filters/Misc/LineBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace
{
    /// Below this squared length a velocity stretches nothing.
    constexpr float kMinStretchSpeedSquared = 1e-5f;
    /// Adjacent exchanges allowed per particle before the sort gives up on the array being almost sorted.
    constexpr size_t kExchangeBudgetPerParticle = 8;

    // The ways corners are computed, as opposed to the stored modes: both plane modes share one
    // shape, and the rotated shapes have no mode of their own but are entered during the build
    // loop.
    enum class QuadShape
    {
        Billboard,
        RotatedBillboard,
        Plane,
        RotatedPlane,
        Stretched,
        ScreenStretched,
    };

    QuadShape ShapeOfMode(int mode)
    {
        // The enum has int as its fixed underlying type, so casting an arbitrary stored int is
        // well defined and unknown values reach the default case.
        switch (static_cast<ParticleRenderMode>(mode))
        {
            case ParticleRenderMode::ScreenStretched:
                return QuadShape::ScreenStretched;
            case ParticleRenderMode::Stretched:
                return QuadShape::Stretched;
            case ParticleRenderMode::HorizontalBillboard:
            case ParticleRenderMode::VerticalBillboard:
                return QuadShape::Plane;
            default:
                // Sorted billboards draw as billboards, and so does any value outside the modes.
                return QuadShape::Billboard;
        }
    }

    void WriteCorner(ParticleVertex& vertex, const Vector3f& position, ColorRGBA32 color, float u, float v)
    {
        vertex.position = position;
        vertex.normal = Vector3f(0.0f, 0.0f, 1.0f);
        vertex.color = color;
        vertex.uv = Vector2f(u, v);
    }

    /// The stretch length per unit of velocity: 0 for a resting particle.
    float StretchFactor(const ParticleQuadSettings& settings, float size, const Vector3f& velocity)
    {
        const float speedSquared = SqrMagnitude(velocity);
        // The negated comparison also catches a NaN speed, and the threshold keeps the division
        // below away from zero.
        if (!(speedSquared > kMinStretchSpeedSquared))
            return 0.0f;
        // Multiplied by the velocity, this gives a length of velocityScale x speed + lengthScale x
        // size. With scales 0.1 and 2, size 0.5 and speed 4, the factor is 0.1 + 1 / 4 = 0.35 and
        // the stretch is 1.4 long.
        return settings.velocityScale + settings.lengthScale * size / std::sqrt(speedSquared);
    }
} // namespace

void SetParticleSizeLimit(ParticleQuadSettings& settings, float farPlaneWidth, float maxParticleSize, float farPlane,
                          bool orthographic)
{
    if (orthographic)
    {
        // Both terms are written in either branch, so settings reused after a change of projection
        // keep no stale term.
        settings.limitConstant = farPlaneWidth * maxParticleSize;
        settings.limitPerDepth = 0.0f;
        return;
    }
    settings.limitConstant = 0.0f;
    // Negative because points in front of the camera have negative view z, which makes the limit
    // positive there. A far width of 20, a fraction of 0.25 and a far plane at 100 give -0.05: a
    // limit of 0.5 at z = -10 and of 5 at z = -100.
    settings.limitPerDepth = -(farPlaneWidth * maxParticleSize / farPlane);
}

size_t ParticleFrameIndex(float energyRatio, float totalFrames, size_t frameCount)
{
    // Guards the modulo at the end against a zero divisor.
    if (frameCount == 0)
        return 0;
    // Written this way round, a NaN ratio counts as 0 (the last moment of life).
    const float t = energyRatio > 0.0f ? (energyRatio < 1.0f ? energyRatio : 1.0f) : 0.0f;
    // Energy runs down, so a ratio of 1 is birth and gives step 0. With 4 frames and 2 cycles (8
    // in total), a ratio of 0.75 gives step 2, and 0.25 gives step 6, which wraps to frame 2. A
    // ratio of 0 gives step 8 and so wraps to frame 0.
    const float step = (1.0f - t) * totalFrames;
    // Kept within 32 bits (and away from NaN) before the whole-number conversion.
    constexpr float kLargestStep = 4294967040.0f;
    // Converting a float outside the range of uint32_t is undefined, hence the cap; a negative or
    // NaN step fails the comparison and becomes 0.
    const uint32_t whole = step > 0.0f ? static_cast<uint32_t>(std::min(step, kLargestStep)) : 0u;
    return static_cast<size_t>(whole) % frameCount;
}

void BuildParticleQuads(const ParticleQuadSettings& settings, const ParticleRecord* particles, size_t count,
                        ParticleVertex* out)
{
    const Matrix4x4f& view = settings.modelView;
    const Vector3f& axisA = settings.planeA;
    const Vector3f& axisB = settings.planeB;
    QuadShape shape = ShapeOfMode(settings.mode);
    for (size_t i = 0; i < count; ++i, out += 4)
    {
        const ParticleRecord& particle = particles[i];
        // The first rotated particle switches the rest of the call to rotated quads: sin and cos are paid for
        // only from there on.
        if (particle.rotation != 0.0f)
        {
            if (shape == QuadShape::Billboard)
                shape = QuadShape::RotatedBillboard;
            else if (shape == QuadShape::Plane)
                shape = QuadShape::RotatedPlane;
        }

        const Vector3f p = view.MultiplyPoint3(particle.position);
        Vector3f corners[4];
        switch (shape)
        {
            case QuadShape::Billboard:
            {
                // The limit caps the full size, and half of the result is the reach from the
                // centre. With limitPerDepth -0.05, a particle of size 2 at z = -10 is cut to 0.5,
                // so h is 0.25.
                const float h = std::min(particle.size, settings.limitConstant + settings.limitPerDepth * p.z) * 0.5f;
                corners[0] = Vector3f(p.x - h, p.y + h, p.z);
                corners[1] = Vector3f(p.x + h, p.y + h, p.z);
                corners[2] = Vector3f(p.x + h, p.y - h, p.z);
                corners[3] = Vector3f(p.x - h, p.y - h, p.z);
                break;
            }
            case QuadShape::RotatedBillboard:
            {
                const float h = std::min(particle.size, settings.limitConstant + settings.limitPerDepth * p.z) * 0.5f;
                const float c = std::cos(particle.rotation);
                const float n = std::sin(particle.rotation);
                // A positive angle in radians turns the quad clockwise on screen: at a quarter
                // turn, right becomes (0, -h). An angle of 0 gives right (h, 0) and up (0, h), the
                // plain billboard's corners, so unrotated particles after the switch look the
                // same.
                const Vector3f right(h * c, -h * n, 0.0f);
                const Vector3f up(h * n, h * c, 0.0f);
                corners[0] = p - right + up;
                corners[1] = p + right + up;
                corners[2] = p + right - up;
                corners[3] = p - right - up;
                break;
            }
            case QuadShape::Plane:
            {
                // A plane may tilt towards the camera, so the limit is read at the depth the
                // nearest corner could reach at full size, not at the centre.
                const float depth = p.z + particle.size * kParticleHalfDiagonal;
                const float h = std::min(particle.size, settings.limitConstant + settings.limitPerDepth * depth) * 0.5f;
                const Vector3f& pos = particle.position;
                // The axes are in simulation space, so corners are offset there and transformed
                // one by one, unlike the billboards, which offset in camera space.
                corners[0] = view.MultiplyPoint3(pos - h * axisA + h * axisB);
                corners[1] = view.MultiplyPoint3(pos + h * axisA + h * axisB);
                corners[2] = view.MultiplyPoint3(pos + h * axisA - h * axisB);
                corners[3] = view.MultiplyPoint3(pos - h * axisA - h * axisB);
                break;
            }
            case QuadShape::RotatedPlane:
            {
                const float h = std::min(particle.size, settings.limitConstant + settings.limitPerDepth * p.z) * 0.5f;
                const float c = std::cos(particle.rotation);
                const float n = std::sin(particle.rotation);
                // The same turn as the rotated billboard, expressed along the two plane axes.
                const Vector3f right = h * (c * axisA - n * axisB);
                const Vector3f up = h * (n * axisA + c * axisB);
                const Vector3f& pos = particle.position;
                corners[0] = view.MultiplyPoint3(pos - right + up);
                corners[1] = view.MultiplyPoint3(pos + right + up);
                corners[2] = view.MultiplyPoint3(pos + right - up);
                corners[3] = view.MultiplyPoint3(pos - right - up);
                break;
            }
            case QuadShape::Stretched:
            {
                const Vector3f velocity = particle.velocity - settings.cameraVelocity * settings.cameraVelocityScale;
                const float k = StretchFactor(settings, particle.size, velocity);
                const Vector3f tail = view.MultiplyPoint3(particle.position - velocity * k);
                // The limit is taken at the tail's depth, not the particle's own.
                const float h =
                    std::min(particle.size, settings.limitConstant + settings.limitPerDepth * tail.z) * 0.5f;
                float offset[2];
                ComputeStripOffset(offset, p, p - tail, h);
                // Corners 0 and 3 sit at the particle and 1 and 2 at the tail, so u runs from head
                // to tail. The offset is two-dimensional; both ends keep their own depth.
                corners[0] = Vector3f(p.x + offset[0], p.y + offset[1], p.z);
                corners[1] = Vector3f(tail.x + offset[0], tail.y + offset[1], tail.z);
                corners[2] = Vector3f(tail.x - offset[0], tail.y - offset[1], tail.z);
                corners[3] = Vector3f(p.x - offset[0], p.y - offset[1], p.z);
                break;
            }
            case QuadShape::ScreenStretched:
            {
                const Vector3f velocity = particle.velocity - settings.cameraVelocity * settings.cameraVelocityScale;
                const float k = StretchFactor(settings, particle.size, velocity);
                const Vector3f front = view.MultiplyPoint3(particle.position + velocity * k);
                const float h =
                    std::min(particle.size, settings.limitConstant + settings.limitPerDepth * front.z) * 0.5f;
                float dx = front.x - p.x;
                float dy = front.y - p.y;
                // A particle at rest or moving straight along the view has almost no direction on
                // screen. A horizontal one is substituted so that the division below has a usable
                // length; the negated test sends NaN here too.
                if (!(dx * dx + dy * dy >= kMinStretchSpeedSquared))
                {
                    dx = 1.0f;
                    dy = 0.0f;
                }
                // Scales the on-screen direction to length h, then turns it a quarter turn to get
                // the half-width. For (3, 4) and h = 0.5 the scale is 0.1 and the offset (-0.4,
                // 0.3).
                const float scale = h / std::sqrt(dx * dx + dy * dy);
                const float ex = -dy * scale;
                const float ey = dx * scale;
                corners[0] = Vector3f(p.x + ex, p.y + ey, p.z);
                corners[1] = Vector3f(front.x + ex, front.y + ey, front.z);
                corners[2] = Vector3f(front.x - ex, front.y - ey, front.z);
                corners[3] = Vector3f(p.x - ex, p.y - ey, p.z);
                break;
            }
        }

        // Works on a copy, so exchanging the bytes leaves the particle's own colour intact for the
        // next build.
        ColorRGBA32 color = particle.color;
        if (settings.swapColorBytes)
            std::swap(color.r, color.b);
        float u0 = 0.0f;
        float v0 = 0.0f;
        float u1 = 1.0f;
        float v1 = 1.0f;
        if (settings.frameCount > 0)
        {
            const Rectf& frame = settings.frames[ParticleFrameIndex(particle.energy / particle.startEnergy,
                                                                    settings.totalFrames, settings.frameCount)];
            u0 = frame.x;
            v0 = frame.y;
            u1 = frame.x + frame.width;
            v1 = frame.y + frame.height;
        }
        // The top corners get v1, since v grows upwards in the frame rectangle.
        WriteCorner(out[0], corners[0], color, u0, v1);
        WriteCorner(out[1], corners[1], color, u1, v1);
        WriteCorner(out[2], corners[2], color, u1, v0);
        WriteCorner(out[3], corners[3], color, u0, v0);
    }
}

void SortParticlesByDepth(ParticleArray& particles, const Matrix4x4f& modelView, std::vector<float>& depths)
{
    const size_t count = particles.size();
    if (count < 2)
        return;
    // Grows but does not shrink, so entries past count may be left from a larger system and are
    // not read.
    if (depths.size() < count)
        depths.resize(count);
    // The translation would add the same amount to every depth and cannot change the order, so it
    // is left out.
    const float m20 = modelView.Get(2, 0);
    const float m21 = modelView.Get(2, 1);
    const float m22 = modelView.Get(2, 2);
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& p = particles[i].position;
        const float depth = m20 * p.x + m21 * p.y + m22 * p.z;
        // NaN compares false with everything, which would break the ordering std::stable_sort
        // requires; infinity gives such a particle a definite place at the end.
        depths[i] = std::isnan(depth) ? std::numeric_limits<float>::infinity() : depth;
    }

    // The exchange sort that steps back after a swap: stable (only strictly greater neighbours move), and about
    // one pass over last frame's order.
    size_t budget = count * kExchangeBudgetPerParticle;
    size_t i = 0;
    while (i + 1 < count && budget > 0)
    {
        if (depths[i] > depths[i + 1])
        {
            // Depths and particles move together, so index i means the same particle in both; the
            // fallback below relies on that.
            std::swap(depths[i], depths[i + 1]);
            std::swap(particles[i], particles[i + 1]);
            --budget;
            // The depth moved forward may belong further forward still, so the previous pair is
            // checked again; at the front, pair 0 is now in order and the walk goes on at 1.
            // Depths -5, -9, -7 become -9, -5, -7, then -9, -7, -5 after two exchanges.
            i = i > 0 ? i - 1 : 1;
        }
        else
            ++i;
    }
    // Reaching the end means each neighbouring pair is in order; otherwise the budget ran out,
    // after 800 exchanges for 100 particles.
    if (i + 1 >= count)
        return;

    // Far from sorted (a first frame, a turned camera): a stable sort gives the same order in n log n.
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    // Continuing from the partly exchanged array is fine, because equal depths have not passed one
    // another. Indices are sorted instead of particles, and depths stays in the old order on this
    // path.
    std::stable_sort(order.begin(), order.end(), [&depths](uint32_t a, uint32_t b) { return depths[a] < depths[b]; });
    // The copy is needed because filling slots in place would overwrite particles still to be
    // read: for order 2, 0, 1, slot 0 takes old particle 2 while slot 1 needs old particle 0.
    const ParticleArray unsorted(particles);
    for (size_t k = 0; k < count; ++k)
        particles[k] = unsorted[order[k]];
}
