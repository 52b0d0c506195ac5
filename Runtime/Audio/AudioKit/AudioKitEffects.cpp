// The kit's effect units (DSP): their bypass, parameters and place in a group's chain.

#include "Runtime/Audio/AudioKit/AudioKitHandles.h"

#include <algorithm>

namespace AudioKit
{
    // Changes effect units through their slots, which WithDSP finds under the system's lock and
    // only for a live handle. A unit's place in a chain is recorded twice, as an index in the
    // group's list and as the group in the unit's slot, and Remove clears both together. Release
    // first unlinks the unit and then frees its slot, while the parameter calls pass straight to
    // the unit.
    Result DSP::Remove()
    {
        return WithDSP(m_Handle,
                       [&](SystemCore& core, DSPSlot& dsp, Lock&)
                       {
                           if (dsp.group != kNoGroup)
                           {
                               std::vector<uint32_t>& chain = core.m_Groups[dsp.group].dsps;
                               chain.erase(std::remove(chain.begin(), chain.end(), m_Handle.index), chain.end());
                               dsp.group = kNoGroup;
                           }
                           return kOk;
                       });
    }

    Result DSP::Release()
    {
        // Unlinking comes first, or the group's chain would keep the index of a slot that has no
        // unit. The result can be ignored because a stale handle fails again in the next call.
        Remove();
        const Result result = WithDSP(m_Handle,
                                      [&](SystemCore&, DSPSlot& dsp, Lock&)
                                      {
                                          dsp.used = false;
                                          // The unit goes in the same locked step as the used
                                          // flag: the parameter calls use it without a null check,
                                          // so a used slot must have one.
                                          dsp.unit.reset();
                                          dsp.generation = NextGeneration(dsp.generation);
                                          return kOk;
                                      });
        // Only this handle is emptied; copies of it go stale through the stepped generation.
        m_Handle = HandleData();
        return result;
    }

    Result DSP::SetBypass(bool bypass)
    {
        return WithDSP(m_Handle,
                       [&](SystemCore&, DSPSlot& dsp, Lock&)
                       {
                           dsp.bypass = bypass;
                           return kOk;
                       });
    }

    Result DSP::GetBypass(bool* bypass) const
    {
        // Tested before the handle, so a null pointer gives kErrInvalidParam even when the handle
        // is stale.
        if (bypass == nullptr)
            return kErrInvalidParam;
        return WithDSP(m_Handle,
                       [&](SystemCore&, DSPSlot& dsp, Lock&)
                       {
                           *bypass = dsp.bypass;
                           return kOk;
                       });
    }

    Result DSP::SetParameter(int32_t index, float value)
    {
        return WithDSP(m_Handle,
                       [&](SystemCore&, DSPSlot& dsp, Lock&) { return dsp.unit->SetParameter(index, value); });
    }

    Result DSP::GetParameter(int32_t index, float* value) const
    {
        if (value == nullptr)
            return kErrInvalidParam;
        return WithDSP(m_Handle,
                       [&](SystemCore&, DSPSlot& dsp, Lock&) { return dsp.unit->GetParameter(index, value); });
    }
} // namespace AudioKit
