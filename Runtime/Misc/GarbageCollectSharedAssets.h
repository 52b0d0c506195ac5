#pragma once
// Unloading unused assets: a mark-and-sweep pass over every registered object. Roots are the scene's game
// objects, objects marked "don't save", asset bundles and the managers; a managed collection in the middle lets
// objects held only by script variables survive. Deleted assets stay known to the persistent manager and are read
// again from their files when a reference reaches them later. Main thread only.

#include "Runtime/Misc/PreloadManagerOperation.h"

/// With collectManaged, objects whose managed wrapper survives the managed collection are kept (every caller
/// passes it; without it the collection still runs but keeps nothing alive).
void GarbageCollectSharedAssets(bool collectManaged);

/// The background operation scripts queue: the pass runs on the main thread at the hand-over.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    void Perform() override {}
    void IntegrateMainThread() override;
    bool NeedsIntegration() const override { return true; }
};

/// Queues an UnloadUnusedAssetsOperation on the background loader; the caller holds the one reference it gets.
PreloadManagerOperation* QueueUnloadUnusedAssets();
