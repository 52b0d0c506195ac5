/*
 * Defines the manager object that carries the player settings from stored data to the code that
 * reads them. Transfer moves the fields between the object and its stored form, CheckConsistency
 * bounds the rendering path, and the getters hand the values out. SetRunInBackground is the only
 * public setter for a single setting. The member initialisers supply the values that hold until a
 * transfer replaces them.
 */
#pragma once
// The project's player settings: product names, default screen, allowed orientations and run-time switches.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>
#include <string>

/// Which screen aspect ratios the player offers.
struct AspectRatios
{
    bool m_4_3 = true;
    bool m_5_4 = true;
    bool m_16_10 = true;
    bool m_16_9 = true;
    bool m_Others = true;

    static const char* GetTypeString() { return "AspectRatios"; }

    // The stored names are the ratios themselves, which cannot be C++ identifiers, so they differ
    // from the member names. They belong to the stored format, and so does the order of the calls.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_4_3, "4:3", 0);
        transfer.Transfer(m_5_4, "5:4", 0);
        transfer.Transfer(m_16_10, "16:10", 0);
        transfer.Transfer(m_16_9, "16:9", 0);
        transfer.Transfer(m_Others, "Others", 0);
    }
};

/// Indices of GetAllowedAutorotation.
namespace AllowedOrientation
{
    // The values 0..3 match those of GetDefaultScreenOrientation. Its fifth value, 4 for automatic
    // rotation, has no constant here, and passing it to GetAllowedAutorotation logs an error and
    // gives false.
    constexpr int32_t Portrait = 0;
    constexpr int32_t PortraitUpsideDown = 1;
    constexpr int32_t LandscapeRight = 2;
    constexpr int32_t LandscapeLeft = 3;
} // namespace AllowedOrientation

class PlayerSettings : public GlobalGameManager
{
    FENRA_OBJECT(PlayerSettings, GlobalGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    PlayerSettings(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}

    /// Keeps the rendering path within 0..2.
    void CheckConsistency() override;

    bool UseOSAutorotation() const { return m_UseOSAutorotation; }
    bool Use32BitDisplayBuffer() const { return m_Use32BitDisplayBuffer; }
    int32_t GetTargetResolution() const { return m_TargetResolution; }
    /// 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape left, 4 automatic rotation.
    int32_t GetDefaultScreenOrientation() const { return m_DefaultScreenOrientation; }
    /// By AllowedOrientation index; any other index is an error and answers false.
    bool GetAllowedAutorotation(int32_t orientation) const;

    bool GetRunInBackground() const { return m_RunInBackground; }
    bool GetOverrideIPodMusic() const { return m_OverrideIPodMusic; }
    /// Switching it on also resumes a paused player.
    void SetRunInBackground(bool runInBackground);
    /// The hosting page's address and source text: run-time values, never stored, that no host sets here.
    const std::string& GetAbsoluteURL() const { return m_AbsoluteURL; }
    const std::string& GetSrcValue() const { return m_SrcValue; }

    // Returned by reference: the text belongs to the manager and changes if the settings are
    // transferred again, so copy it if it has to last.
    const std::string& GetCompanyName() const { return m_CompanyName; }
    const std::string& GetProductName() const { return m_ProductName; }
    int32_t GetDefaultScreenWidth() const { return m_DefaultScreenWidth; }
    int32_t GetDefaultScreenHeight() const { return m_DefaultScreenHeight; }
    bool GetDefaultIsFullScreen() const { return m_DefaultIsFullScreen; }
    int32_t GetRenderingPath() const { return m_RenderingPath; }
    bool GetUsePlayerLog() const { return m_UsePlayerLog; }
    const AspectRatios& GetSupportedAspectRatios() const { return m_SupportedAspectRatios; }

    // The order, types and names of these calls describe the stored layout. Adding, removing or
    // moving one changes the layout, even for a field that nothing else in the class uses.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The base class goes first, so its fields come before the ones listed here.
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_AndroidProfiler, "AndroidProfiler", 0);
        // Pads after the single bool, so the 32-bit orientation that follows starts on an aligned
        // offset.
        transfer.Align();
        transfer.Transfer(m_DefaultScreenOrientation, "defaultScreenOrientation", 0);
        transfer.Transfer(m_TargetDevice, "targetDevice", 0);
        transfer.Transfer(m_TargetPlatform, "targetPlatform", 0);
        transfer.Transfer(m_TargetResolution, "targetResolution", 0);
        transfer.Align();
        transfer.Transfer(m_CompanyName, "companyName", 0);
        transfer.Transfer(m_ProductName, "productName", 0);
        transfer.Transfer(m_DefaultScreenWidth, "defaultScreenWidth", 0);
        transfer.Transfer(m_DefaultScreenHeight, "defaultScreenHeight", 0);
        transfer.Transfer(m_DefaultScreenWidthWeb, "defaultScreenWidthWeb", 0);
        transfer.Transfer(m_DefaultScreenHeightWeb, "defaultScreenHeightWeb", 0);
        // The stored names follow no single pattern: this one keeps the member prefix, most
        // neighbours drop it, and "Override IPod Music" contains spaces. Tidying a name would
        // change the stored format.
        transfer.Transfer(m_RenderingPath, "m_RenderingPath", 0);
        transfer.Transfer(m_DisplayResolutionDialog, "displayResolutionDialog", 0);
        transfer.Transfer(m_AllowedAutorotateToPortrait, "allowedAutorotateToPortrait", 0);
        transfer.Transfer(m_AllowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown", 0);
        transfer.Transfer(m_AllowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight", 0);
        transfer.Transfer(m_AllowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft", 0);
        transfer.Transfer(m_UseOSAutorotation, "useOSAutorotation", 0);
        transfer.Transfer(m_Use32BitDisplayBuffer, "use32BitDisplayBuffer", 0);
        // Closes a run of six bools. At one byte each and four-byte alignment, that is 6 bytes
        // plus 2 of padding.
        transfer.Align();
        transfer.Transfer(m_DefaultIsFullScreen, "defaultIsFullScreen", 0);
        transfer.Transfer(m_UseAlphaInDashboard, "useAlphaInDashboard", 0);
        transfer.Transfer(m_RunInBackground, "runInBackground", 0);
        transfer.Transfer(m_CaptureSingleScreen, "captureSingleScreen", 0);
        transfer.Transfer(m_OverrideIPodMusic, "Override IPod Music", 0);
        transfer.Transfer(m_UsePlayerLog, "usePlayerLog", 0);
        transfer.Transfer(m_XboxSkinOnGPU, "xboxSkinOnGPU", 0);
        // Seven bools come before this, so with the same sizes one byte of padding follows them.
        transfer.Align();
        transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios", 0);
        // The nested struct holds five bools and does not align itself, so its padding, 3 bytes by
        // the same count, is added here.
        transfer.Align();
    }

private:
    bool m_AndroidProfiler = false;
    int32_t m_DefaultScreenOrientation = 0;
    // This field and the target platform have no getter; they take part in Transfer, which keeps
    // the fields after them in place.
    int32_t m_TargetDevice = 2;
    int32_t m_TargetPlatform = 1;
    int32_t m_TargetResolution = 0;
    std::string m_CompanyName;
    std::string m_ProductName;
    int32_t m_DefaultScreenWidth = 1024;
    int32_t m_DefaultScreenHeight = 768;
    // The web size is separate from the default size above and has no getter here. Both defaults
    // have a 4:3 shape: 1024 by 768 and 600 by 450.
    int32_t m_DefaultScreenWidthWeb = 600;
    int32_t m_DefaultScreenHeightWeb = 450;
    // Has to stay within the 0..2 that CheckConsistency enforces.
    int32_t m_RenderingPath = 1;
    int32_t m_DisplayResolutionDialog = 1;
    bool m_AllowedAutorotateToPortrait = true;
    bool m_AllowedAutorotateToPortraitUpsideDown = true;
    bool m_AllowedAutorotateToLandscapeRight = true;
    bool m_AllowedAutorotateToLandscapeLeft = true;
    bool m_UseOSAutorotation = true;
    bool m_Use32BitDisplayBuffer = false;
    bool m_DefaultIsFullScreen = false;
    bool m_UseAlphaInDashboard = false;
    // Off by default, so the first SetRunInBackground(true) on fresh settings counts as a change
    // and asks for the player to resume.
    bool m_RunInBackground = false;
    bool m_CaptureSingleScreen = false;
    bool m_OverrideIPodMusic = false;
    bool m_UsePlayerLog = true;
    bool m_XboxSkinOnGPU = true;
    AspectRatios m_SupportedAspectRatios;
    std::string m_AbsoluteURL;
    std::string m_SrcValue;
};

/// The manager in slot 0.
PlayerSettings& GetPlayerSettings();
// Gives the pointer without dereferencing it, for callers that may run when the slot is empty and
// test for null.
PlayerSettings* GetPlayerSettingsPtr();
