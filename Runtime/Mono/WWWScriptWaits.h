#pragma once
// How scripts wait for a web request: a coroutine that yields a FenraEngine.WWW resumes once the request is done.
// The wait is a delayed call on the coroutine's script component that polls the request each frame (from the
// frame after the yield on), so it goes with the component: destroying it or stopping its coroutines cancels the
// wait and gives back the coroutine's and the request's references.

class Object;

/// Installs the delayed-call scheduler of WWW::CallWhenDone and the coroutines' download wait. Start-up calls it
/// once with the internal calls; installing again changes nothing.
void InstallWWWScriptWaits();

/// The delayed call that polls a waiting request (what a component cancels to stop waiting).
void PollWWWWait(Object* object, void* record);
