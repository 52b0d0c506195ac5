#pragma once
// Shaders across a build's sources: a material may name its shader by the name the shader's text declares (the
// material importer leaves that name in "m_Shader"), and the shader-name map of "mainData" lists every shader the
// build ships, so that the player finds them by name ("Fallback", "UsePass", scripts).
//
// A shader's name is its "m_Name", which the shader importer takes from the text.

#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/SourceFile.h"

#include <functional>
#include <string>
#include <vector>

/// Why a reference from one file may not point into another; empty when it may.
using ReferenceRule = std::function<std::string(const SourceFile& from, const SourceFile& to)>;

/// Turns every shader name left in a material's "m_Shader" into a reference to the shader of that name: one in the
/// material's own file first, else the only one the material may reference. Errors name the material's import line;
/// false when there was any.
bool ResolveShaderNames(const std::vector<SourceFile*>& files, const ReferenceRule& mayReference,
                        BuildDiagnostics& diagnostics);

/// Where a shader's text came from, for messages about lines of the text.
using ShaderTextPath = std::function<std::string(const SourceFile& file, const SourceObject& shader)>;

/// Every "Fallback" and "UsePass" of a shader's text must name a shader of the build that the shader's file may
/// reference; otherwise an error at the text's path and line names the missing shader. False when there was any.
bool CheckShaderReferences(const std::vector<const SourceFile*>& files, const ReferenceRule& mayReference,
                           const ShaderTextPath& textPath, BuildDiagnostics& diagnostics);

/// The entries of the shader-name map's "m_ObjectToName" for every shader of `files` (each a {first: reference
/// from `from`, second: name} value of `pairLayout`), in file then source order.
std::vector<FieldValue> ListShaderNames(const std::vector<const SourceFile*>& files, const SourceFile& from,
                                        const FieldLayout& pairLayout);
