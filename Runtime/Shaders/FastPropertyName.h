#pragma once
// Shader property names: every float, vector, matrix or texture that materials, shaders, render code and scripts
// exchange is named by a string once and handled afterwards as a 32-bit index.
//
// The top two bits of an index are its kind: 00 a registered name that is not built in (numbered 0, 1, 2, ... in
// the order of first registration), 01 built-in vector, 10 built-in matrix, 11 built-in texture (the positions of
// the device's built-in tables, BuiltinShaderParams.h; an alias name gives the index of the value it stands for).
// -1 means "no property". Indices are valid only within one run: files store the name string.
//
// One registry per process, created on first use. The loading thread registers names while it reads objects, so
// Init and GetName lock it; the strings it hands out stay valid until CleanupPropertyNameRegistry.

#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

#include <cstdint>
#include <string>

struct FastPropertyName
{
    static const char* GetTypeString() { return "FastPropertyName"; }

    int32_t index = ShaderPropertyIndex::kNone;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }
    /// An index that is already registered (or -1), as property maps key it.
    static FastPropertyName FromIndex(int32_t index)
    {
        FastPropertyName name;
        name.index = index;
        return name;
    }

    /// Looks the name up, registering it when it is new. A null name gives -1.
    void Init(const char* name);
    /// The canonical name ("<noninit>" when the index names nothing).
    const char* GetName() const { return GetName(index); }

    bool IsValid() const { return index != ShaderPropertyIndex::kNone; }
    /// Built-in names read the device's tables instead of a property sheet.
    bool IsBuiltin() const { return IsValid() && ShaderPropertyIndex::KindOf(index) != 0; }
    bool IsBuiltinVector() const { return IsOfKind(ShaderPropertyIndex::kBuiltinVector); }
    bool IsBuiltinMatrix() const { return IsOfKind(ShaderPropertyIndex::kBuiltinMatrix); }
    bool IsBuiltinTexture() const { return IsOfKind(ShaderPropertyIndex::kBuiltinTexture); }
    /// The position in the built-in table of the index's kind.
    int BuiltinIndex() const { return ShaderPropertyIndex::IndexOf(index); }

    /// The index of a name; registers it when it is new.
    static int32_t IndexOf(const char* name);
    /// The name of an index: the built-in table's entry, the registered string, or "<noninit>".
    static const char* GetName(int32_t index);

    /// Files carry the name, never the index: reading registers the name again in this run.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        std::string name;
        if (!transfer.IsReading())
            name = GetName();
        transfer.Transfer(name, "name");
        if (transfer.IsReading())
            Init(name.c_str());
    }

    friend bool operator==(FastPropertyName a, FastPropertyName b) { return a.index == b.index; }
    friend bool operator<(FastPropertyName a, FastPropertyName b) { return a.index < b.index; }

private:
    bool IsOfKind(uint32_t kind) const { return IsValid() && ShaderPropertyIndex::KindOf(index) == kind; }
};

/// Registered names, built-in ones included.
int GetRegisteredPropertyNameCount();
/// Frees every registered name and the registry; the next registration starts a new one with the counter at 0.
/// Only at shutdown, when nothing holds an index or a name string any more.
void CleanupPropertyNameRegistry();
