// The kit's channel groups: a tree of mixes, each with its volume, mute, pause and effect chain.

#include "Runtime/Audio/AudioKit/AudioKitHandles.h"

#include <algorithm>
#include <cmath>

namespace AudioKit
{
    // Edits the tree of channel groups, in which a slot names its parent by index and group 0 is
    // the master. Calls go through WithGroup, so they run under the system's lock and only for a
    // live handle. Volume, mute and pause are just stored in the slot, while AddGroup, AddDSP and
    // Release rewrite the links between groups, voices and effect units. Those links are bare
    // indices without generations, so Release must clear those that lead to its slot before it
    // frees it.
    Result ChannelGroup::Release()
    {
        return WithGroup(m_Handle,
                         [&](SystemCore& core, GroupSlot& group, Lock&)
                         {
                             // The master cannot be released, because the voices of other released
                             // groups are moved to index 0.
                             if (m_Handle.index == 0)
                                 return kErrInvalidParam;
                             const uint32_t index = m_Handle.index;
                             const uint32_t parent = group.parent;
                             // Voices go to the master, but child groups go to this group's
                             // parent. If group 3 lies under 2, and 2 under 0, releasing 3 sends
                             // its voices to 0 and its children to 2.
                             for (VoiceSlot& voice : core.m_Voices)
                                 if (voice.active && voice.group == index)
                                     voice.group = 0;
                             for (GroupSlot& other : core.m_Groups)
                                 if (other.used && other.parent == index)
                                     other.parent = parent;
                             // The units live on without a group. If they kept the old index,
                             // DSP::Remove would later edit the chain of whichever group reuses
                             // the slot.
                             for (uint32_t unit : group.dsps)
                                 core.m_DSPs[unit].group = kNoGroup;
                             group.used = false;
                             group.generation = NextGeneration(group.generation);
                             group.dsps.clear();
                             return kOk;
                         });
    }

    Result ChannelGroup::SetVolume(float volume)
    {
        return WithGroup(m_Handle,
                         [&](SystemCore&, GroupSlot& group, Lock&)
                         {
                             // NaN is caught first because std::clamp would let it through.
                             // Otherwise 1.5 is stored as 1 and -0.2 as 0.
                             group.volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
                             return kOk;
                         });
    }

    Result ChannelGroup::GetVolume(float* volume) const
    {
        if (volume == nullptr)
            return kErrInvalidParam;
        return WithGroup(m_Handle,
                         [&](SystemCore&, GroupSlot& group, Lock&)
                         {
                             *volume = group.volume;
                             return kOk;
                         });
    }

    // Mute is kept apart from the volume, so unmuting brings the old volume back and GetVolume is
    // not affected.
    Result ChannelGroup::SetMute(bool mute)
    {
        return WithGroup(m_Handle,
                         [&](SystemCore&, GroupSlot& group, Lock&)
                         {
                             group.mute = mute;
                             return kOk;
                         });
    }

    Result ChannelGroup::SetPaused(bool paused)
    {
        return WithGroup(m_Handle,
                         [&](SystemCore&, GroupSlot& group, Lock&)
                         {
                             // Only this group's flag changes; the flags of its child groups and
                             // voices stay as they are.
                             group.paused = paused;
                             return kOk;
                         });
    }

    Result ChannelGroup::AddGroup(const ChannelGroup& child)
    {
        return WithGroup(m_Handle,
                         [&](SystemCore& core, GroupSlot&, Lock&)
                         {
                             // The child must belong to the same system, since its index means
                             // nothing in another one's table. This is tested before FindGroup,
                             // which does not compare systems.
                             if (child.m_Handle.core.lock().get() != &core || core.FindGroup(child.m_Handle) == nullptr)
                                 return kErrInvalidHandle;
                             // The loop below climbs from the new parent to the root. With 3 under
                             // 2 under 1, adding 1 to 3 visits 3, 2 and then 1, the child, and is
                             // refused; adding a group to itself fails at the first step.
                             const uint32_t childIndex = child.m_Handle.index;
                             // No cycles: the new parent must not lie below the child (nor be the master's child chain
                             // end).
                             for (uint32_t g = m_Handle.index; g != kNoGroup; g = core.m_Groups[g].parent)
                                 if (g == childIndex)
                                     return kErrInvalidParam;
                             // Parents keep no list of children, so this one write takes the child
                             // from its old parent and brings its whole subtree along.
                             core.m_Groups[childIndex].parent = m_Handle.index;
                             return kOk;
                         });
    }

    Result ChannelGroup::GetParentGroup(ChannelGroup* parent) const
    {
        if (parent == nullptr)
            return kErrInvalidParam;
        *parent = ChannelGroup();
        return WithGroup(m_Handle,
                         [&](SystemCore& core, GroupSlot& group, Lock&)
                         {
                             // A group without a parent, such as the master, still returns kOk and
                             // leaves the empty handle set above.
                             if (group.parent != kNoGroup)
                                 parent->m_Handle =
                                     core.MakeHandle(group.parent, core.m_Groups[group.parent].generation);
                             return kOk;
                         });
    }

    Result ChannelGroup::AddDSP(const DSP& unit)
    {
        return WithGroup(m_Handle,
                         [&](SystemCore& core, GroupSlot& group, Lock&)
                         {
                             DSPSlot* dsp =
                                 unit.m_Handle.core.lock().get() == &core ? core.FindDSP(unit.m_Handle) : nullptr;
                             if (dsp == nullptr)
                                 return kErrInvalidHandle;
                             // A unit sits in one chain at most, so it leaves its old one first.
                             // This also covers adding it to the same group again, which moves it
                             // to the end: with chain 4, 7, 9, adding 4 gives 7, 9, 4.
                             if (dsp->group != kNoGroup)
                             {
                                 std::vector<uint32_t>& chain = core.m_Groups[dsp->group].dsps;
                                 chain.erase(std::remove(chain.begin(), chain.end(), unit.m_Handle.index), chain.end());
                             }
                             group.dsps.push_back(unit.m_Handle.index);
                             // Must always match the chain that lists the unit, because Remove and
                             // Release find their way by it.
                             dsp->group = m_Handle.index;
                             return kOk;
                         });
    }

    Result ChannelGroup::Stop()
    {
        return WithGroup(m_Handle,
                         [&](SystemCore& core, GroupSlot&, Lock&)
                         {
                             // Ends only the voices directly in this group; those in child groups
                             // play on. EndVoice does not resize the table, so the loop may go on
                             // after it.
                             for (uint32_t v = 0; v < core.m_Voices.size(); ++v)
                                 if (core.m_Voices[v].active && core.m_Voices[v].group == m_Handle.index)
                                     core.EndVoice(v);
                             return kOk;
                         });
    }

} // namespace AudioKit
