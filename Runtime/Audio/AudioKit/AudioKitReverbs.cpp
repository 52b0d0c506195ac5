// The kit's 3D reverbs and the one reverb bus they drive: 3D voices send their output to the bus, and the bus
// plays through a room reverb with the properties of the active reverb nearest the listener, at that reverb's
// weight (1 inside its minimum distance, falling linearly to 0 at its maximum).

#include "Runtime/Audio/AudioKit/AudioKitHandles.h"

#include <algorithm>
#include <cmath>

namespace AudioKit
{
    namespace
    {
        // Each Reverb method goes through here: the handle is resolved by FindReverb, and the
        // lambda runs on the slot with the lock in hand, so its return value becomes the method's
        // result.
        template <class Function> Result WithReverb(const HandleData& handle, Function function)
        {
            return WithSlot(
                handle, [](SystemCore& core, const HandleData& h) { return core.FindReverb(h); },
                [&](SystemCore& core, ReverbSlot& reverb, Lock& lock) { return function(core, reverb, lock); });
        }

        // Depends only on distance, so it is worked out afresh for each block and needs no cached
        // state when the listener or the reverb moves.
        float Weight(const ReverbSlot& reverb, const Vector& listener)
        {
            const float dx = listener.x - reverb.position.x;
            const float dy = listener.y - reverb.position.y;
            const float dz = listener.z - reverb.position.z;
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (distance <= reverb.minDistance)
                return 1.0f;
            if (distance >= reverb.maxDistance)
                return 0.0f;
            // With a minimum of 10 and a maximum of 20, a listener at 15 gets (20 - 15) / (20 -
            // 10) = 0.5. Equal distances never divide by zero here: one of the two returns above
            // has already taken every distance, which makes such a reverb a hard-edged sphere.
            return (reverb.maxDistance - distance) / (reverb.maxDistance - reverb.minDistance);
        }

        bool Finite(const Vector& v)
        {
            return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
        }

        /// The bus unit's parameters from a record; the bus carries no dry signal.
        void LoadBus(EffectUnit& bus, const ReverbProperties& p)
        {
            // An entry's place in this array is the parameter index SetParameter receives, so
            // entries cannot be reordered, and a new one must also raise the 15 here and in the
            // loop.
            const float values[15] = {-10000.0f,
                                      static_cast<float>(p.room),
                                      static_cast<float>(p.roomHF),
                                      p.roomRolloffFactor,
                                      p.decayTime,
                                      p.decayHFRatio,
                                      static_cast<float>(p.reflections),
                                      p.reflectionsDelay,
                                      static_cast<float>(p.reverb),
                                      p.reverbDelay,
                                      p.diffusion,
                                      p.density,
                                      p.hfReference,
                                      static_cast<float>(p.roomLF),
                                      p.lfReference};
            for (int32_t i = 0; i < 15; ++i)
                bus.SetParameter(i, values[i]); // a word that is not finite keeps the parameter it had
        }
    } // namespace

    // The bounds test has to come first because the other two index the array. The generation
    // tells a stale handle from the current owner of a reused slot. The pointer aims into
    // m_Reverbs, which CreateReverb can grow, so it must not be kept beyond the lock.
    ReverbSlot* SystemCore::FindReverb(const HandleData& handle)
    {
        if (handle.index >= m_Reverbs.size() || !m_Reverbs[handle.index].used ||
            m_Reverbs[handle.index].generation != handle.generation)
            return nullptr;
        return &m_Reverbs[handle.index];
    }

    void SystemCore::MixReverbBus(float* out, uint32_t frames)
    {
        // kNoGroup doubles as "no reverb", both here and in m_BusReverb.
        uint32_t nearest = kNoGroup;
        float weight = 0.0f;
        for (uint32_t i = 0; i < m_Reverbs.size(); ++i)
        {
            const ReverbSlot& reverb = m_Reverbs[i];
            if (!reverb.used || !reverb.active)
                continue;
            const float w = Weight(reverb, m_ListenerPosition);
            // Nearness is judged by weight, not by raw distance. Starting from 0 with a strict
            // comparison means a reverb at or beyond its maximum is never picked, and a tie keeps
            // the lower index: between two reverbs that both hold the listener inside their
            // minimum distance, each weighing 1, the earlier slot wins.
            if (w > weight)
            {
                weight = w;
                nearest = i;
            }
        }
        if (nearest == kNoGroup)
        {
            // Out of every room: the tail stops with the block, and the next room starts from silence.
            if (m_BusReverb != kNoGroup)
                m_ReverbBus.reset();
            // Forgetting the index forces LoadBus on the next unit. Without it, coming back to the
            // same unchanged reverb would match both index and version, and the new unit would
            // play with its own defaults.
            m_BusReverb = kNoGroup;
            return;
        }
        if (m_ReverbBus == nullptr)
            m_ReverbBus = MakeEffectUnit(DSPType::kReverb);
        const ReverbSlot& reverb = m_Reverbs[nearest];
        // The index alone is not enough, since the same slot may have been given new properties or
        // a new owner; the version catches both. A change of room reloads parameters into the
        // existing unit, which is replaced only after a block with no reverb in range.
        if (nearest != m_BusReverb || reverb.version != m_BusVersion)
        {
            LoadBus(*m_ReverbBus, reverb.properties);
            m_BusReverb = nearest;
            m_BusVersion = reverb.version;
        }
        // The send buffer is processed in place and then holds the wet signal, interleaved stereo,
        // hence 2 * frames samples below. The sum is added to out, which already carries the rest
        // of the mix, with one weight for the whole block.
        m_ReverbBus->Process(m_ReverbSend.data(), frames, m_SampleRate);
        for (uint32_t i = 0; i < 2 * frames; ++i)
            out[i] += weight * m_ReverbSend[i];
    }

    Result System::CreateReverb(Reverb* reverb)
    {
        // The caller's handle is written only at the very end, so every failing return leaves it
        // as it was.
        if (reverb == nullptr)
            return kErrInvalidParam;
        AUDIOKIT_INJECTABLE("CreateReverb");
        Lock lock(m_Core->m_Lock);
        if (!m_Core->m_Initialized)
            return kErrInitialization;
        // The first released slot is reused before the array grows, so indices come back with new
        // owners and only the generation separates them.
        uint32_t index = 0;
        while (index < m_Core->m_Reverbs.size() && m_Core->m_Reverbs[index].used)
            ++index;
        if (index == m_Core->m_Reverbs.size())
            m_Core->m_Reverbs.emplace_back();
        ReverbSlot& slot = m_Core->m_Reverbs[index];
        // Both counters are read before the slot is reset, because they must outlive its owner.
        // Say the bus loaded this slot at version 4: Release makes it 5 and this makes it 6, so
        // the bus reloads even if no block was mixed in between. Restarting the count could repeat
        // a version the bus already holds.
        const uint32_t generation = NextGeneration(slot.generation);
        const uint64_t version = slot.version + 1;
        slot = ReverbSlot();
        slot.generation = generation;
        slot.used = true;
        slot.version = version;
        reverb->m_Handle = m_Core->MakeHandle(index, generation);
        return kOk;
    }

    Result Reverb::Release()
    {
        const Result result = WithReverb(m_Handle,
                                         [&](SystemCore&, ReverbSlot& reverb, Lock&)
                                         {
                                             // Raising the generation here makes copies of this
                                             // handle stale at once, rather than when the slot is
                                             // next handed out.
                                             reverb.used = false;
                                             reverb.generation = NextGeneration(reverb.generation);
                                             ++reverb.version;
                                             return kOk;
                                         });
        // Cleared whatever the result, and only after the call, which still reads m_Handle. A
        // second Release on this object therefore works on a null handle.
        m_Handle = HandleData();
        return result;
    }

    Result Reverb::Set3DAttributes(const Vector* position, float minDistance, float maxDistance)
    {
        // Everything is checked before the slot is touched, so a rejected call changes nothing.
        // The isfinite tests are needed besides the comparisons, which are both false for NaN and
        // would let it through.
        if ((position != nullptr && !Finite(*position)) || !std::isfinite(minDistance) || !std::isfinite(maxDistance) ||
            minDistance < 0.0f || maxDistance < minDistance)
            return kErrInvalidParam;
        return WithReverb(m_Handle,
                          [&](SystemCore&, ReverbSlot& reverb, Lock&)
                          {
                              if (position != nullptr)
                                  reverb.position = *position;
                              // The version stays as it is: distances and position feed only
                              // Weight, which the mixer evaluates each block, so the bus has no
                              // parameters to reload. A null position keeps the old one, but the
                              // distances are always replaced.
                              reverb.minDistance = minDistance;
                              reverb.maxDistance = maxDistance;
                              return kOk;
                          });
    }

    Result Reverb::Get3DAttributes(Vector* position, float* minDistance, float* maxDistance) const
    {
        // Each output is optional, and those asked for are copied under one lock, so they belong
        // to the same Set3DAttributes call.
        return WithReverb(m_Handle,
                          [&](SystemCore&, ReverbSlot& reverb, Lock&)
                          {
                              if (position != nullptr)
                                  *position = reverb.position;
                              if (minDistance != nullptr)
                                  *minDistance = reverb.minDistance;
                              if (maxDistance != nullptr)
                                  *maxDistance = reverb.maxDistance;
                              return kOk;
                          });
    }

    Result Reverb::SetProperties(const ReverbProperties* properties)
    {
        if (properties == nullptr)
            return kErrInvalidParam;
        return WithReverb(m_Handle,
                          [&](SystemCore&, ReverbSlot& reverb, Lock&)
                          {
                              // The record is stored unchecked. Words that are not finite are
                              // dropped later, in LoadBus, and GetProperties hands them back as
                              // they were set.
                              reverb.properties = *properties;
                              // This is what makes MixReverbBus reload the bus at its next block
                              // if this reverb is the one playing.
                              ++reverb.version;
                              return kOk;
                          });
    }

    Result Reverb::GetProperties(ReverbProperties* properties) const
    {
        if (properties == nullptr)
            return kErrInvalidParam;
        return WithReverb(m_Handle,
                          [&](SystemCore&, ReverbSlot& reverb, Lock&)
                          {
                              *properties = reverb.properties;
                              return kOk;
                          });
    }

    Result Reverb::SetActive(bool active)
    {
        return WithReverb(m_Handle,
                          [&](SystemCore&, ReverbSlot& reverb, Lock&)
                          {
                              // Takes effect at the next block, where MixReverbBus skips inactive
                              // slots. If no other reverb is in range the bus unit is dropped with
                              // its tail, so switching back on starts from silence.
                              reverb.active = active;
                              return kOk;
                          });
    }

    Result Reverb::GetActive(bool* active) const
    {
        if (active == nullptr)
            return kErrInvalidParam;
        return WithReverb(m_Handle,
                          [&](SystemCore&, ReverbSlot& reverb, Lock&)
                          {
                              *active = reverb.active;
                              return kOk;
                          });
    }
} // namespace AudioKit
