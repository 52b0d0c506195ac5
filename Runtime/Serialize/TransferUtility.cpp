#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/Utilities/Log.h"

namespace TransferUtilityDetail
{
    void ReportWriteError()
    {
        FENRA_LOG_AT(LogMode::Error, "Runtime/Serialize/TransferUtility", 188, "Error while writing serialized data.",
                     0);
    }

    void ReportReadError()
    {
        FENRA_LOG_AT(LogMode::Error, "Runtime/Serialize/TransferUtility", 216, "Error while reading serialized data.",
                     0);
    }
}
