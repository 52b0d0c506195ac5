// Bindings of FenraEngine.WindZone (scripting-api/terrain/WindZone.cs) and FenraEngine.Tree
// (scripting-api/terrain/Tree.cs): a zone's six values, stored as given, and a tree's data object, which is not
// kept at run time. A null or destroyed component raises the null-reference exception.

#include "Runtime/BaseClasses/ScriptingObjectLayout.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindZone.h"

namespace
{
    // Looks up the native zone behind a script object and raises when there is none. The accessors
    // registered below take this function as a template argument, so the zone's getters and
    // setters share this one check.
    WindZone* ResolveZone(MonoObject* self)
    {
        WindZone* zone = ManagedWrapperToObjectOfClass<WindZone>(self);
        if (zone == nullptr)
            RaiseNullReferenceException(self);
        // Reached with null only if the raise above returns.
        return zone;
    }

    // The same lookup for trees. It is called directly by the two functions below, which test the
    // result again, so neither touches a null tree even if the raise returns.
    Tree* ResolveTree(MonoObject* self)
    {
        Tree* tree = ManagedWrapperToObjectOfClass<Tree>(self);
        if (tree == nullptr)
            RaiseNullReferenceException(self);
        return tree;
    }

    // The value from GetTreeData goes through ObjectToManagedWrapper, so the script receives a
    // managed object or null, not the stored value itself.
    MonoObject* Tree_get_data(MonoObject* self)
    {
        const Tree* tree = ResolveTree(self);
        return tree != nullptr ? ObjectToManagedWrapper(tree->GetTreeData()) : nullptr;
    }

    void Tree_set_data(MonoObject* self, MonoObject* data)
    {
        // The tree is given only the instance ID read from the managed object's memory, and a null
        // from the script becomes ID 0. The cast checks nothing, so data must be an object that
        // has the ScriptingObjectLayout layout.
        if (Tree* tree = ResolveTree(self))
            tree->SetTreeData(data != nullptr ? reinterpret_cast<ScriptingObjectLayout*>(data)->instanceID : 0);
    }
} // namespace

void RegisterWindZoneBindings()
{
    using InternalCalls::Register;
    using PropertyAccessors::Get;
    using PropertyAccessors::Set;
    // The zone's properties need no functions of their own: each is built from the resolver and a
    // member pointer, so get_mode resolves the zone and then calls WindZone::GetMode.
    Register("FenraEngine.WindZone::get_mode", Get<ResolveZone, &WindZone::GetMode>);
    Register("FenraEngine.WindZone::set_mode", Set<ResolveZone, &WindZone::SetMode>);
    Register("FenraEngine.WindZone::get_radius", Get<ResolveZone, &WindZone::GetRadius>);
    Register("FenraEngine.WindZone::set_radius", Set<ResolveZone, &WindZone::SetRadius>);
    Register("FenraEngine.WindZone::get_windMain", Get<ResolveZone, &WindZone::GetWindMain>);
    Register("FenraEngine.WindZone::set_windMain", Set<ResolveZone, &WindZone::SetWindMain>);
    Register("FenraEngine.WindZone::get_windTurbulence", Get<ResolveZone, &WindZone::GetWindTurbulence>);
    Register("FenraEngine.WindZone::set_windTurbulence", Set<ResolveZone, &WindZone::SetWindTurbulence>);
    Register("FenraEngine.WindZone::get_windPulseMagnitude", Get<ResolveZone, &WindZone::GetWindPulseMagnitude>);
    Register("FenraEngine.WindZone::set_windPulseMagnitude", Set<ResolveZone, &WindZone::SetWindPulseMagnitude>);
    Register("FenraEngine.WindZone::get_windPulseFrequency", Get<ResolveZone, &WindZone::GetWindPulseFrequency>);
    Register("FenraEngine.WindZone::set_windPulseFrequency", Set<ResolveZone, &WindZone::SetWindPulseFrequency>);
    // The data property is written by hand above because it converts between a managed object and
    // an instance ID.
    Register("FenraEngine.Tree::get_data", Tree_get_data);
    Register("FenraEngine.Tree::set_data", Tree_set_data);
}
