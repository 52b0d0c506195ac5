#pragma once
// AssetBundleCreateRequest: opening an asset bundle from bytes a script holds. The bytes are decoded on the
// stream's own thread; the background loader waits for that and then, on the main thread, opens the bundle.

#include "Runtime/Misc/PreloadManagerOperation.h"

#include <cstddef>
#include <cstdint>

class FenraWebStream;

class AssetBundleCreateRequest : public PreloadManagerOperation
{
public:
    /// Copies the bytes and queues the request. Bytes that hold no complete bundle header are reported and give a
    /// request that is done at once with no bundle. The creator holds the first reference.
    AssetBundleCreateRequest(const uint8_t* bytes, size_t length);
    ~AssetBundleCreateRequest() override;

    float GetProgress() override;
    void Perform() override;
    void IntegrateMainThread() override;
    bool NeedsIntegration() const override { return true; }

    /// The instance ID of the opened bundle; 0 until it is opened, and when it could not be.
    int32_t GetResult() const { return m_Result; }
    FenraWebStream* GetStream() const { return m_Stream; }

private:
    FenraWebStream* m_Stream = nullptr;
    int32_t m_Result = 0;
};
