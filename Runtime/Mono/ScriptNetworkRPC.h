#pragma once
// Remote procedure calls of scripts: the managed arguments of a call are tested against the called method's
// declaration on the scripts of the view's game object and packed; on arrival the arguments are unpacked against
// the same declaration and every script that declares the method is invoked, in component order. Methods need
// the RPC attribute. A method's declaration is worked out once per (class, name) and kept.

#include <string>

typedef struct _MonoClass MonoClass;
typedef struct _MonoMethod MonoMethod;

/// Installs the packing, the invocation, "OnNetworkInstantiate" and the RPC-name hook of the script host.
void InstallScriptNetworkRPC();
void UninstallScriptNetworkRPC();

/// What a script class offers for one RPC name: the method, whether it carries the attribute, and its declared
/// parameters. The second form works it all out again, as a call without the cache would (benchmarks).
struct ScriptRPCMethod;
const ScriptRPCMethod* FindCachedRPCMethod(MonoClass* klass, MonoMethod* method, const std::string& name);
bool DescribeRPCMethodUncached(MonoMethod* method, ScriptRPCMethod& out);
