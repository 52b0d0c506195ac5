#pragma once
// Remote procedure calls of scripts: the managed arguments of a call are tested against the called method's
// declaration on the scripts of the view's game object and packed; on arrival the arguments are unpacked against
// the same declaration and every script that declares the method is invoked, in component order. Methods need
// the RPC attribute. What a class offers under a name (the method, its attribute, its declaration) is worked out
// once per (class, name) and kept.

#include <string>

/// Installs the packing, the invocation, "OnNetworkInstantiate" and the RPC-name hook of the script host.
void InstallScriptNetworkRPC();
void UninstallScriptNetworkRPC();

/// On by default; off, every call works the declaration out again (the baseline of the cache's benchmark).
void SetRPCMethodCacheEnabled(bool enabled);
