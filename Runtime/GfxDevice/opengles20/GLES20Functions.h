/*
 * Two lists of entry points drive everything here: each row is expanded into a table member and an
 * enumerator, and elsewhere into its name, its loading code and its recording wrapper. Adding an
 * entry point therefore means adding one row, and the row's order fixes its number. A loader must
 * succeed before anything is called through the table. After that, code calls a member of gGLES2,
 * usually inside FENRA_GL_CHK, which in debug builds follows the call with an error query made
 * through the same table. Extension members need a null test first, even after a full load.
 */
#pragma once
// Every OpenGL ES 2.0 call of the engine goes through the one table below, gGLES2. The platform layer fills it
// from the context's procedure lookup; tests swap entries for recording wrappers (GLES20CallRecorder) to count
// and inspect what the device sends. No prototypes are declared, so a direct gl* call does not compile.

#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "Runtime/Utilities/Log.h"

#include <cstddef>

// clang-format off
// X(Name, pointer type): core entry points, all required.
#define FENRA_GLES20_CORE_FUNCTIONS(X)                                                                     \
    X(ActiveTexture, PFNGLACTIVETEXTUREPROC)                                                               \
    X(AttachShader, PFNGLATTACHSHADERPROC)                                                                 \
    X(BindAttribLocation, PFNGLBINDATTRIBLOCATIONPROC)                                                     \
    X(BindBuffer, PFNGLBINDBUFFERPROC)                                                                     \
    X(BindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                                                           \
    X(BindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                                                         \
    X(BindTexture, PFNGLBINDTEXTUREPROC)                                                                   \
    X(BlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)                                                       \
    X(BufferData, PFNGLBUFFERDATAPROC)                                                                 \
    X(BufferSubData, PFNGLBUFFERSUBDATAPROC)                                                           \
    X(CheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)                                             \
    X(Clear, PFNGLCLEARPROC)                                                                               \
    X(ClearColor, PFNGLCLEARCOLORPROC)                                                                     \
    X(ClearDepthf, PFNGLCLEARDEPTHFPROC)                                                                   \
    X(ClearStencil, PFNGLCLEARSTENCILPROC)                                                                 \
    X(ColorMask, PFNGLCOLORMASKPROC)                                                                       \
    X(CompileShader, PFNGLCOMPILESHADERPROC)                                                               \
    X(CompressedTexImage2D, PFNGLCOMPRESSEDTEXIMAGE2DPROC)                                                 \
    X(CopyTexSubImage2D, PFNGLCOPYTEXSUBIMAGE2DPROC)                                                       \
    X(CreateProgram, PFNGLCREATEPROGRAMPROC)                                                               \
    X(CreateShader, PFNGLCREATESHADERPROC)                                                                 \
    X(CullFace, PFNGLCULLFACEPROC)                                                                         \
    X(DeleteBuffers, PFNGLDELETEBUFFERSPROC)                                                           \
    X(DeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                                                     \
    X(DeleteProgram, PFNGLDELETEPROGRAMPROC)                                                               \
    X(DeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)                                                   \
    X(DeleteShader, PFNGLDELETESHADERPROC)                                                                 \
    X(DeleteTextures, PFNGLDELETETEXTURESPROC)                                                             \
    X(DepthFunc, PFNGLDEPTHFUNCPROC)                                                                       \
    X(DepthMask, PFNGLDEPTHMASKPROC)                                                                       \
    X(Disable, PFNGLDISABLEPROC)                                                                           \
    X(DisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC)                                         \
    X(DrawArrays, PFNGLDRAWARRAYSPROC)                                                                     \
    X(DrawElements, PFNGLDRAWELEMENTSPROC)                                                                 \
    X(Enable, PFNGLENABLEPROC)                                                                             \
    X(EnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                                           \
    X(Finish, PFNGLFINISHPROC)                                                                             \
    X(Flush, PFNGLFLUSHPROC)                                                                               \
    X(FramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)                                           \
    X(FramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)                                                 \
    X(FrontFace, PFNGLFRONTFACEPROC)                                                                       \
    X(GenBuffers, PFNGLGENBUFFERSPROC)                                                                 \
    X(GenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                                                           \
    X(GenerateMipmap, PFNGLGENERATEMIPMAPPROC)                                                             \
    X(GenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                                                         \
    X(GenTextures, PFNGLGENTEXTURESPROC)                                                                   \
    X(GetActiveAttrib, PFNGLGETACTIVEATTRIBPROC)                                                       \
    X(GetActiveUniform, PFNGLGETACTIVEUNIFORMPROC)                                                         \
    X(GetAttribLocation, PFNGLGETATTRIBLOCATIONPROC)                                                   \
    X(GetBooleanv, PFNGLGETBOOLEANVPROC)                                                                   \
    X(GetError, PFNGLGETERRORPROC)                                                                         \
    X(GetFloatv, PFNGLGETFLOATVPROC)                                                                       \
    X(GetFramebufferAttachmentParameteriv, PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC)                   \
    X(GetIntegerv, PFNGLGETINTEGERVPROC)                                                                   \
    X(GetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                                                       \
    X(GetProgramiv, PFNGLGETPROGRAMIVPROC)                                                                 \
    X(GetRenderbufferParameteriv, PFNGLGETRENDERBUFFERPARAMETERIVPROC)                                     \
    X(GetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                                                         \
    X(GetShaderiv, PFNGLGETSHADERIVPROC)                                                                   \
    X(GetShaderSource, PFNGLGETSHADERSOURCEPROC)                                                       \
    X(GetString, PFNGLGETSTRINGPROC)                                                                       \
    X(GetTexParameteriv, PFNGLGETTEXPARAMETERIVPROC)                                                       \
    X(GetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                                     \
    X(GetVertexAttribiv, PFNGLGETVERTEXATTRIBIVPROC)                                                       \
    X(IsEnabled, PFNGLISENABLEDPROC)                                                                       \
    X(IsTexture, PFNGLISTEXTUREPROC)                                                                       \
    X(LinkProgram, PFNGLLINKPROGRAMPROC)                                                                   \
    X(PixelStorei, PFNGLPIXELSTOREIPROC)                                                                   \
    X(PolygonOffset, PFNGLPOLYGONOFFSETPROC)                                                               \
    X(ReadPixels, PFNGLREADPIXELSPROC)                                                                     \
    X(RenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)                                                   \
    X(Scissor, PFNGLSCISSORPROC)                                                                           \
    X(ShaderSource, PFNGLSHADERSOURCEPROC)                                                                 \
    X(StencilFuncSeparate, PFNGLSTENCILFUNCSEPARATEPROC)                                                   \
    X(StencilMask, PFNGLSTENCILMASKPROC)                                                                   \
    X(StencilOpSeparate, PFNGLSTENCILOPSEPARATEPROC)                                                       \
    X(TexImage2D, PFNGLTEXIMAGE2DPROC)                                                                     \
    X(TexParameteri, PFNGLTEXPARAMETERIPROC)                                                               \
    X(TexParameterf, PFNGLTEXPARAMETERFPROC)                                                               \
    X(TexSubImage2D, PFNGLTEXSUBIMAGE2DPROC)                                                               \
    X(Uniform1fv, PFNGLUNIFORM1FVPROC)                                                                     \
    X(Uniform1i, PFNGLUNIFORM1IPROC)                                                                       \
    X(Uniform2fv, PFNGLUNIFORM2FVPROC)                                                                 \
    X(Uniform3fv, PFNGLUNIFORM3FVPROC)                                                                 \
    X(Uniform4fv, PFNGLUNIFORM4FVPROC)                                                                     \
    X(UniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC)                                                         \
    X(UniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)                                                         \
    X(UseProgram, PFNGLUSEPROGRAMPROC)                                                                     \
    X(VertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                                   \
    X(Viewport, PFNGLVIEWPORTPROC)

// X(Name, pointer type, lookup name): extension entry points; null when the context lacks them.
#define FENRA_GLES20_EXTENSION_FUNCTIONS(X)                                                                \
    X(BindVertexArrayOES, PFNGLBINDVERTEXARRAYOESPROC, "glBindVertexArrayOES")                            \
    X(DeleteVertexArraysOES, PFNGLDELETEVERTEXARRAYSOESPROC, "glDeleteVertexArraysOES")                   \
    X(GenVertexArraysOES, PFNGLGENVERTEXARRAYSOESPROC, "glGenVertexArraysOES")                            \
    X(MapBufferOES, PFNGLMAPBUFFEROESPROC, "glMapBufferOES")                                              \
    X(UnmapBufferOES, PFNGLUNMAPBUFFEROESPROC, "glUnmapBufferOES")                                        \
    /* OpenGL ES 3.0 core: multisampled renderbuffers and their resolve; usable only on a 3.0 context */  \
    X(RenderbufferStorageMultisample, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEANGLEPROC,                       \
      "glRenderbufferStorageMultisample")                                                                  \
    X(BlitFramebuffer, PFNGLBLITFRAMEBUFFERANGLEPROC, "glBlitFramebuffer")                                  \
    /* The same on a 2.0 context that offers GL_APPLE_framebuffer_multisample */                            \
    X(RenderbufferStorageMultisampleAPPLE, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC,                  \
      "glRenderbufferStorageMultisampleAPPLE")                                                             \
    X(ResolveMultisampleFramebufferAPPLE, PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC,                    \
      "glResolveMultisampleFramebufferAPPLE")                                                              \
    X(DiscardFramebufferEXT, PFNGLDISCARDFRAMEBUFFEREXTPROC, "glDiscardFramebufferEXT")
// clang-format on

struct GLES20Functions
{
// Turns a row into a member: X(Clear, PFNGLCLEARPROC) becomes "PFNGLCLEARPROC Clear = nullptr;".
// The trailing "..." absorbs the lookup name that extension rows carry as a third argument, so one
// macro serves both lists. The null initialiser is part of the contract: a default-constructed
// table is the empty table, which is what unloading assigns and what the loaders start from, and
// an extension that is not filled in can be recognised by its null pointer.
#define FENRA_GLES20_DECLARE(name, type, ...) type name = nullptr;
    // The struct holds nothing but function pointers, so copying it is a plain value copy. The
    // loaders rely on this to build a table on the side and assign it in one step, and the call
    // recorder relies on it to save the table and put it back. Member names drop the "gl" prefix,
    // so a call reads gGLES2.Clear(mask). Calling a null member is undefined behaviour, usually a
    // crash, so after a shared load only the shared entries may be used.
    FENRA_GLES20_CORE_FUNCTIONS(FENRA_GLES20_DECLARE)
    FENRA_GLES20_EXTENSION_FUNCTIONS(FENRA_GLES20_DECLARE)
#undef FENRA_GLES20_DECLARE
};

/// Identifies one table entry, in table order; used by the call recorder.
enum class GLES20Function : int
{
// Numbers the rows from 0 in list order: ActiveTexture is 0, AttachShader 1, BindAttribLocation 2.
// The number serves as an index into the table of names, so no enumerator may be given a value of
// its own. Inserting a row shifts all the numbers after it, so they hold only within one build and
// should not be stored. The "..." drops the pointer type, and for extension rows the lookup name
// as well.
#define FENRA_GLES20_ENUMERATE(name, ...) name,
    // Core rows come first and extension rows second, as in the struct and the name table; all of
    // them must keep this order. Every enumerator is spelled like its table member, which lets the
    // recorder pair &GLES20Functions::Clear with GLES20Function::Clear from a single macro
    // argument. Count follows the last extension row without a comma of its own, since each
    // expanded row already ends in one, and so equals the number of entries. It sizes the check on
    // the name table and bounds the name lookup.
    FENRA_GLES20_CORE_FUNCTIONS(FENRA_GLES20_ENUMERATE) FENRA_GLES20_EXTENSION_FUNCTIONS(FENRA_GLES20_ENUMERATE)
#undef FENRA_GLES20_ENUMERATE
        Count
};

/// "glClear" for GLES20Function::Clear.
const char* GetGLES20FunctionName(GLES20Function function);

/// The table the engine calls through.
extern GLES20Functions gGLES2;

using GLES20ProcLookup = void* (*)(const char* name);

/// Fills gGLES2 through the context's lookup. Fails (and leaves the table empty) when a core entry point is
/// missing; the names of the missing ones are logged.
bool LoadGLES20Functions(GLES20ProcLookup lookup);
/// On an OpenGL ES 1.1 context: fills only the entries the two APIs share (the framebuffer objects through their
/// extension names), so the platform's framebuffer code serves both; every other entry stays null. Fails when a
/// shared entry point is missing.
bool LoadGLES20SharedFunctions(GLES20ProcLookup lookup);
/// Empties the table; calls through it are no longer possible.
void UnloadGLES20Functions();
/// The shared entries at least are there.
bool AreGLES20FunctionsLoaded();
/// Every entry an ES 2.0 context has is there (not only the shared ones).
bool IsGLES20TableComplete();

/// Debug builds ask glGetError after every wrapped call and report an error as an assertion through the engine
/// log ("OpenGLES error 0x0500 in Runtime/GfxDevice/opengles20/File:123"); release builds make the bare call.
void ReportGLES20Errors(const char* file, int line);

#ifdef NDEBUG
// An expression here, but a statement in debug builds. Code that uses the result, such as "x =
// FENRA_GL_CHK(call)", would compile only in release, so calls that return a value have to be made
// directly through gGLES2. No error is fetched on this path: one that occurs stays queued in the
// context until something calls GetError.
#define FENRA_GL_CHK(call) (call)
#else
// The do/while makes the two steps one statement that takes its own semicolon, so the macro can
// stand as the unbraced body of an if that has an else. The query comes after the call and takes
// __LINE__ from the place of use. It reports whatever is queued by then, so an error raised by an
// earlier call made without the macro shows up at the next wrapped one. The leading "::" picks the
// global function even inside a namespace with a function of the same name. GetError must be
// loaded, and both loaders require it.
#define FENRA_GL_CHK(call)                                                                                             \
    do                                                                                                                 \
    {                                                                                                                  \
        (call);                                                                                                        \
        ::ReportGLES20Errors(FENRA_SOURCE_PATH, __LINE__);                                                             \
    } while (0)
#endif
