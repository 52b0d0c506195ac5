#include "Runtime/Misc/AssetBundleUtility.h"

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
    // Tools that read the log key on where this message comes from.
    const char* const kSourcePath = "Runtime/Misc/AssetBundleUtility";
    constexpr int32_t kLineHashMismatch = 57;
} // namespace

bool CheckScriptCompatibility(const std::vector<AssetBundleScriptInfo>& records)
{
    bool result = true;
    for (const AssetBundleScriptInfo& record : records)
    {
        // A script the player does not have cannot conflict with the bundle's data.
        const MonoScript* script = FindMonoScript(record.className, record.nameSpace, record.assemblyName);
        if (script == nullptr || script->GetPropertiesHash() == record.hash)
            continue;
        FENRA_LOG_AT(LogMode::Warning, kSourcePath, kLineHashMismatch,
                     FormatString("Properties hash for script %s does not match. Supported: %08x, loading: %08x\n",
                                  script->GetScriptFullClassName().c_str(), script->GetPropertiesHash(), record.hash),
                     0);
        result = false;
    }
    return result;
}
