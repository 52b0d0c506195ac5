#include "Tools/ContentBuilder/ToolEngine.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Threads/CurrentThread.h"

void StartToolEngine()
{
    static const bool s_Started = []
    {
        CurrentThread::RecordAsMainThread();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        MessageHandler::NumberMessages();
        InitializeManagerClassIDs();
        RegisterDefaultTagsAndLayers();
        return true;
    }();
    (void)s_Started;
}
