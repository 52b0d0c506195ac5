#pragma once
// Test helper: the plain console text (PrintConsole) written while it lives. The console is made ready for the
// capture and forgets its stream before and after, so the capture sees every line.

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/LogInternal.h"

#include <gtest/gtest.h>

#include <string>

class ScopedConsoleCapture
{
public:
    ScopedConsoleCapture()
    {
        SetConsoleReadyQuery([] { return true; });
        LogInternal::ForgetConsoleStream();
        ::testing::internal::CaptureStdout();
    }
    ~ScopedConsoleCapture()
    {
        if (!m_Finished)
            Finish();
    }
    ScopedConsoleCapture(const ScopedConsoleCapture&) = delete;
    ScopedConsoleCapture& operator=(const ScopedConsoleCapture&) = delete;

    /// Ends the capture and returns its text; call once.
    std::string Finish()
    {
        m_Finished = true;
        const std::string text = ::testing::internal::GetCapturedStdout();
        SetConsoleReadyQuery(nullptr);
        LogInternal::ForgetConsoleStream();
        return text;
    }

private:
    bool m_Finished = false;
};
