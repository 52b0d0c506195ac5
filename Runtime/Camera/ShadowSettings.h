/*
 * Holds a light's shadow parameters with their defaults and passes them through one Transfer
 * template to whichever transfer function is given.
 */
#pragma once
// The shadow settings a light keeps ("m_Shadows").

#include <cstdint>

struct ShadowSettings
{
    /// 0: no shadows.
    int32_t m_Type = 0;
    int32_t m_Resolution = -1;
    float m_Strength = 1.0f;
    /// 0 to 10.
    float m_Bias = 0.05f;
    /// 1 to 8.
    float m_Softness = 4.0f;
    /// 0.1 to 5.
    float m_SoftnessFade = 1.0f;

    static const char* GetTypeString() { return "ShadowSettings"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The quoted names go with the stored values, so renaming one could keep existing data
        // from matching.
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_Softness, "m_Softness");
        transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
    }
};
